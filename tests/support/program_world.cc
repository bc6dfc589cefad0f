#include "support/program_world.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <utility>

#include "common/log_output.h"
#include "common/path_util.h"
#include "platform/copydata.h"
#include "platform/user.h"
#include "service_standin/all_services.h"
#include "service_standin/service_standin.h"
#include "support/fake_file_chooser_portal.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/poll.h"
#include "support/session_bus_daemon.h"

namespace test_support {

namespace {

const wchar_t kMonitorClass[] = L"TfrmMonitor";
const wchar_t kMonitorTitle[] = L"\u7edf\u8ba1\u6570\u636e\u76d1\u63a7";
const wchar_t kViewerClass[] = L"RTLog";

// Encodes as UTF-8, taking each wchar_t as a whole code point. U+7EDF falls in the three-byte
// range and becomes E7 BB 9F.
std::string Narrow(const std::wstring& wide) {
  std::string text;
  for (wchar_t c : wide) {
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x80) {
      text.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (u >> 6)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (u >> 12)));
      text.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (u >> 18)));
      text.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return text;
}

}  // namespace

ProgramWorld::ProgramWorld() = default;

// The program goes first, while the windows and services it talks to still exist. WM_QUIT ends the
// loop in RunWindows(), and the join must come before the members that thread uses are destroyed.
// The thread is not joinable when Start() failed before making it.
ProgramWorld::~ProgramWorld() {
  screen_.Kill();
  if (windows_thread_.joinable()) {
    PostThreadMessageW(static_cast<DWORD>(windows_thread_id_), WM_QUIT, 0, 0);
    windows_thread_.join();
  }
  if (standin_)
    standin_->Stop();
}

bool ProgramWorld::Start(const std::string& catalogue, std::string* why) {
  if (!screen_.StartDisplay(why))
    return false;
  bus_ = SessionBusDaemon::Start(why);
  if (!bus_)
    return false;
  tray_ = std::make_unique<FakeStatusNotifierWatcher>();
  portal_ = std::make_unique<FakeFileChooserPortal>();
  if (!tray_->Start() || !portal_->Start()) {
    *why = "the desktop's tray or file chooser did not start";
    return false;
  }
  // The desktop's chooser program: tells what it was asked and answers
  // what the test chose (its exit status 1 is a cancellation).
  const std::string bin = folder_.Path("bin");
  mkdir(bin.c_str(), 0700);
  const std::string script = bin + "/zenity";
  FILE* chooser = fopen(script.c_str(), "w");
  if (!chooser)
    return false;
  // Each run appends its arguments to chooser-asked, which ChooserShown() counts. A missing or
  // empty chooser-answer fails the -s test and so cancels.
  fprintf(chooser,
          "#!/bin/sh\n"
          "echo \"$*\" >> '%s'\n"
          "[ -s '%s' ] || exit 1\n"
          "cat '%s'\n",
          folder_.Path("chooser-asked").c_str(),
          folder_.Path("chooser-answer").c_str(),
          folder_.Path("chooser-answer").c_str());
  fclose(chooser);
  // fopen() creates the file without execute permission, and a PATH lookup needs it.
  chmod(script.c_str(), 0700);
  const char* path = getenv("PATH");
  // The script's folder comes first so that it is found before an installed zenity; the rest of
  // PATH stays for other commands.
  screen_.SetEnvironment("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  standin_ = std::make_unique<service_standin::ServiceStandin>();
  services_ = std::make_unique<service_standin::AllServices>(standin_.get());
  const std::string folder =
      catalogue.empty() ? std::string(QIRVO_STANDIN_EXAMPLE) : catalogue;
  if (!services_->LoadCatalogue(folder)) {
    *why = "cannot read the catalogue " + folder;
    return false;
  }
  if (!standin_->Start() || !standin_->StartTls() ||
      !standin_->StartWebProxy()) {
    *why = "the stand-in did not start";
    return false;
  }
  // The program is a separate process, so it gets the certificate as a file whose path is in its
  // environment.
  const std::string certificate = folder_.Path("standin-ca.pem");
  FILE* file = fopen(certificate.c_str(), "wb");
  if (!file)
    return false;
  fputs(standin_->CertificatePem().c_str(), file);
  fclose(file);
  screen_.SetEnvironment("QIRVO_CONNECT_TO", standin_->ConnectTo());
  screen_.SetEnvironment("QIRVO_CA_FILE", certificate);
  // Every TLS host is the stand-in's: the system's authorities, read for
  // every connection, only slow a loaded machine's handshakes.
  screen_.SetEnvironment("QIRVO_CA_ONLY", "1");
  screen_.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus_->address());

  windows_thread_ = std::thread([this] { RunWindows(); });
  if (!PollUntil([this] {
        std::lock_guard<std::mutex> hold(lock_);
        return windows_ready_;
      })) {
    *why = "the monitor windows were not made";
    return false;
  }
  return true;
}

// The monitor's and the viewer's window procedure; the world is the
// window's user data.
static LRESULT CALLBACK WorldWindowProc(HWND hwnd,
                                        UINT msg,
                                        WPARAM wp,
                                        LPARAM lp) {
  if (msg != WM_COPYDATA)
    return DefWindowProcW(hwnd, msg, wp, lp);
  // The user data is a pointer to a std::function local to RunWindows(), not the world itself.
  // While it is 0, a message is still answered with 1 but its content is dropped.
  auto* sink = reinterpret_cast<std::function<void(const COPYDATASTRUCT&)>*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (sink)
    (*sink)(*reinterpret_cast<const COPYDATASTRUCT*>(lp));
  return 1;
}

// Window messages are dispatched on the thread that created the window, so creation, loop and
// destruction all stay here. The test's thread is then free to block in its waits.
void ProgramWorld::RunWindows() {
  windows_thread_id_ = GetCurrentThreadId();
  std::function<void(const COPYDATASTRUCT&)> on_stat =
      [this](const COPYDATASTRUCT& copy) {
        // The type takes bytes 0 and 1 and the total bytes 4 to 7, so a shorter message cannot be
        // read. The values are copied out because lpData is valid only during the call.
        if (copy.cbData < 8)
          return;
        uint16_t type = 0;
        int32_t total = 0;
        memcpy(&type, copy.lpData, sizeof(type));
        memcpy(&total, static_cast<const uint8_t*>(copy.lpData) + 4,
               sizeof(total));
        std::lock_guard<std::mutex> hold(lock_);
        // A dwData of 103 is stored as 3.
        stats_.push_back(
            StatRecord{static_cast<int>(copy.dwData) - 100, type, total});
      };
  std::function<void(const COPYDATASTRUCT&)> on_log =
      [this](const COPYDATASTRUCT& copy) {
        if (copy.cbData != qirvo::LogRecord::kSize)
          return;
        const auto* bytes = static_cast<const uint8_t*>(copy.lpData);
        int32_t level = 0;
        memcpy(&level, bytes, sizeof(level));
        std::wstring text;
        for (size_t i = 0; i < qirvo::LogRecord::kTextUnits; ++i) {
          const size_t at = qirvo::LogRecord::kTextOffset + 2 * i;
          // Units are 16 bits, low byte first: DF 7E gives 0x7EDF. Text filling all kTextUnits
          // needs no terminating zero.
          const wchar_t unit =
              static_cast<wchar_t>(bytes[at] | bytes[at + 1] << 8);
          if (!unit)
            break;
          text.push_back(unit);
        }
        std::lock_guard<std::mutex> hold(lock_);
        log_.push_back(LogLine{level, Narrow(text)});
      };
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &WorldWindowProc;
  wc.lpszClassName = kMonitorClass;
  RegisterClassExW(&wc);
  wc.lpszClassName = kViewerClass;
  RegisterClassExW(&wc);
  HWND monitor =
      CreateWindowExW(0, kMonitorClass, kMonitorTitle, WS_OVERLAPPED, 0, 0, 10,
                      10, nullptr, nullptr, nullptr, nullptr);
  HWND viewer = CreateWindowExW(0, kViewerClass, L"Viewer", WS_OVERLAPPED, 0, 0,
                                10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(monitor, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(&on_stat));
  SetWindowLongPtrW(viewer, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&on_log));
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set only after both windows have their sinks, so no message sent once Start() has returned
    // true is dropped for want of one.
    windows_ready_ = monitor && viewer;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  // The sinks are locals of this function, so the windows must let go of them before it returns.
  SetWindowLongPtrW(monitor, GWLP_USERDATA, 0);
  SetWindowLongPtrW(viewer, GWLP_USERDATA, 0);
  DestroyWindow(monitor);
  DestroyWindow(viewer);
}

// Replaces the earlier answer, one path per line. An empty list leaves an empty file, which the
// script treats as a cancellation.
void ProgramWorld::SetChooserAnswer(const std::vector<std::string>& paths) {
  FILE* file = fopen(folder_.Path("chooser-answer").c_str(), "w");
  if (!file)
    return;
  for (const std::string& path : paths)
    fprintf(file, "%s\n", path.c_str());
  fclose(file);
}

int ProgramWorld::ChooserShown() {
  FILE* file = fopen(folder_.Path("chooser-asked").c_str(), "r");
  if (!file)
    return 0;
  int lines = 0;
  // An int keeps EOF distinct from the byte 0xFF.
  for (int c; (c = fgetc(file)) != EOF;)
    lines += c == '\n';
  fclose(file);
  return lines;
}

std::vector<ProgramWorld::StatRecord> ProgramWorld::stats() {
  std::lock_guard<std::mutex> hold(lock_);
  return stats_;
}

// Records carry running totals, so the latest of the type wins instead of a sum: 3 then 5 gives 5.
// Without a record it is 0.
int64_t ProgramWorld::StatTotal(int type) {
  std::lock_guard<std::mutex> hold(lock_);
  int64_t total = 0;
  for (const StatRecord& record : stats_) {
    if (record.type == type)
      total = record.total;
  }
  return total;
}

// Compares with >= because the total may pass the wanted value between two polls. The lock is
// taken anew for each poll, letting the windows' thread add records meanwhile.
bool ProgramWorld::AwaitStat(int type, int64_t total) {
  return PollUntil([&] { return StatTotal(type) >= total; });
}

std::vector<ProgramWorld::LogLine> ProgramWorld::log() {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

// No separator is added, so the folder has to end in one.
std::string ProgramWorld::DatabasePath() const {
  return Narrow(GetAppDataFolder()) + "qirvo.db";
}

std::string ProgramWorld::SettingsPath() const {
  return Narrow(GetAppDataFolder()) + "qirvo.ini";
}

}  // namespace test_support
