// The player's side of the conversation with its pages. Publishes the
// thirteen method names to every registered browser control and checks
// each call's arguments before handing it to the program's actions; calls
// the pages' functions "ClientNotifyWeb" and "onPause"; relays the events
// of the browsers whose callback it is; passes page notifications to the
// web actions. UI thread only.

#ifndef APPUI_CONTENTPANEL_WEB_INTERFACE_H_
#define APPUI_CONTENTPANEL_WEB_INTERFACE_H_

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/ContentPanel/web_browser_callback.h"
#include "AppUI/ContentPanel/web_page_actions.h"
#include "base/observer_list.h"
#include "common/singleton_adapter.h"

class WebBrowserControl;

class WebInterface : public WebBrowserCallback,
                     public SingletonAdapter<WebInterface> {
 public:
  // The method names by DISPID; 0 is never published.
  static const wchar_t* const kMethodNames[14];

  // The program's bridge is GetInstance's; tests make their own.
  WebInterface();
  ~WebInterface() override;

  // Publishes the names in |control|'s dispatcher and adds it to the pages.
  void RegisterMethods(WebBrowserControl* control);
  // A control going away leaves the pages.
  void UnregisterPage(WebBrowserControl* control);
  // An action added after a browser found its module missing is told at
  // once: the first pages are made before the window's observers are.
  void AddWebAction(WebAction* action);
  void RemoveWebAction(WebAction* action) {
    web_actions_.RemoveObserver(action);
  }
  // A browser found its module missing.
  void NotifyBrowserModuleMissing();
  void AddBrowserObserver(WebBrowserCallback* observer) {
    browser_observers_.AddObserver(observer);
  }
  void RemoveBrowserObserver(WebBrowserCallback* observer) {
    browser_observers_.RemoveObserver(observer);
  }
  // Null: calls are checked and do nothing.
  void SetActions(WebPageActions* actions);
  void SetSearchKeyword(const std::wstring& keyword);
  const std::wstring& search_keyword() const { return search_keyword_; }

  // Every page's "onPause"; the first page without one ends the walk.
  void CallOnPause();
  // Every page's "ClientNotifyWeb" (kind, text), pages without it skipped.
  void NotifyWeb(int kind, const std::wstring& text);
  // Tells every web action.
  void NotifyWebActions(int code, const std::wstring& text);

  // WebBrowserCallback: events relayed to the browser observers.
  void OnBrowserWindowCreated() override;
  void OnBrowserWindowDestroyed() override;
  void OnBeforeNavigate(IDispatch* page,
                        VARIANT* url,
                        VARIANT* flags,
                        VARIANT* target_frame,
                        VARIANT* post_data,
                        VARIANT* headers,
                        VARIANT_BOOL* cancel) override;
  void OnDocumentComplete(IDispatch* page, VARIANT* url) override;
  void OnNavigateError(IDispatch* page,
                       VARIANT* url,
                       VARIANT* frame,
                       VARIANT* status_code,
                       VARIANT_BOOL* cancel) override;
  void OnNavigateComplete(IDispatch* page, VARIANT* url) override;
  void OnCommandStateChange(LONG command, VARIANT_BOOL enable) override;
  // 0 when the call was executed, 1 when it was refused (then nothing
  // happens and |result| is left alone).
  long OnExternalCall(DISPID id, DISPPARAMS* params, VARIANT* result) override;

  const std::vector<WebBrowserControl*>& pages() const { return pages_; }

 private:
  // Calls |function| of |page|'s script; false when the page has no such
  // function (or no script).
  bool CallPage(WebBrowserControl* page,
                const wchar_t* function,
                std::vector<VARIANT>* arguments);
  long Dispatch(DISPID id, const DISPPARAMS& params, VARIANT* result);

  std::vector<WebBrowserControl*> pages_;
  ObserverList<WebBrowserCallback> browser_observers_;
  ObserverList<WebAction> web_actions_;
  WebPageActions no_actions_;
  WebPageActions* actions_;
  std::wstring search_keyword_;
  bool browser_module_missing_ = false;
};

#endif  // APPUI_CONTENTPANEL_WEB_INTERFACE_H_
