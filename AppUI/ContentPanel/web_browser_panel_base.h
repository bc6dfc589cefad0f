// The base of the online panels: a web browser control connected to the
// script bridge, navigation, and pages told to pause when the player starts
// a song. The variant with going back keeps the library's bar in step with
// the browser's history (GoBackHelper). UI thread only.

#ifndef APPUI_CONTENTPANEL_WEB_BROWSER_PANEL_BASE_H_
#define APPUI_CONTENTPANEL_WEB_BROWSER_PANEL_BASE_H_

#include <memory>
#include <string>

#include "AppUI/ContentPanel/go_back_helper.h"
#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/ContentPanel/web_browser_callback.h"
#include "AppUI/ContentPanel/web_browser_control.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "ui_framework/core/controls/container.h"

class WebBrowserPanelBase : public velk_ui::Container,
                            public PlayEventObserver,
                            public WebBrowserCallback,
                            public WebAction {
 public:
  // |bridge|: the script bridge; |play_events|: the play manager's
  // observers (null: none). The program passes its singletons'.
  WebBrowserPanelBase(WebInterface* bridge,
                      ObserverList<PlayEventObserver>* play_events);
  ~WebBrowserPanelBase() override;

  // Creates the browser's window the first time, then navigates.
  virtual void Navigate(const std::wstring& url);
  virtual void GoBack();
  virtual void GoForward();
  virtual void Reload();

  // Pages stop their own audio whenever the player starts a song.
  void OnWillPlayFile(long song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnPlaybackStarting();

  WebBrowserControl* web_control() { return web_control_; }
  WebBrowser* browser() { return web_control_->browser().get(); }

 protected:
  WebInterface* bridge() { return bridge_; }

 private:
  WebInterface* bridge_;
  WebBrowserControl* const web_control_;  // A child of the panel.
  base::ScopedObserver<WebAction> web_actions_{this};
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
};

class WebBrowserPanelBaseWithGoBack : public WebBrowserPanelBase {
 public:
  WebBrowserPanelBaseWithGoBack(WebInterface* bridge,
                                ObserverList<PlayEventObserver>* play_events,
                                GoBackHelper* go_back);

  void Navigate(const std::wstring& url) override;
  void GoBack() override;
  void Reload() override;
  // The browser's completed pages, counted against the back stack.
  void OnNavigateComplete(IDispatch* page, VARIANT* url) override;

 private:
  GoBackPageTracker tracker_;
};

#endif  // APPUI_CONTENTPANEL_WEB_BROWSER_PANEL_BASE_H_
