// The browser host through the fake browser: events reach the callback
// only with the documented argument types, navigations can be cancelled,
// reloading a blank page loads the last address again, the host refuses
// menus and drops and asks for no scroll bars, and window.external answers
// only the names it was given.

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_browser_control.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"
#include "ui_framework/core/skin/skin_attribute.h"

namespace {

using test_support::FakeWebBrowser;
using test_support::FakeWebBrowserClass;

// Yields an empty string for a null pointer, another type or a null BSTR, so callers can compare
// without checks of their own. The stored length is used, so embedded nulls survive.
std::wstring Text(const VARIANT* value) {
  if (!value || value->vt != VT_BSTR || !value->bstrVal)
    return std::wstring();
  return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

// Logs each event as a short word in order of arrival, so a test can compare the whole sequence at
// once. Script calls are kept apart, by id.
class RecordingCallback : public WebBrowserCallback {
 public:
  std::vector<std::string> events;
  std::wstring cancel_url;
  std::vector<DISPID> external_calls;

  void OnBeforeNavigate(IDispatch*,
                        VARIANT* url,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*,
                        VARIANT_BOOL* cancel) override {
    events.push_back("before");
    // While cancel_url is empty, an address that Text reads as empty is cancelled as well.
    if (Text(url) == cancel_url)
      *cancel = VARIANT_TRUE;
  }
  void OnNavigateComplete(IDispatch*, VARIANT*) override {
    events.push_back("navigated");
  }
  void OnCommandStateChange(LONG command, VARIANT_BOOL enable) override {
    // Command 2 with VARIANT_FALSE is logged as "command 2 off"; VARIANT_TRUE is -1, so the test
    // is for nonzero.
    events.push_back("command " + std::to_string(command) +
                     (enable ? " on" : " off"));
  }
  void OnDocumentComplete(IDispatch*, VARIANT*) override {
    events.push_back("document");
  }
  long OnExternalCall(DISPID id, DISPPARAMS*, VARIANT* result) override {
    external_calls.push_back(id);
    if (result) {
      // A fixed answer that the window.external test finds again in its own result, which shows
      // that the pointer is passed all the way through.
      result->vt = VT_I4;
      result->lVal = 42;
    }
    // Zero accepts the call and reaches the page's side as S_OK, where the default callback's 1
    // becomes S_FALSE.
    return 0;
  }
};

// Gives each test a control whose window already exists. browsers_ is a member, so it is there
// before SetUp creates that window and outlives the control, which TearDown destroys.
class WebBrowserHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    control_ = std::make_unique<WebBrowserControl>();
    control_->browser()->SetCallback(&callback_);
    control_->EnsureBrowserWindow();
    // Has to follow EnsureBrowserWindow, which is what makes the browser create its control; a
    // null here means that none was made.
    fake_ = browsers_.last();
    ASSERT_NE(nullptr, fake_);
  }
  void TearDown() override {
    // COM objects must be released while COM is still initialized, so the control cannot wait for
    // the fixture's destructor.
    control_.reset();
    OleUninitialize();
  }

  RecordingCallback callback_;
  FakeWebBrowserClass browsers_;
  std::unique_ptr<WebBrowserControl> control_;
  FakeWebBrowser* fake_ = nullptr;
};

TEST_F(WebBrowserHostTest, EventsReachTheCallbackAndCanCancel) {
  EXPECT_EQ(control_->browser()->hwnd(), fake_->parent_window());
  control_->browser()->Navigate(L"http://pages.test/a");
  // Commands 2 and 1 are going back and going forward in the browser's event constants. Both are
  // off, as the first page has no history on either side.
  EXPECT_EQ((std::vector<std::string>{"before", "navigated", "command 2 off",
                                      "command 1 off", "document"}),
            callback_.events);
  // Cleared so that the next comparison sees the events of the click alone.
  callback_.events.clear();
  callback_.cancel_url = L"http://pages.test/blocked";
  EXPECT_FALSE(fake_->ClickLink(L"http://pages.test/blocked"));
  // Cancelling ends the sequence at its first event, and the browser stays on page a.
  EXPECT_EQ(std::vector<std::string>{"before"}, callback_.events);
  EXPECT_EQ(L"http://pages.test/a", fake_->url());
}

// Seven arguments satisfy the count test of each case: exactly seven for the event before
// navigation, at least two or five for the others. Only the type tests can therefore turn these
// events away. The strings are null, so nothing has to be freed.
TEST_F(WebBrowserHostTest, EventsOfOtherArgumentTypesReachNoCallback) {
  VARIANT args[7];
  for (VARIANT& arg : args) {
    VariantInit(&arg);
    arg.vt = VT_BSTR;  // Where references belong.
  }
  DISPPARAMS params = {args, nullptr, 7, 0};
  IDispatch* sink = control_->browser().get();
  for (DISPID id : {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2,
                    DISPID_DOCUMENTCOMPLETE, DISPID_NAVIGATEERROR,
                    DISPID_COMMANDSTATECHANGE}) {
    // S_OK although the event was dropped: the sink knows the id and ignores only the arguments.
    EXPECT_EQ(S_OK, sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params,
                                 nullptr, nullptr, nullptr));
  }
  EXPECT_TRUE(callback_.events.empty());
  // An id without a case in Invoke gets a different answer from one with bad arguments.
  EXPECT_EQ(E_NOTIMPL,
            sink->Invoke(DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD,
                         &params, nullptr, nullptr, nullptr));
}

TEST_F(WebBrowserHostTest, ReloadOfABlankPageLoadsTheLastAddressAgain) {
  control_->browser()->Navigate(L"http://pages.test/a");
  control_->browser()->Reload();  // A page is shown: refreshed, not loaded.
  // Still one request: Reload took the Refresh path because the location was not blank.
  EXPECT_EQ(1u, fake_->requested_urls().size());
  EXPECT_TRUE(fake_->ClickLink(L"about:blank"));
  control_->browser()->Reload();
  // The click on the blank page is not among the requests, or there would be three; the second
  // entry comes from Reload passing the stored address to Navigate again.
  ASSERT_EQ(2u, fake_->requested_urls().size());
  EXPECT_EQ(L"http://pages.test/a", fake_->requested_urls()[1]);
}

TEST_F(WebBrowserHostTest, TheHostRefusesMenusAndAsksForNoScrollBars) {
  control_->browser()->Navigate(L"http://pages.test/a");
  // ShowContextMenu returns S_OK, which tells the browser that the host has dealt with the menu,
  // so it shows none.
  EXPECT_TRUE(fake_->RightClick());
  // An exact comparison, so an extra flag fails as surely as a missing one.
  EXPECT_EQ(0x4000Cu, fake_->HostFlags());
}

TEST_F(WebBrowserHostTest, WindowExternalAnswersOnlyItsNames) {
  // Binds the name to id 1, the number that later arrives in external_calls.
  control_->dispatcher()->AddName(L"Play", 1);
  control_->browser()->Navigate(L"http://pages.test/a");
  VARIANT result;
  // No script callback yet: refused.
  EXPECT_EQ(S_FALSE, fake_->CallExternal(L"Play", {L"x"}, &result));
  EXPECT_TRUE(callback_.external_calls.empty());
  control_->set_script_callback(&callback_);
  EXPECT_EQ(S_OK, fake_->CallExternal(L"Play", {L"x"}, &result));
  EXPECT_EQ(std::vector<DISPID>{1}, callback_.external_calls);
  EXPECT_EQ(42, result.lVal);
  // "play" differs from the added name only in case, so the lookup is shown to be case sensitive.
  for (const wchar_t* name : {L"play", L"GetClientVersion", L"Nothing"}) {
    EXPECT_EQ(DISP_E_UNKNOWNNAME, fake_->CallExternal(name, {}, &result))
        << name;
  }
  // Several names at once: each looked up, the unknown ones marked.
  std::wstring play = L"Play", other = L"other";
  // LPOLESTR is not const, hence the writable strings in place of literals.
  LPOLESTR names[] = {&play[0], &other[0]};
  DISPID ids[2] = {};
  // One unknown name makes the whole call fail, yet the id of the known one is still filled in.
  EXPECT_EQ(DISP_E_UNKNOWNNAME,
            control_->dispatcher()->GetIDsOfNames(IID_NULL, names, 2, 0, ids));
  EXPECT_EQ(1, ids[0]);
  EXPECT_EQ(DISPID_UNKNOWN, ids[1]);
}

TEST_F(WebBrowserHostTest, TheHostCallsThePagesScript) {
  // The browser exists at this point but has no document, so this covers a different early return
  // from the one taken without a control.
  EXPECT_EQ(nullptr, control_->GetScript());  // No page yet.
  fake_->SetPageFunctions({L"onPause"});
  control_->browser()->Navigate(L"http://pages.test/a");
  IDispatch* script = control_->GetScript();
  ASSERT_NE(nullptr, script);
  std::wstring name = L"onPause";
  LPOLESTR names[] = {&name[0]};
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(S_OK, script->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  DISPPARAMS none = {};
  EXPECT_EQ(S_OK, script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none,
                                 nullptr, nullptr, nullptr));
  // GetScript handed over a reference, and the test has to give it back.
  script->Release();
  ASSERT_EQ(1u, fake_->script_calls().size());
  EXPECT_EQ(L"onPause", fake_->script_calls()[0].function);
}

// Without a browser class (headless, as the program runs without a
// display) the window stays without a control and every call is harmless.
TEST(WebBrowserWithoutControl, CallsDoNothing) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    // The inner scope destroys the control before COM is shut down.
    WebBrowserControl control;
    control.EnsureBrowserWindow();
    WebBrowser* browser = control.browser().get();
    EXPECT_FALSE(browser->created());
    EXPECT_EQ(nullptr, browser->browser());
    // Only stores the address, since browser_ is null; the calls after it return at the same
    // check.
    browser->Navigate(L"http://pages.test/a");
    browser->Reload();
    browser->GoBack();
    browser->GoForward();
    EXPECT_EQ(nullptr, control.GetScript());
  }
  OleUninitialize();
}

// Without the browser module the page's place says so, in the place and
// size of the page; a browser that is only unavailable here (no display)
// leaves the page as it is.
TEST(WebBrowserWithoutControl, AMissingModuleIsSaidInThePagesPlace) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  // Pairs each failure with whether the text should appear. Both are failed results, so the code
  // itself has to decide.
  const struct {
    HRESULT failure;
    bool said;
  } cases[] = {
      {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), true},
      {REGDB_E_CLASSNOTREG, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said ? "module missing" : "no display");
    // No browser window is created: OnControlFailed is called directly with the result under test.
    WebBrowserControl control;
    const RECT bounds = {0, 0, 600, 400};
    control.SetBounds(&bounds);
    const RECT page = {0, 48, 600, 400};
    control.window_control()->SetBounds(&page);
    // Set after both bounds, so the page keeps margins of 0, 48, 0 and 0. When the control grows
    // from 600 by 400 to 800 by 500, the page goes from {0, 48, 600, 400} to {0, 48, 800, 500}.
    control.window_control()->set_anchors(
        velk_ui::kAnchorLeft | velk_ui::kAnchorTop | velk_ui::kAnchorRight |
        velk_ui::kAnchorBottom);
    control.browser()->OnControlFailed(c.failure);
    velk_ui::Label* label = control.module_missing_label();
    // Text and page swap visibility, so exactly one of them is shown in either case.
    EXPECT_EQ(c.said, label->IsVisible());
    EXPECT_EQ(!c.said, control.window_control()->IsVisible());
    if (!c.said)
      continue;
    EXPECT_EQ(std::wstring(WebBrowserControl::kModuleMissingText),
              label->GetText());
    // It follows the page when the panel is laid out again.
    const RECT larger = {0, 0, 800, 500};
    control.SetBounds(&larger);
    const RECT label_bounds = label->GetBounds();
    const RECT page_bounds = control.window_control()->GetBounds();
    EXPECT_TRUE(EqualRect(&page_bounds, &label_bounds));
    // Equal bounds alone would also hold if neither had moved; the right edge at 800 proves that
    // both followed the new size.
    EXPECT_EQ(800, label_bounds.right);
  }
  OleUninitialize();
}

}  // namespace
