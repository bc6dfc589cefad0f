#include "AppUI/ContentPanel/web_browser_panel_base.h"

#include <memory>

WebBrowserPanelBase::WebBrowserPanelBase(
    WebInterface* bridge,
    ObserverList<PlayEventObserver>* play_events)
    : bridge_(bridge),
      web_control_(AddChild(std::make_unique<WebBrowserControl>())) {
  web_control_->set_element_name("WebBrowserControl");
  bridge_->RegisterMethods(web_control_);
  web_actions_.Add(bridge_, &WebInterface::AddWebAction,
                   &WebInterface::RemoveWebAction);
  web_control_->browser()->SetCallback(bridge_);
  web_control_->set_script_callback(bridge_);
  if (play_events)
    observed_play_.Add(play_events);
}

WebBrowserPanelBase::~WebBrowserPanelBase() {
  // The bridge must not call into a control that is gone.
  bridge_->UnregisterPage(web_control_);
  // The container deletes the control after this panel is gone: its
  // browser reports to nobody from here on.
  web_control_->browser()->SetCallback(nullptr);
  web_control_->set_script_callback(nullptr);
}

void WebBrowserPanelBase::Navigate(const std::wstring& url) {
  web_control_->EnsureBrowserWindow();
  web_control_->browser()->Navigate(url);
}

void WebBrowserPanelBase::GoBack() {
  web_control_->browser()->GoBack();
}

void WebBrowserPanelBase::GoForward() {
  web_control_->browser()->GoForward();
}

void WebBrowserPanelBase::Reload() {
  web_control_->browser()->Reload();
}

void WebBrowserPanelBase::OnWillPlayFile(long) {
  OnPlaybackStarting();
}

void WebBrowserPanelBase::OnWillPlayStream(long) {
  OnPlaybackStarting();
}

void WebBrowserPanelBase::OnPlaying(long) {
  OnPlaybackStarting();
}

void WebBrowserPanelBase::OnPlaybackStarting() {
  // Every panel hears the event and the bridge walks every page: only the
  // first page's panel starts the walk, so each page is told once.
  const std::vector<WebBrowserControl*>& pages = bridge_->pages();
  if (!pages.empty() && pages.front() == web_control_)
    bridge_->CallOnPause();
}

WebBrowserPanelBaseWithGoBack::WebBrowserPanelBaseWithGoBack(
    WebInterface* bridge,
    ObserverList<PlayEventObserver>* play_events,
    GoBackHelper* go_back)
    : WebBrowserPanelBase(bridge, play_events), tracker_(go_back) {
  // This panel's browser events reach only its own counting.
  browser()->SetCallback(this);
}

void WebBrowserPanelBaseWithGoBack::Navigate(const std::wstring& url) {
  WebBrowserPanelBase::Navigate(url);
  tracker_.OnNavigate();
}

void WebBrowserPanelBaseWithGoBack::GoBack() {
  tracker_.OnGoingBack();
  WebBrowserPanelBase::GoBack();
  tracker_.CountBack();
}

void WebBrowserPanelBaseWithGoBack::Reload() {
  tracker_.OnRefresh();
  WebBrowserPanelBase::Reload();
}

void WebBrowserPanelBaseWithGoBack::OnNavigateComplete(IDispatch*,
                                                       VARIANT* url) {
  std::wstring address;
  if (url && url->vt == VT_BSTR && url->bstrVal)
    address.assign(url->bstrVal, SysStringLen(url->bstrVal));
  tracker_.OnNavigateComplete(address);
}
