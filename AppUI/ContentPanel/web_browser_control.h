// A control of the skinned UI that holds a web browser in a native child
// window ("WebBrowserContainer") and gives its pages window.external: a
// WebEventDispather whose calls go to the script callback (refused, 1,
// while none is set). Without the browser module the page's place says so
// in a line of text instead of staying an empty window.

#ifndef APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_
#define APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_

#include <memory>

#include "AppUI/ContentPanel/web_browser.h"
#include "AppUI/ContentPanel/web_event_dispatcher.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/widgets/label/label.h"

class WebBrowserControl : public velk_ui::Container {
 public:
  static const wchar_t kModuleMissingText[];

  WebBrowserControl();
  ~WebBrowserControl() override;

  // Creates the browser's window in the native window (once), hosted by it.
  void EnsureBrowserWindow();
  void OnBoundsChanged(const RECT* old_bounds, bool force) override;
  long OnScriptCall(DISPID id,
                    DISPPARAMS* params,
                    VARIANT* result,
                    WebEventDispather* dispatcher);
  // The page's script object (one reference); null without a page.
  IDispatch* GetScript() { return browser_->GetScript(); }

  void set_script_callback(WebBrowserCallback* callback) {
    script_callback_ = callback;
  }
  velk_ui::WindowControl* window_control() { return window_control_; }
  // Shown in the page's place once the browser module is found missing.
  velk_ui::Label* module_missing_label() { return module_missing_label_; }
  const std::shared_ptr<WebBrowser>& browser() const { return browser_; }
  WebEventDispather* dispatcher() const { return dispatcher_; }

 private:
  void ShowModuleMissing();

  // Children of the control.
  velk_ui::WindowControl* const window_control_;
  velk_ui::Label* const module_missing_label_;
  std::shared_ptr<WebBrowser> browser_;
  WebEventDispather* dispatcher_;  // One reference.
  WebBrowserCallback* script_callback_ = nullptr;
};

#endif  // APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_
