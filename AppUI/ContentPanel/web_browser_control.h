// A control of the skinned UI that holds a web browser in a native child
// window ("WebBrowserContainer") and gives its pages window.external: a
// WebEventDispather whose calls go to the script callback (refused, 1,
// while none is set).

#ifndef APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_
#define APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_

#include <memory>

#include "AppUI/ContentPanel/web_browser.h"
#include "AppUI/ContentPanel/web_event_dispatcher.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/window_control.h"

class WebBrowserControl : public velk_ui::Container {
 public:
  WebBrowserControl();
  ~WebBrowserControl() override;

  // Creates the browser's window in the native window (once), hosted by it.
  void EnsureBrowserWindow();
  long OnScriptCall(DISPID id,
                    DISPPARAMS* params,
                    VARIANT* result,
                    WebEventDispather* dispatcher);
  // The page's script object (one reference); null without a page.
  IDispatch* GetScript() { return browser_->GetScript(); }

  void set_script_callback(WebBrowserCallback* callback) {
    script_callback_ = callback;
  }
  velk_ui::WindowControl* window_control() { return &window_control_; }
  const std::shared_ptr<WebBrowser>& browser() const { return browser_; }
  WebEventDispather* dispatcher() const { return dispatcher_; }

 private:
  velk_ui::WindowControl window_control_;
  std::shared_ptr<WebBrowser> browser_;
  WebEventDispather* dispatcher_;  // One reference.
  WebBrowserCallback* script_callback_ = nullptr;
};

#endif  // APPUI_CONTENTPANEL_WEB_BROWSER_CONTROL_H_
