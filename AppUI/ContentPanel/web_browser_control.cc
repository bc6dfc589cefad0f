#include "AppUI/ContentPanel/web_browser_control.h"

WebBrowserControl::WebBrowserControl()
    : browser_(std::make_shared<WebBrowser>()),
      dispatcher_(new WebEventDispather()) {
  window_control_.set_element_name("WebBrowserContainer");
  AddHeldChild(&window_control_);
  window_control_.SetVisible(true);
  dispatcher_->AddRef();
  dispatcher_->SetHandler([this](DISPID id, DISPPARAMS* params, VARIANT* result,
                                 WebEventDispather* self) {
    return OnScriptCall(id, params, result, self);
  });
  browser_->SetExternal(dispatcher_);
}

WebBrowserControl::~WebBrowserControl() {
  // Calls of pages still alive are refused from here on.
  dispatcher_->SetHandler(nullptr);
  if (window_control_.hosted_window())
    window_control_.AttachHostedWindow(nullptr);
  browser_.reset();
  dispatcher_->Release();
  RemoveChild(&window_control_);
}

void WebBrowserControl::EnsureBrowserWindow() {
  if (browser_->hwnd())
    return;
  if (!window_control_.GetHwnd())
    window_control_.Create(nullptr);
  if (!browser_->Create(window_control_.GetHwnd()))
    return;
  window_control_.AttachHostedWindow(browser_->hwnd());
}

long WebBrowserControl::OnScriptCall(DISPID id,
                                     DISPPARAMS* params,
                                     VARIANT* result,
                                     WebEventDispather*) {
  if (!script_callback_)
    return 1;
  return script_callback_->OnExternalCall(id, params, result);
}
