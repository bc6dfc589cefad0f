// Page notifications the script bridge passes on (a page plays itself, asks
// the library to open a page, wants a toast), and the browser's module
// missing where pages would show.

#ifndef APPUI_CONTENTPANEL_WEB_ACTION_H_
#define APPUI_CONTENTPANEL_WEB_ACTION_H_

#include <string>

class WebAction {
 public:
  virtual void OnWebNotify(int code, const std::wstring& text) {}
  // A browser could not be made because its module did not load.
  virtual void OnBrowserModuleMissing() {}

 protected:
  virtual ~WebAction() = default;
};

#endif  // APPUI_CONTENTPANEL_WEB_ACTION_H_
