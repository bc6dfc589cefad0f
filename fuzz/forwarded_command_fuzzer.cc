// What a second instance hands over: one WM_COPYDATA's kind and bytes as the
// first instance's listener takes them, and the shared block it reads the
// listener from. The first byte picks the kind, the rest is the payload.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "app/command_line_actions.h"
#include "app/command_line_helper.h"
#include "app/data_exchange.h"
#include "base/command_line.h"
#include "platform/copydata.h"

namespace {

class IgnoringActions : public CommandLineActions {
 public:
  void OpenFile(const std::wstring& path) override { last_path = path; }
  void AddFile(const std::wstring& path) override { last_path = path; }
  void Install() override {}
  void Uninstall() override {}
  void SetDefaultPlayer(bool set) override {}
  void PinToTaskBar(const std::wstring& value, bool pin) override {}
  void ActivateMainWindow() override {}
  std::wstring last_path;
};

CommnadLineHelper* Helper(IgnoringActions* actions) {
  static CommnadLineHelper* helper = [actions] {
    CommandLine::InitFromString(L"qirvo.exe");
    auto* made = new CommnadLineHelper(actions);
    made->RunDelayedTasks();  // files open at once from now on
    return made;
  }();
  return helper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  static IgnoringActions* actions = new IgnoringActions;
  std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  COPYDATASTRUCT copy = {};
  copy.dwData = data[0] == 0xFF ? 0xFFFFFFFFu : data[0] % 20;
  copy.cbData = static_cast<DWORD>(payload.size());
  copy.lpData = payload.empty() ? nullptr : &payload[0];
  Helper(actions)->OnCopyData(&copy);
  std::string block(8, '\0');
  block.replace(0, payload.size() < 8 ? payload.size() : 8, payload, 0, 8);
  DataExchange::ReadListenerWindow(block.data());
  DataExchange::DecodeForwardedPath(payload.data(), payload.size());
  return 0;
}
