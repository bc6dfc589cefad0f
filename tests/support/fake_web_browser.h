// A web browser control for headless tests of the code that hosts one. It
// serves CLSID_WebBrowser while a FakeWebBrowserClass lives, keeps no
// pages, and lets the test act as the page and the person: navigations with
// their events in the browser's order, a link click, a right click, and
// window.external calls that reach the host's IDispatch as a page's script
// would. Calls into the page's script are recorded.

#ifndef TESTS_SUPPORT_FAKE_WEB_BROWSER_H_
#define TESTS_SUPPORT_FAKE_WEB_BROWSER_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/html_document.h"
#include "platform/web_browser.h"

namespace test_support {

class FakeWebBrowser;

// A call the host made into the page's script.
struct ScriptCall {
  std::wstring function;
  std::vector<std::wstring> arguments;  // Each argument as text.
};

// Registers the fake as CLSID_WebBrowser for its lifetime (one at a time)
// and keeps each browser created meanwhile alive until it goes.
class FakeWebBrowserClass {
 public:
  FakeWebBrowserClass();
  ~FakeWebBrowserClass();
  FakeWebBrowserClass(const FakeWebBrowserClass&) = delete;
  FakeWebBrowserClass& operator=(const FakeWebBrowserClass&) = delete;

  // The browsers created, oldest first.
  const std::vector<FakeWebBrowser*>& browsers() const;
  // The last one created; null before the first.
  FakeWebBrowser* last() const;
};

class FakeWebBrowser {
 public:
  virtual ~FakeWebBrowser() = default;

  // The browser as the host sees it.
  virtual IWebBrowser2* browser() = 0;
  // The client site the host gave (null before SetClientSite).
  virtual IOleClientSite* client_site() = 0;
  // The window DoVerb placed the browser in, and its rectangle there.
  virtual HWND parent_window() const = 0;
  virtual RECT position() const = 0;

  // The page's script functions the host may call; calls to others fail
  // with DISP_E_UNKNOWNNAME, as a page without them would.
  virtual void SetPageFunctions(std::vector<std::wstring> names) = 0;
  virtual const std::vector<ScriptCall>& script_calls() const = 0;
  virtual void ClearScriptCalls() = 0;

  // The page or the person navigates (a link click): BeforeNavigate2, then,
  // unless the host cancels, NavigateComplete2, CommandStateChange for back
  // and forward, DocumentComplete. Answers whether the page was shown.
  virtual bool ClickLink(const std::wstring& url) = 0;
  // The URL shown (empty before the first page) and the pages behind and
  // ahead of it.
  virtual std::wstring url() const = 0;
  virtual size_t back_count() const = 0;
  virtual size_t forward_count() const = 0;
  // Every URL the host navigated to (Navigate, Navigate2), cancelled or not.
  virtual const std::vector<std::wstring>& requested_urls() const = 0;

  // A right click on the page: answers whether the host refused the
  // browser's own menu (its IDocHostUIHandler::ShowContextMenu said S_OK).
  virtual bool RightClick() = 0;
  // The host's DOCHOSTUIFLAG_ bits (0 without a UI handler).
  virtual DWORD HostFlags() = 0;

  // The page calls window.external.|name|(|arguments|...) as a method:
  // the host's IDispatch answers; |result| (may be null) gets its value.
  // Fails with E_NOINTERFACE when the host gives no window.external.
  virtual HRESULT CallExternal(const std::wstring& name,
                               const std::vector<std::wstring>& arguments,
                               VARIANT* result) = 0;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_WEB_BROWSER_H_
