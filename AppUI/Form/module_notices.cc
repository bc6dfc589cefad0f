#include "AppUI/Form/module_notices.h"

#include <utility>

#include "AppUI/Form/toast_manager.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {

const qirvo::LogPosition kUnloadable = {3, L"ModuleNotices", 30};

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
    ToastManager::Toast(text, kNoticeMs);
  return true;
}
