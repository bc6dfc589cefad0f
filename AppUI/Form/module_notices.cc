#include "AppUI/Form/module_notices.h"

#include <utility>

#include "AppUI/Form/main_window_form.h"
#include "AppUI/Form/toast_manager.h"
#include "base/message_loop.h"
#include "common/log_output.h"
#include "common/main_message_loop.h"
#include "common/path_util.h"
#include "common/thread_in_self.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "ui_framework/core/windows/form.h"

namespace {

const qirvo::LogPosition kUnloadable = {3, L"ModuleNotices", 30};

// A module is often found missing while the window is being made (the
// browser's) or before it shows (the first song's), when a toast would be
// dropped: the notice waits for the window, for a minute at most.
constexpr int kWaitStepMs = 500;
constexpr int kWaitSteps = 120;

bool MainWindowShown() {
  velk_ui::Form* main = GetMainWindowForm();
  HWND window = main ? main->GetHwnd() : nullptr;
  return window && IsWindow(window) && IsWindowVisible(window);
}

void ToastWhenShown(const std::wstring& text, int milliseconds, int steps) {
  MessageLoop* ui_loop = qirvo::GetMainMessageLoop();
  if (MainWindowShown() || steps <= 0 || !ui_loop) {
    ToastManager::Toast(text, milliseconds);
    return;
  }
  ui_loop->PostDelayedTask(
      FROM_HERE, baseutils::NewFunctionTask([text, milliseconds, steps] {
        ToastWhenShown(text, milliseconds, steps - 1);
      }),
      kWaitStepMs);
}

// The program shows one toast at a time: a later notice waits for the
// earlier ones' time.
void ToastAfter(const std::wstring& text, int milliseconds, int delay_ms) {
  MessageLoop* ui_loop = qirvo::GetMainMessageLoop();
  if (delay_ms <= 0 || !ui_loop) {
    ToastWhenShown(text, milliseconds, kWaitSteps);
    return;
  }
  ui_loop->PostDelayedTask(FROM_HERE,
                           baseutils::NewFunctionTask([text, milliseconds] {
                             ToastWhenShown(text, milliseconds, kWaitSteps);
                           }),
                           delay_ms);
}

}  // namespace

ModuleNotices::ModuleNotices(std::wstring folder, ToastFunction toast)
    : folder_(std::move(folder)), toast_(std::move(toast)) {}

ModuleNotices::~ModuleNotices() = default;

bool ModuleNotices::Check(const std::wstring& what, const std::wstring& file) {
  if (!checked_.insert(file).second)
    return false;
  const std::wstring folder = folder_.empty() ? GetModuleDirectory() : folder_;
  const std::wstring path = folder + L"/" + file;
  std::wstring problem;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    problem = L"找不到文件";
  } else if (HMODULE module = LoadLibraryW(path.c_str())) {
    FreeLibrary(module);
    return false;
  } else {
    problem = L"无法加载文件";
  }
  const std::wstring text =
      L"无法加载" + what + L" " + file + L"：" + problem + L" " + path;
  qirvo::WriteLog(kUnloadable, L"%s", text.c_str());
  if (toast_)
    toast_(text, kNoticeMs);
  else
    ToastAfter(text, kNoticeMs, kNoticeMs * told_++);
  return true;
}
