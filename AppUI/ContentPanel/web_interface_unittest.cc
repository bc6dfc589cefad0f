// The script bridge: which calls of a page it executes and with what, the
// answers it writes, and the page functions it calls.

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_browser_panel_base.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"

namespace {

using test_support::FakeWebBrowserClass;

// Records each action as "Name(arguments)" and answers 1 or "answer".
class RecordingActions : public WebPageActions {
 public:
  // Entries in call order; an empty log shows that no overridden action ran.
  std::vector<std::wstring> log;
  void Play(const std::wstring& songs) override { Log(L"Play(" + songs); }
  void Download(const std::wstring& songs) override {
    Log(L"Download(" + songs);
  }
  // The text returned here must come back to the page as the call's result, which the test
  // compares with "lists".
  std::wstring AskLocalLists() override {
    Log(L"AskLocalLists(");
    return L"lists";
  }
  void AddToList(LONG id, const std::wstring& songs) override {
    Log(L"AddToList(" + std::to_wstring(id) + L"," + songs);
  }
  // The 1 is the action's answer and ends up in the result VARIANT. It is separate from the 1 with
  // which OnExternalCall refuses a call.
  LONG Collect(LONG kind, const std::wstring& item) override {
    Log(L"Collect(" + std::to_wstring(kind) + L"," + item);
    return 1;
  }
  LONG IsCollected(LONG kind, LONG id) override {
    Log(L"IsCollected(" + std::to_wstring(kind) + L"," + std::to_wstring(id));
    return 1;
  }
  void Share(LONG kind, const std::wstring& item) override {
    Log(L"Share(" + std::to_wstring(kind) + L"," + item);
  }
  void PlayChannel(const std::wstring& channel,
                   const std::wstring& song) override {
    Log(L"PlayChannel(" + channel + L"," + song);
  }
  void WebNotifyClient(LONG code, const std::wstring& text) override {
    Log(L"WebNotifyClient(" + std::to_wstring(code) + L"," + text);
  }

 private:
  // Adds the closing bracket, which is why callers pass an open entry: "Play(" plus "s" is stored
  // as "Play(s)".
  void Log(const std::wstring& entry) { log.push_back(entry + L")"); }
};

// Allocates a BSTR that the holder must free with VariantClear.
VARIANT Str(const wchar_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return value;
}

// Uses VT_I4 because the signatures accept no other number type.
VARIANT Num(LONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

// Each row gives a DISPID, its arguments, the expected return code, the logged action and the
// result. The rows cover wrong types, wrong counts, DISPIDs on both sides of the valid range and
// kinds at the edges: Share with 1 logs kind 0, while 0 and 5 log nothing yet still answer 0.
TEST(WebInterface, ExecutesOnlyCallsOfTheListedArguments) {
  struct Case {
    DISPID id;
    std::vector<VARIANT> args;  // The page's order.
    long answer;
    std::wstring action;  // Empty: none.
    std::wstring result;  // The result's text or number; empty: left alone.
  } cases[] = {
      {1, {Str(L"s")}, 0, L"Play(s)", L""},
      {1, {Num(5)}, 1, L"", L""},
      {1, {Str(L"a"), Str(L"b")}, 1, L"", L""},
      {0, {}, 1, L"", L""},
      {14, {}, 1, L"", L""},
      {2, {Str(L"s")}, 0, L"Download(s)", L""},
      {3, {Num(1), Num(2)}, 0, L"AskLocalLists()", L"lists"},
      {4, {Num(7), Str(L"s")}, 0, L"AddToList(7,s)", L""},
      {4, {Str(L"7"), Str(L"s")}, 1, L"", L""},
      {5, {Num(2), Str(L"c")}, 0, L"Collect(2,c)", L"1"},
      {5, {Num(3), Str(L"c")}, 1, L"", L""},
      {6, {Num(3), Num(5)}, 1, L"", L""},
      {6, {Num(1), Num(5)}, 0, L"IsCollected(1,5)", L"1"},
      {8, {Num(1), Str(L"x")}, 0, L"Share(0,x)", L""},
      {8, {Num(0), Str(L"x")}, 0, L"", L""},
      {8, {Num(5), Str(L"x")}, 0, L"", L""},
      {9, {Str(L"c")}, 0, L"PlayChannel(c,)", L""},
      {9, {Str(L"c"), Str(L"s")}, 0, L"PlayChannel(c,s)", L""},
      {9, {Str(L"c"), Str(L"s"), Str(L"t")}, 1, L"", L""},
      {12, {Str(L"x")}, 0, L"", L""},
      {13, {}, 0, L"", L""},
      {13, {Num(5)}, 0, L"WebNotifyClient(5,)", L""},
      {13, {Num(9), Num(3), Str(L"t")}, 0, L"WebNotifyClient(3,t)", L""},
      {13, {Str(L"3")}, 1, L"", L""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "DISPID " << c.id << ", " << c.args.size() << " arguments");
    // A new bridge and a new log for each row keep one call from showing up in the next
    // comparison.
    WebInterface bridge;
    RecordingActions actions;
    bridge.SetActions(&actions);
    // DISPPARAMS want the last argument first, so (9, 3, "t") is sent as "t", 3, 9. The copy is
    // shallow: both vectors hold the same BSTRs, and only c.args is cleared at the end.
    std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
    DISPPARAMS params = {reversed.data(), nullptr,
                         static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(c.answer, bridge.OnExternalCall(c.id, &params, &result));
    EXPECT_EQ(c.action.empty() ? std::vector<std::wstring>()
                               : std::vector<std::wstring>{c.action},
              actions.log);
    // VT_EMPTY is what VariantInit set, so finding it again proves that the call wrote no result.
    // This holds for refused calls and for accepted ones without an answer.
    if (c.result.empty())
      EXPECT_EQ(VT_EMPTY, result.vt);
    else if (result.vt == VT_BSTR)
      EXPECT_EQ(c.result, std::wstring(result.bstrVal));
    else
      EXPECT_EQ(c.result, std::to_wstring(result.lVal));
    // Frees the string a text answer allocated; for a number or an empty result there is nothing
    // to free.
    VariantClear(&result);
    for (VARIANT& arg : c.args)
      VariantClear(&arg);
  }
}

// Shares one bridge, one event list and one back stack among the panels of a test. The panels are
// locals of the test bodies, so they are destroyed before TearDown closes OLE and before the
// members they point to.
class WebPanelsTest : public testing::Test {
 protected:
  // A failure here is fatal to the test, so its body does not run without OLE.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }

  FakeWebBrowserClass browsers_;
  WebInterface bridge_;
  ObserverList<PlayEventObserver> play_events_;
  GoBackHelper go_back_;
};

TEST_F(WebPanelsTest, EveryPageIsToldOnceToPauseWhenPlaybackStarts) {
  WebBrowserPanelBaseWithGoBack library(&bridge_, &play_events_, &go_back_);
  WebBrowserPanelBase radio(&bridge_, &play_events_);
  library.Navigate(L"http://pages.test/library");
  radio.Navigate(L"http://pages.test/radio");
  ASSERT_EQ(2u, browsers_.browsers().size());
  // Both pages need the function: if the first lacked it, the walk would end before the second.
  for (auto* page : browsers_.browsers())
    page->SetPageFunctions({L"onPause"});
  FOR_EACH_OBSERVER(PlayEventObserver, play_events_, OnWillPlayFile(1));
  FOR_EACH_OBSERVER(PlayEventObserver, play_events_, OnPlaying(1));
  FOR_EACH_OBSERVER(PlayEventObserver, play_events_, OnPaused(1));
  // The 2 is the number of script calls on each page over all three events together.
  for (auto* page : browsers_.browsers())
    EXPECT_EQ(2u, page->script_calls().size());
}

// The first page is deliberately given no onPause. The second has it, so its empty call log can
// only come from the walk having stopped earlier.
TEST_F(WebPanelsTest, APageWithoutOnPauseEndsTheWalk) {
  WebBrowserPanelBase first(&bridge_, &play_events_);
  WebBrowserPanelBase second(&bridge_, &play_events_);
  first.Navigate(L"http://pages.test/a");
  second.Navigate(L"http://pages.test/b");
  browsers_.browsers()[1]->SetPageFunctions({L"onPause"});
  bridge_.CallOnPause();
  EXPECT_TRUE(browsers_.browsers()[1]->script_calls().empty());
}

TEST_F(WebPanelsTest, ADestroyedPanelLeavesTheBridge) {
  {
    // The constructor alone registers the page, as nothing has been navigated when the count is
    // checked. The end of the block runs the destructor, which must take it off the list again.
    WebBrowserPanelBase gone(&bridge_, &play_events_);
    EXPECT_EQ(1u, bridge_.pages().size());
  }
  EXPECT_TRUE(bridge_.pages().empty());
  bridge_.CallOnPause();  // Reaches no control that is gone.
  // Walks the same list as CallOnPause, so both directions of use are tried after the panel has
  // gone.
  bridge_.NotifyWeb(4, L"{}");
}

// Tab commands that log their restoring.
struct Tabs {
  // The tabs in the order their commands ran, which shows both which tab came back and how often.
  std::vector<std::string> restored;
  void Restore(std::string tab) { restored.push_back(tab); }
};

// Follows one stack through two tabs. Each entry stands for a tab and counts the pages visited in
// it, so a step back either moves the browser within the tab or, from the tab's first page, drops
// the entry and restores the tab before.
TEST_F(WebPanelsTest, GoingBackFollowsTheTabsHistory) {
  WebBrowserPanelBaseWithGoBack panel(&bridge_, &play_events_, &go_back_);
  Tabs tabs;
  // The command is pushed before Navigate, so that the page loaded next is counted for this tab.
  go_back_.Push(NewGoBackCommand(&tabs, &Tabs::Restore, std::string("A")));
  panel.Navigate(L"http://pages.test/a");
  ASSERT_TRUE(browsers_.last()->ClickLink(L"http://pages.test/a2"));
  // The page opened by Navigate and the one reached by the link make 2.
  EXPECT_EQ(2, go_back_.Top()->page_count);
  go_back_.Push(NewGoBackCommand(&tabs, &Tabs::Restore, std::string("B")));
  panel.Navigate(L"http://pages.test/b");
  // Back out of tab B: tab A again, its pages still counted.
  panel.GoBack();
  // B had a single page, so the step leaves B: its entry goes, A's command runs once and the
  // browser shows a2, the page last seen in A.
  EXPECT_EQ(std::vector<std::string>{"A"}, tabs.restored);
  EXPECT_EQ(1u, go_back_.Size());
  EXPECT_EQ(L"http://pages.test/a2", browsers_.last()->url());
  // Inside tab A the browser only moves back.
  panel.GoBack();
  // A still counted two pages, so this step goes from a2 to a without running a command; the log
  // keeps its one entry.
  EXPECT_EQ(L"http://pages.test/a", browsers_.last()->url());
  EXPECT_EQ(1u, tabs.restored.size());
  // Choosing the tab shown again makes no step: its fresh command goes.
  go_back_.Push(NewGoBackCommand(&tabs, &Tabs::Restore, std::string("A")));
  panel.Navigate(L"http://pages.test/a");
  // The push made two entries, but the browser already showed this address, so the size must be
  // back at 1. Otherwise going back would lead to the same page.
  EXPECT_EQ(1u, go_back_.Size());
}

}  // namespace
