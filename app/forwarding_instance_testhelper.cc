// A stand-in of the program's start for the instance forwarding tests:
//
//   forwarding_instance --result=FILE [--open=PATH] [other switches]
//
// The first instance runs its own switches, listens, "shows its window"
// after QIRVO_TEST_LISTEN_DELAY_MS, and keeps running until it is asked to
// come to the front (or 30 s pass). A second instance forwards its switches
// and ends. Each writes what happened to FILE, one line each:
// "first"/"second", "open <path>" per file opened, "activate",
// "delivered" when a second instance's sends arrived. The first also says
// "first" and then "listening" on its standard output as it gets there.
// With QIRVO_TEST_SLOW_END_MS a SIGTERM ends the process only that long
// after it came, as a busy program's ending takes a while.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "app/command_line_actions.h"
#include "app/command_line_helper.h"
#include "base/command_line.h"
#include "base/utf_string_conversions.h"
#include "common/single_app.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

const UINT_PTR kGiveUpTimer = 1;
const UINT kGiveUpMs = 30000;

class RecordingActions : public CommandLineActions {
 public:
  void OpenFile(const std::wstring& path) override {
    lines += "open " + WideToUTF8(path) + "\n";
  }
  void AddFile(const std::wstring& path) override {
    lines += "add " + WideToUTF8(path) + "\n";
  }
  void Install() override { lines += "install\n"; }
  void Uninstall() override { lines += "uninstall\n"; }
  void SetDefaultPlayer(bool set) override {
    lines += set ? "defaultplayer\n" : "removedefaultplayer\n";
  }
  void PinToTaskBar(const std::wstring& value, bool pin) override {
    lines += pin ? "pin\n" : "unpin\n";
  }
  void ActivateMainWindow() override {
    lines += "activate\n";
    PostQuitMessage(0);
  }
  std::string lines;
};

int g_slow_end_ms = 0;

void EndSlowly(int) {
  const struct timespec pause = {g_slow_end_ms / 1000,
                                 (g_slow_end_ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
  _exit(143);
}

void Say(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

void WriteResult(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine::Init(argc, argv);
  const std::string result = WideToUTF8(
      CommandLine::ForCurrentProcess()->GetSwitchValueNative("result"));
  if (const char* slow = getenv("QIRVO_TEST_SLOW_END_MS")) {
    g_slow_end_ms = atoi(slow);
    signal(SIGTERM, &EndSlowly);
  }
  SingleApp guard(L"QIRVO_MainFormMutex", L"QIRVO_INSTANCE",
                  L"QIRVO_DestroyingMutex");
  bool delivered = false;
  if (!BecomeFirstInstanceOrForward(&guard, &delivered)) {
    WriteResult(result,
                std::string("second\n") + (delivered ? "delivered\n" : ""));
    return 0;
  }

  Say("first");
  RecordingActions actions;
  actions.lines = "first\n";
  {
    CommnadLineHelper helper(&actions);
    // The settings load before the listener exists.
    const char* delay = getenv("QIRVO_TEST_LISTEN_DELAY_MS");
    if (delay)
      Sleep(static_cast<DWORD>(atoi(delay)));
    if (!helper.StartListening())
      return 3;
    Say("listening");
    for (const auto& entry : CommandLine::ForCurrentProcess()->GetSwitches()) {
      int kind = CommnadLineHelper::KindOfSwitch(entry.first);
      if (kind != kCommandUnknown)
        helper.HandleSwitch(entry.second, kind);
    }
    helper.RunDelayedTasks();
    SetTimer(nullptr, kGiveUpTimer, kGiveUpMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER) {
        actions.lines += "gave up\n";
        break;
      }
      DispatchMessageW(&message);
    }
  }
  WriteResult(result, actions.lines);
  return 0;
}
