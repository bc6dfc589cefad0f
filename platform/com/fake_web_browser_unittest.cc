// The fake browser as a host sees it: created by class id, placed through
// its client site, its events in the browser's order with the argument
// types the event interface documents, and the page's calls both ways.

#include "support/fake_web_browser.h"

#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/class_prepare.h"
#include "platform/com.h"

namespace {

using test_support::FakeWebBrowser;
using test_support::FakeWebBrowserClass;

// A minimal host: its client site is the UI handler, its window.external
// knows one method, its event sink records events and cancels navigations
// to URLs containing "blocked".
class Host final : public IOleClientSite,
                   public IDocHostUIHandler,
                   public IDispatch {
 public:
  // One recorded browser event. Fields that do not belong to the event's kind keep their empty
  // defaults.
  struct Event {
    DISPID id;
    std::wstring url;  // URL events only.
    LONG command = 0;  // CommandStateChange only.
    bool enabled = false;
  };

  std::vector<Event> events;
  std::vector<std::wstring> played;

  // IUnknown: the object lives on the test's stack.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    // Several bases derive from IUnknown, so the cast decides which pointer the caller gets.
    // IUnknown is answered through IOleClientSite each time, which gives the object a single
    // identity.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *object = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IDocHostUIHandler)
      *object = static_cast<IDocHostUIHandler*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
      *object = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    // No AddRef is made here because the counts below are constants.
    return S_OK;
  }
  // Fixed answers: a caller's Release can never bring the stack object to zero. The test itself
  // has to keep the host alive long enough.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IOleClientSite.
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IDocHostUIHandler.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    // S_OK tells the browser that the host dealt with the menu, so it shows none; the RightClick
    // check below depends on it.
    return S_OK;
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    // The test reads the same two flags back through HostFlags.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD,
                      IOleInPlaceActiveObject*,
                      IOleCommandTarget*,
                      IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    // S_FALSE means the host did not take the key, and the browser handles it as usual.
    return S_FALSE;
  }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_FAIL; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override {
    return E_NOTIMPL;
  }
  // Hands out the host itself, so page calls arrive at the same Invoke as the browser's events.
  STDMETHODIMP GetExternal(IDispatch** external) override {
    *external = static_cast<IDispatch*>(this);
    return S_OK;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    // S_FALSE with a null result means the URL is used unchanged.
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

  // IDispatch: window.external (one method) and the event sink at once;
  // the event ids and the method's id do not meet.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID,
                             LPOLESTR* names,
                             UINT,
                             LCID,
                             DISPID* id) override {
    *id = DISPID_UNKNOWN;
    // Just the first name is looked up; the id stays DISPID_UNKNOWN for any name other than the
    // one method.
    if (std::wstring(names[0]) != L"playSong")
      return DISP_E_UNKNOWNNAME;
    *id = kPlaySong;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS* params,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

 private:
  static constexpr DISPID kPlaySong = 1000;
};

// Event URLs arrive as a variant that points to another variant, which in turn holds the string.
// Both layers are checked on the way in.
std::wstring UrlOf(const VARIANT& argument) {
  EXPECT_EQ(VT_BYREF | VT_VARIANT, argument.vt);
  const VARIANT* url = static_cast<const VARIANT*>(argument.byref);
  EXPECT_EQ(VT_BSTR, url->vt);
  return url->bstrVal;
}

STDMETHODIMP Host::Invoke(DISPID id,
                          REFIID,
                          LCID,
                          WORD,
                          DISPPARAMS* params,
                          VARIANT*,
                          EXCEPINFO*,
                          UINT*) {
  // Automation passes arguments last first: for an event declared with seven parameters, the first
  // is args[6] and the last is args[0].
  VARIANTARG* args = params->rgvarg;
  Event event = {id, L""};
  switch (id) {
    case kPlaySong:
      // Returning before the push at the end keeps method calls out of the event list.
      if (params->cArgs != 1 || args[0].vt != VT_BSTR)
        return DISP_E_BADPARAMCOUNT;
      played.push_back(args[0].bstrVal);
      return S_OK;
    // Counted from the end, args[6] is the browser's dispatch, args[5] the URL and args[0] the
    // cancel flag.
    case DISPID_BEFORENAVIGATE2: {
      EXPECT_EQ(7u, params->cArgs);
      EXPECT_EQ(VT_DISPATCH, args[6].vt);
      EXPECT_EQ(VT_BYREF | VT_BOOL, args[0].vt);
      event.url = UrlOf(args[5]);
      // The flag belongs to the caller and is written through its pointer. The event is still
      // recorded, so a cancelled navigation leaves one entry.
      if (event.url.find(L"blocked") != std::wstring::npos)
        *static_cast<VARIANT_BOOL*>(args[0].byref) = VARIANT_TRUE;
      break;
    }
    // Both events carry the browser's dispatch first and the URL second, hence args[1] and
    // args[0].
    case DISPID_NAVIGATECOMPLETE2:
    case DISPID_DOCUMENTCOMPLETE:
      EXPECT_EQ(2u, params->cArgs);
      EXPECT_EQ(VT_DISPATCH, args[1].vt);
      event.url = UrlOf(args[0]);
      break;
    // The command comes first in the declaration and its new state second, so they are read from
    // args[1] and args[0].
    case DISPID_COMMANDSTATECHANGE:
      EXPECT_EQ(VT_I4, args[1].vt);
      EXPECT_EQ(VT_BOOL, args[0].vt);
      event.command = args[1].lVal;
      // VARIANT_TRUE is -1, not 1, so the flag is compared with it instead of being taken as a
      // bool.
      event.enabled = args[0].boolVal == VARIANT_TRUE;
      break;
    default:
      // Events of other kinds are not recorded, so the sizes and indexes in the tests cover the
      // kinds handled above.
      return DISP_E_MEMBERNOTFOUND;
  }
  events.push_back(event);
  return S_OK;
}

// Gives each test a browser created by class id, with host_ attached both as client site and as
// event sink. browser_ is the public interface a host would use, while fake_ is the same browser
// seen from the page's side.
class FakeWebBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // browsers_ is a member, so it is already constructed when SetUp asks for the class.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WebBrowser, nullptr,
                                     CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                     reinterpret_cast<void**>(&browser_)));
    IOleObject* object = nullptr;
    ASSERT_EQ(S_OK, browser_->QueryInterface(
                        IID_IOleObject, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(S_OK, object->SetClientSite(&host_));
    object->Release();
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK,
              browser_->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)));
    // events_ is kept until TearDown, since Unadvise must go to the connection point that issued
    // the cookie.
    EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID_DWebBrowserEvents2,
                                                   &events_));
    container->Release();
    ASSERT_TRUE(events_);
    // The cast picks one base: Host reaches IUnknown by several paths, and a plain conversion
    // would be ambiguous.
    EXPECT_EQ(S_OK, events_->Advise(static_cast<IDispatch*>(&host_), &cookie_));
    // Taken after the creation above, so the last browser is the one this test holds.
    fake_ = browsers_.last();
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, so either pointer may still be null.
    if (events_) {
      EXPECT_EQ(S_OK, events_->Unadvise(cookie_));
      events_->Release();
    }
    if (browser_)
      browser_->Release();
    // Comes after the releases: the interfaces must be given up while COM is still initialised on
    // this thread.
    CoUninitialize();
  }

  void Navigate(const wchar_t* url) {
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_BSTR;
    // The variant owns this string. The browser takes the argument by pointer, and VariantClear
    // frees it after the call.
    target.bstrVal = SysAllocString(url);
    EXPECT_EQ(S_OK,
              browser_->Navigate2(&target, nullptr, nullptr, nullptr, nullptr));
    VariantClear(&target);
  }

  Host host_;  // Outlives the browsers, which hold its site.
  // Members are destroyed in reverse order of declaration, so this one goes before host_. Swapping
  // the two would break the rule above.
  FakeWebBrowserClass browsers_;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
  FakeWebBrowser* fake_ = nullptr;
};

TEST_F(FakeWebBrowserTest, NavigationFiresEventsInOrderAndCanBeCancelled) {
  Navigate(L"http://pages.test/a");
  // Indexes 0 to 2 are checked one by one and the last event through back(), which leaves index 3
  // covered by the count alone.
  ASSERT_EQ(5u, host_.events.size());
  EXPECT_EQ(DISPID_BEFORENAVIGATE2, host_.events[0].id);
  EXPECT_EQ(L"http://pages.test/a", host_.events[0].url);
  EXPECT_EQ(DISPID_NAVIGATECOMPLETE2, host_.events[1].id);
  EXPECT_EQ(DISPID_COMMANDSTATECHANGE, host_.events[2].id);
  EXPECT_EQ(CSC_NAVIGATEBACK, host_.events[2].command);
  // The first page has nothing behind it, so Back is reported as disabled.
  EXPECT_FALSE(host_.events[2].enabled);
  EXPECT_EQ(DISPID_DOCUMENTCOMPLETE, host_.events.back().id);

  // A cancelled click fires the first event only and leaves the page.
  host_.events.clear();
  // Host::Invoke sets the cancel flag because the URL contains "blocked".
  EXPECT_FALSE(fake_->ClickLink(L"http://pages.test/blocked"));
  ASSERT_EQ(1u, host_.events.size());
  EXPECT_EQ(L"http://pages.test/a", fake_->url());

  EXPECT_TRUE(fake_->ClickLink(L"http://pages.test/b"));
  // The list was not cleared after the blocked click, whose event is still at index 0. The new
  // navigation adds its start at 1, its completion at 2 and the Back state at 3.
  EXPECT_TRUE(host_.events[3].enabled);  // Back is now possible.
  EXPECT_EQ(S_OK, browser_->GoBack());
  EXPECT_EQ(L"http://pages.test/a", fake_->url());
  // Going back from b to a leaves b as the one forward entry.
  EXPECT_EQ(1u, fake_->forward_count());
  EXPECT_EQ(E_FAIL, browser_->GoBack());  // Nothing behind the first page.
  // Three URLs were tried, but just the first came through Navigate2.
  EXPECT_EQ(1u, fake_->requested_urls().size());  // Clicks are the page's.
}

TEST_F(FakeWebBrowserTest, PageReachesHostThroughWindowExternal) {
  // The page's call looks the name up in GetIDsOfNames and then arrives in Host::Invoke, which
  // puts the argument in played and not in events.
  EXPECT_EQ(S_OK, fake_->CallExternal(L"playSong", {L"42"}, nullptr));
  ASSERT_EQ(1u, host_.played.size());
  EXPECT_EQ(L"42", host_.played[0]);
  // The lookup fails, so Invoke is not reached and played keeps its one entry.
  EXPECT_EQ(DISP_E_UNKNOWNNAME,
            fake_->CallExternal(L"noSuchMethod", {}, nullptr));
  EXPECT_EQ(1u, host_.played.size());
  EXPECT_TRUE(fake_->RightClick());  // The host refused the browser's menu.
  EXPECT_EQ(DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO),
            fake_->HostFlags());
}

TEST_F(FakeWebBrowserTest, HostCallsThePagesScript) {
  IDispatch* document = nullptr;
  // S_FALSE passes SUCCEEDED, so a host has to test the pointer as well as the result.
  EXPECT_EQ(S_FALSE, browser_->get_Document(&document));  // No page yet.
  EXPECT_EQ(nullptr, document);

  // The functions are set before the navigation, so the page has them once it is loaded.
  fake_->SetPageFunctions({L"onPause"});
  Navigate(L"http://pages.test/a");
  ASSERT_EQ(S_OK, browser_->get_Document(&document));
  IHTMLDocument2* html = nullptr;
  ASSERT_EQ(S_OK, document->QueryInterface(IID_IHTMLDocument2,
                                           reinterpret_cast<void**>(&html)));
  IDispatch* script = nullptr;
  // A host reaches the script in three steps: the document's dispatch, its IHTMLDocument2, then
  // the script dispatch. Each step gives a reference that is released at the end.
  ASSERT_EQ(S_OK, html->get_Script(&script));
  const struct {
    const wchar_t* name;
    HRESULT lookup;
  } cases[] = {{L"onPause", S_OK}, {L"onResume", DISP_E_UNKNOWNNAME}};
  for (const auto& c : cases) {
    // GetIDsOfNames takes pointers to writable text, so the constant name is copied into a string
    // first.
    std::wstring name = c.name;
    LPOLESTR names[] = {&name[0]};
    DISPID id = 0;
    ASSERT_EQ(c.lookup, script->GetIDsOfNames(IID_NULL, names, 1,
                                              LOCALE_USER_DEFAULT, &id))
        << c.name;
    // An unknown name yields no id to call, so the loop ends with one script call, for onPause.
    if (FAILED(c.lookup))
      continue;
    DISPPARAMS none = {};
    EXPECT_EQ(S_OK,
              script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                             &none, nullptr, nullptr, nullptr));
  }
  ASSERT_EQ(1u, fake_->script_calls().size());
  EXPECT_EQ(L"onPause", fake_->script_calls()[0].function);
  script->Release();
  html->Release();
  document->Release();
}

}  // namespace

namespace {

// Each line of /proc/self/maps that belongs to a file ends with its path. A substring match finds
// a library whatever directory or version suffix it has, for example libgtk-3.so.0 for "libgtk-3".
bool Mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(library) != std::string::npos)
      return true;
  }
  return false;
}

// Headless (as every test here runs) nothing serves the browser, and the
// module that would, with the toolkit it brings, is never loaded.
TEST(WebBrowserClass, HeadlessIsNotServedAndNeverMapsTheToolkit) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IOleObject* object = nullptr;
  // No fake is registered in this test, so the class table has no entry. The module's display
  // check then fails before any load is tried, which gives this code and not the one for a module
  // that did not load.
  EXPECT_EQ(
      REGDB_E_CLASSNOTREG,
      CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, IID_IOleObject,
                       reinterpret_cast<void**>(&object)));
  EXPECT_EQ(nullptr, object);
  // Nothing to get ready either: a host makes it now, and fails.
  EXPECT_EQ(S_FALSE,
            PlatformPrepareClass(CLSID_WebBrowser, nullptr, WM_APP + 1));
  // Checked after both the creation and the preparation, so neither may have mapped the module.
  // The map covers the whole process, so a load made by any earlier test in it would show here
  // too.
  EXPECT_FALSE(Mapped("webbrowser.so"));
  EXPECT_FALSE(Mapped("libwebkit2gtk"));
  EXPECT_FALSE(Mapped("libgtk-3"));
  CoUninitialize();
}

}  // namespace
