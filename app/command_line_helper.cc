#include "app/command_line_helper.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_line_actions.h"
#include "app/command_line_delay_task.h"
#include "app/data_exchange.h"
#include "app/data_exchange_file_mapping.h"
#include "app/ipc_message_listener.h"
#include "base/command_line.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "common/single_app.h"
#include "platform/copydata.h"
#include "platform/kernel.h"

namespace {

struct KnownSwitch {
  const char* name;
  CommandLineKind kind;
};

const KnownSwitch kKnownSwitches[] = {
    {"open", kCommandOpen},
    {"install", kCommandInstall},
    {"uninstall", kCommandUninstall},
    {"defaultplayer", kCommandDefaultPlayer},
    {"removedefaultplayer", kCommandRemoveDefaultPlayer},
    {"pintotaskbar", kCommandPinToTaskbar},
    {"unpintotaskbar", kCommandUnpinToTaskbar},
};

// Polling step while a second instance waits for the first to listen.
const DWORD kListenerPollMs = 20;

std::wstring JoinedCommandLine(const CommandLine& command_line) {
  std::wstring text;
  for (const std::wstring& arg : command_line.argv()) {
    if (!text.empty())
      text += L' ';
    text += arg;
  }
  return text;
}

// The files named after the first of an open (`--open a b c`): the process
// command line's loose values, with an "open" switch only.
std::vector<std::wstring> FurtherFiles() {
  const CommandLine* command_line = CommandLine::ForCurrentProcess();
  std::vector<std::wstring> files;
  if (!command_line || !command_line->HasSwitch("open"))
    return files;
  for (const std::wstring& arg : command_line->GetArgs()) {
    if (arg != L"--")
      files.push_back(arg);
  }
  return files;
}

// A relative name means a file of the folder this start was made from; the
// running instance has a folder of its own, and a stored song is read again
// from other folders later, so the name is made whole.
// A name that is no file here (a link, another system's path) goes as is.
std::wstring WholeFileName(const std::wstring& name) {
  if (name.empty() || name[0] == L'/')
    return name;
  char* folder = getcwd(nullptr, 0);
  if (!folder)
    return name;
  const std::wstring whole = UTF8ToWide(folder) + L"/" + name;
  free(folder);
  struct stat info;
  if (stat(WideToUTF8(whole).c_str(), &info) != 0)
    return name;
  return whole;
}

// The process's arguments as the system passed them.
void InitProcessCommandLine() {
  std::vector<std::string> args;
  FILE* file = fopen("/proc/self/cmdline", "rb");
  if (file) {
    std::string current;
    int c;
    while ((c = fgetc(file)) != EOF) {
      if (c == 0) {
        args.push_back(current);
        current.clear();
      } else {
        current.push_back(static_cast<char>(c));
      }
    }
    fclose(file);
  }
  if (args.empty())
    args.push_back(std::string());
  std::vector<const char*> argv;
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  CommandLine::Init(static_cast<int>(argv.size()), argv.data());
}

// The hand-over records, each at a place of its own in the log.
const qirvo::LogPosition kCommandLine = {0, L"CommandLineHelper", 293};
const qirvo::LogPosition kSwitchCount = {0, L"CommandLineHelper", 302};
const qirvo::LogPosition kActivateSent = {0, L"CommandLineHelper", 304};
const qirvo::LogPosition kGoOnAfterCommands = {0, L"CommandLineHelper", 306};

}  // namespace

CommnadLineHelper::CommnadLineHelper(CommandLineActions* actions)
    : actions_(actions),
      shared_block_(new DataExchange::FileMapping),
      listener_(new DataExchange::IPCMessageListener),
      window_shown_(false) {
  if (!CommandLine::ForCurrentProcess())
    InitProcessCommandLine();
  shared_block_->CreateOrOpen(DataExchange::kSharedBlockName,
                              DataExchange::kSharedBlockSize);
}

CommnadLineHelper::~CommnadLineHelper() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  CommandLine::Reset();
  delayed_tasks_.clear();
  listener_.reset();
  shared_block_.reset();
}

// static
CommandLineKind CommnadLineHelper::KindOfSwitch(const std::string& name) {
  for (const KnownSwitch& known : kKnownSwitches) {
    if (name == known.name)
      return known.kind;
  }
  return kCommandUnknown;
}

HWND CommnadLineHelper::listener_window() const {
  return listener_->window();
}

void* CommnadLineHelper::shared_view() const {
  return shared_block_->view();
}

bool CommnadLineHelper::StartListening() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  HWND window = listener_->Create();
  if (!window || !IsWindow(window))
    return false;
  listener_->set_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return WindowProc(w, m, wp, lp);
  });
  if (shared_block_->view()) {
    DataExchange::WriteListenerWindow(
        shared_block_->view(),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
  }
  return true;
}

LRESULT CommnadLineHelper::WindowProc(HWND window,
                                      UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam) {
  if (message == WM_COPYDATA)
    return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CommnadLineHelper::OnCopyData(const COPYDATASTRUCT* data) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!data || !actions_)
    return 1;
  switch (data->dwData) {
    case kCommandOpen: {
      std::wstring path =
          DataExchange::DecodeForwardedPath(data->lpData, data->cbData);
      // The song library and the playing list exist only once the main
      // window is shown: a file that arrives earlier waits with the start's
      // own.
      if (window_shown_)
        CommandLineOpenFileTask(actions_, path).Run();
      else
        QueueOpenFile(path);
      break;
    }
    case kCommandAddFile: {
      std::wstring path =
          DataExchange::DecodeForwardedPath(data->lpData, data->cbData);
      if (window_shown_)
        CommandLineAddFileTask(actions_, path).Run();
      else
        QueueAddFile(path);
      break;
    }
    case kCommandInstall:
    case kCommandUninstall:
    case kCommandDefaultPlayer:
    case kCommandRemoveDefaultPlayer:
    case kCommandPinToTaskbar:
    case kCommandUnpinToTaskbar:
      // Forwarded without values: run as this process's own switches.
      HandleSwitch(std::wstring(), static_cast<int>(data->dwData));
      break;
    case kCommandActivate:
      // Nothing to bring back before the window exists.
      if (window_shown_)
        actions_->ActivateMainWindow();
      break;
    default:
      break;
  }
  return 1;
}

void CommnadLineHelper::QueueOpenFile(const std::wstring& path) {
  delayed_tasks_.push_back(std::unique_ptr<CommandLineDelayTask>(
      new CommandLineOpenFileTask(actions_, path)));
}

void CommnadLineHelper::QueueAddFile(const std::wstring& path) {
  delayed_tasks_.push_back(std::unique_ptr<CommandLineDelayTask>(
      new CommandLineAddFileTask(actions_, path)));
}

bool CommnadLineHelper::HandleSwitch(const std::wstring& value, int kind) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!actions_)
    return false;
  switch (kind) {
    case kCommandOpen:
      // Stored songs outlive this start's folder: keep their names whole.
      QueueOpenFile(WholeFileName(value));
      for (const std::wstring& path : FurtherFiles())
        QueueAddFile(WholeFileName(path));
      return true;
    case kCommandInstall:
      actions_->Install();
      return false;
    case kCommandUninstall:
      actions_->Uninstall();
      return false;
    case kCommandDefaultPlayer:
      actions_->SetDefaultPlayer(true);
      return false;
    case kCommandRemoveDefaultPlayer:
      actions_->SetDefaultPlayer(false);
      return false;
    case kCommandPinToTaskbar:
      actions_->PinToTaskBar(value, true);
      return false;
    case kCommandUnpinToTaskbar:
      actions_->PinToTaskBar(value, false);
      return false;
    default:
      return false;
  }
}

void CommnadLineHelper::RunDelayedTasks() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  window_shown_ = true;
  // A task may pump messages and so take a forwarded file: it runs at once
  // now that the window is shown, never into this list.
  std::list<std::unique_ptr<CommandLineDelayTask>> tasks;
  tasks.swap(delayed_tasks_);
  for (auto& task : tasks)
    task->Run();
}

bool CommnadLineHelper::SendToRunningInstance(int kind,
                                              const std::wstring& value) {
  HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(
      DataExchange::ReadListenerWindow(shared_block_->view())));
  std::string bytes;
  COPYDATASTRUCT data = {};
  data.dwData = static_cast<ULONG_PTR>(kind);
  if (kind == kCommandOpen || kind == kCommandAddFile) {
    bytes = DataExchange::EncodeForwardedPath(WholeFileName(value));
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.empty() ? nullptr : &bytes[0];
  }
  return SendMessageW(target, WM_COPYDATA, 0,
                      reinterpret_cast<LPARAM>(&data)) == 1;
}

bool PassCommandLineToRunningInstance() {
  return PassCommandLineToRunningInstance([](DWORD wait_ms) {
           Sleep(wait_ms);
           return false;
         }) == ForwardResult::kDelivered;
}

ForwardResult PassCommandLineToRunningInstance(
    const std::function<bool(DWORD wait_ms)>& instance_ended) {
  CommnadLineHelper helper(nullptr);
  // A first instance started at the same moment publishes its listener
  // only once its settings are loaded: wait for it rather than send into
  // the void and lose the files.
  for (DWORD waited = 0;; waited += kListenerPollMs) {
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(
        DataExchange::ReadListenerWindow(helper.shared_view())));
    if ((target && IsWindow(target)) ||
        waited >= CommnadLineHelper::kListenerWaitMs)
      break;
    if (instance_ended(kListenerPollMs))
      return ForwardResult::kInstanceEnded;
  }
  bool delivered = false;
  const CommandLine* command_line = CommandLine::ForCurrentProcess();
  CommandLineLog(kCommandLine, L"命令行 %s",
                 JoinedCommandLine(*command_line).c_str());
  const CommandLine::SwitchMap switches = command_line->GetSwitches();
  for (const auto& entry : switches) {
    delivered |= helper.SendToRunningInstance(
        CommnadLineHelper::KindOfSwitch(entry.first), entry.second);
  }
  for (const std::wstring& path : FurtherFiles())
    delivered |= helper.SendToRunningInstance(kCommandAddFile, path);
  CommandLineLog(kSwitchCount, L"命令参数个数：%u",
                 static_cast<unsigned>(switches.size()));
  CommandLineLog(kActivateSent, L"发送窗口激活消息！");
  delivered |= helper.SendToRunningInstance(kCommandActivate, std::wstring());
  CommandLineLog(kGoOnAfterCommands, L"处理完命令行后继续运行？ %s", L"No");
  if (delivered)
    return ForwardResult::kDelivered;
  // Its window went with it: an instance that ended while we sent.
  return instance_ended(kListenerPollMs) ? ForwardResult::kInstanceEnded
                                         : ForwardResult::kNotDelivered;
}

bool BecomeFirstInstanceOrForward(SingleApp* guard, bool* delivered) {
  if (delivered)
    *delivered = false;
  if (guard->WaitForInstanceMutex())
    return true;
  const ForwardResult result = PassCommandLineToRunningInstance(
      [guard](DWORD wait_ms) { return guard->WaitForInstanceEnd(wait_ms); });
  if (delivered)
    *delivered = result == ForwardResult::kDelivered;
  return result == ForwardResult::kInstanceEnded;
}

void CommandLineLog(const qirvo::LogPosition& position,
                    const wchar_t* format,
                    ...) {
  va_list ap;
  va_start(ap, format);
  qirvo::WriteLogV(position, format, ap);
  va_end(ap);
}
