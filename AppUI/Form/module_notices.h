// Says plainly, once per module, that a module the program loads by file
// name from its own folder cannot be loaded: a toast over the main window
// and a log line, both naming the module and its file. Without it a missing
// codec module shows as every such song failing and a missing browser
// module as black pages. UI thread only.

#ifndef APPUI_FORM_MODULE_NOTICES_H_
#define APPUI_FORM_MODULE_NOTICES_H_

#include <functional>
#include <set>
#include <string>

class ModuleNotices {
 public:
  // Long enough to read a file's path.
  static constexpr int kNoticeMs = 6000;

  typedef std::function<void(const std::wstring& text, int milliseconds)>
      ToastFunction;

  // |folder| holds the modules (empty: the program's folder); an empty
  // |toast| shows through the toast manager once the main window shows.
  explicit ModuleNotices(std::wstring folder = std::wstring(),
                         ToastFunction toast = ToastFunction());
  ~ModuleNotices();

  ModuleNotices(const ModuleNotices&) = delete;
  ModuleNotices& operator=(const ModuleNotices&) = delete;

  // Tries |file| ("decoder.so") the first time it is asked about and tells
  // the user when it is missing or cannot be loaded; |what| names its use
  // ("解码组件"). Returns whether a notice was given now.
  bool Check(const std::wstring& what, const std::wstring& file);

 private:
  std::wstring folder_;
  ToastFunction toast_;
  std::set<std::wstring> checked_;
  int told_ = 0;
};

#endif  // APPUI_FORM_MODULE_NOTICES_H_
