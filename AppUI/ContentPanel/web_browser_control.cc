/*
 * Builds the browser, the window that holds it, the hidden text for a missing module and the
 * dispatcher behind window.external, and ties them together with handlers that capture this. A
 * page's call runs from the dispatcher through OnScriptCall to the script callback. The browser's
 * own window is made later, by EnsureBrowserWindow. The destructor clears both handlers first,
 * because the browser is shared and the dispatcher is reference counted, so either may outlive the
 * control.
 */
#include "AppUI/ContentPanel/web_browser_control.h"

#include <memory>

const wchar_t WebBrowserControl::kModuleMissingText[] =
    L"无法加载网页组件，网页无法显示";

WebBrowserControl::WebBrowserControl()
    : window_control_(AddChild(std::make_unique<velk_ui::WindowControl>())),
      module_missing_label_(
          AddChild(std::make_unique<velk_ui::Label>(nullptr))),
      browser_(std::make_shared<WebBrowser>()),
      dispatcher_(new WebEventDispather()) {
  window_control_->set_element_name("WebBrowserContainer");
  window_control_->SetVisible(true);
  module_missing_label_->set_element_name("WebModuleMissingLabel");
  module_missing_label_->SetText(kModuleMissingText);
  module_missing_label_->set_horizontal_alignment(1);
  module_missing_label_->set_vertical_alignment(1);
  module_missing_label_->set_word_wrap(true);
  module_missing_label_->set_skin_text_color(true);
  module_missing_label_->SetMouseTransparent(true);
  module_missing_label_->SetVisible(false);
  browser_->SetModuleMissingFunction([this] { ShowModuleMissing(); });
  // This reference belongs to the control and is given back in the destructor; SetExternal takes a
  // separate one for the browser.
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
  browser_->SetModuleMissingFunction(nullptr);
  // The container lets go of the browser's window while it still exists, as the reset below may
  // destroy it.
  if (window_control_->hosted_window())
    window_control_->AttachHostedWindow(nullptr);
  browser_.reset();
  dispatcher_->Release();
}

void WebBrowserControl::EnsureBrowserWindow() {
  // As long as hwnd() stays null, each call tries again.
  if (browser_->hwnd())
    return;
  if (!window_control_->GetHwnd())
    window_control_->Create(nullptr);
  if (!browser_->Create(window_control_->GetHwnd()))
    return;
  window_control_->AttachHostedWindow(browser_->hwnd());
}

long WebBrowserControl::OnScriptCall(DISPID id,
                                     DISPPARAMS* params,
                                     VARIANT* result,
                                     WebEventDispather*) {
  if (!script_callback_)
    return 1;
  return script_callback_->OnExternalCall(id, params, result);
}

void WebBrowserControl::OnBoundsChanged(const RECT* old_bounds, bool force) {
  // Must come first: it lays out the page, whose new bounds are read next.
  velk_ui::Container::OnBoundsChanged(old_bounds, force);
  // The text keeps the page's place.
  const RECT page = window_control_->GetBounds();
  module_missing_label_->SetBounds(&page);
}

void WebBrowserControl::ShowModuleMissing() {
  // The empty native window goes; the text says why the page is missing.
  const RECT page = window_control_->GetBounds();
  module_missing_label_->SetBounds(&page);
  window_control_->SetVisible(false);
  module_missing_label_->SetVisible(true);
  Invalidate(nullptr);
}
