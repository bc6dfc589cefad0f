#include "AppUI/ContentPanel/go_back_helper.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// A bar that records what it was told to restore.
class Bar {
 public:
  void RestoreTab(int tab) { restored.push_back(std::to_string(tab)); }
  void RestoreSearch(int kind, const std::wstring& keyword) {
    restored.push_back(std::to_string(kind) + ":" +
                       std::string(keyword.begin(), keyword.end()));
  }
  std::vector<std::string> restored;
};

class GoBackTest : public testing::Test {
 protected:
  // What a bar does: push its command, then navigate.
  void OpenTab(int tab, const std::wstring& address) {
    helper_.Push(NewGoBackCommand(&bar_, &Bar::RestoreTab, tab));
    tracker_.OnNavigate();
    tracker_.OnNavigateComplete(address);
  }
  int TopPages() { return helper_.Top() ? helper_.Top()->page_count : -1; }

  Bar bar_;
  GoBackHelper helper_;
  GoBackPageTracker tracker_{&helper_};
};

TEST_F(GoBackTest, PopAndRestoreOnEmptyAndSingleStacks) {
  helper_.PopAndRestore();
  EXPECT_EQ(0u, helper_.Size());
  helper_.Push(NewGoBackCommand(&bar_, &Bar::RestoreTab, 1));
  helper_.PopAndRestore();
  EXPECT_EQ(0u, helper_.Size());
  EXPECT_TRUE(bar_.restored.empty());
}

TEST_F(GoBackTest, GoingBackFromTabBRestoresTabA) {
  OpenTab(1, L"a");
  OpenTab(2, L"b");
  ASSERT_EQ(2u, helper_.Size());
  EXPECT_EQ(1, TopPages());

  tracker_.OnGoBack();
  tracker_.OnNavigateComplete(L"a");  // The browser's own step back.
  EXPECT_EQ(std::vector<std::string>({"1"}), bar_.restored);
  EXPECT_EQ(1u, helper_.Size());
  // The page the browser went back to is not counted as a new one.
  EXPECT_EQ(1, TopPages());
}

TEST_F(GoBackTest, TheShownTabChosenAgainLeavesTheStackAsItWas) {
  OpenTab(1, L"a");
  OpenTab(1, L"a");
  EXPECT_EQ(1u, helper_.Size());
  EXPECT_EQ(1, TopPages());
}

// The browser may complete the first page without its address: the tab's
// command stays, and going back from the next tab restores it.
TEST_F(GoBackTest, AFirstPageWithoutAnAddressKeepsItsCommand) {
  OpenTab(1, L"");
  EXPECT_EQ(1u, helper_.Size());
  EXPECT_EQ(1, TopPages());
  OpenTab(2, L"b");
  ASSERT_EQ(2u, helper_.Size());
  tracker_.OnGoBack();
  EXPECT_EQ(std::vector<std::string>({"1"}), bar_.restored);
}

TEST_F(GoBackTest, PagesInsideATabTakeAStepBackEach) {
  OpenTab(1, L"a");
  helper_.Push(
      NewGoBackCommand(&bar_, &Bar::RestoreSearch, 2, std::wstring(L"rain")));
  tracker_.OnNavigate();
  for (const wchar_t* page : {L"s1", L"s2", L"s3"})
    tracker_.OnNavigateComplete(page);
  EXPECT_EQ(3, TopPages());

  tracker_.OnGoBack();
  tracker_.OnNavigateComplete(L"s2");
  tracker_.OnGoBack();
  tracker_.OnNavigateComplete(L"s1");
  EXPECT_TRUE(bar_.restored.empty());
  tracker_.OnGoBack();
  EXPECT_EQ(std::vector<std::string>({"1"}), bar_.restored);

  // A top already at 0 pages is popped by the next step back; the last
  // command stays.
  helper_.Push(
      NewGoBackCommand(&bar_, &Bar::RestoreSearch, 3, std::wstring(L"sun")));
  tracker_.OnGoBack();
  EXPECT_EQ(std::vector<std::string>({"1", "1"}), bar_.restored);
  tracker_.OnGoBack();
  EXPECT_EQ(1u, helper_.Size());
  EXPECT_EQ(2u, bar_.restored.size());
}

}  // namespace
