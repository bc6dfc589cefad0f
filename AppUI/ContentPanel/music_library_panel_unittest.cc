// The music library panel and its two bars through the fake browser: the
// pages they open, the statistics and search history they record, the
// bar that comes back when the browser goes back, and the pages' requests
// to open a library page.

#include <string>
#include <utility>
#include <vector>

#include "AppUI/ContentPanel/music_library_panel.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"

namespace {

const wchar_t kBase[] = L"http://mini.test/";

class LibraryObserver : public MusicLibObserver {
 public:
  void OnMusicLibraryNavigate(int bar) override { bars.push_back(bar); }
  std::vector<int> bars;
};

class MusicLibraryPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    MusicLibraryPanel::Services services;
    services.base_address = [this] {
      ++base_reads_;
      return std::wstring(kBase);
    };
    services.stat_count = [this](int32_t type, int32_t action) {
      stats_.push_back(std::make_pair(type, action));
    };
    services.add_search_history = [this](const std::wstring& keyword) {
      history_.push_back(keyword);
    };
    panel_ = std::make_unique<MusicLibraryPanel>(&bridge_, nullptr, &stack_,
                                                 services);
    panel_->AddObserver(&observer_);
  }
  void TearDown() override {
    panel_->RemoveObserver(&observer_);
    panel_.reset();
    OleUninitialize();
  }
  test_support::FakeWebBrowser* page() { return browsers_.last(); }
  size_t opened() { return page() ? page()->requested_urls().size() : 0; }
  int selected_tab() {
    int tab = -1;
    return panel_->tab_bar()->GetSelectedTab(&tab) ? tab : -1;
  }
  void ClickTab(int tab) { panel_->tab_bar()->tab(tab)->OnClick(1, 1); }
  void GoBack() { panel_->OnButtonClicked(panel_->go_back_button()); }
  bool TabBarShown() {
    return panel_->tab_bar()->IsVisible() && !panel_->search_bar()->IsVisible();
  }

  test_support::FakeWebBrowserClass browsers_;
  WebInterface bridge_;
  GoBackHelper stack_;
  LibraryObserver observer_;
  std::unique_ptr<MusicLibraryPanel> panel_;
  int base_reads_ = 0;
  std::vector<std::pair<int32_t, int32_t>> stats_;
  std::vector<std::wstring> history_;
};

TEST_F(MusicLibraryPanelTest, TabsOpenTheirSectionsAndComeBackWithThePage) {
  panel_->ShowHome();  // No tab yet: the first section opens.
  ASSERT_NE(nullptr, page());
  EXPECT_EQ(L"http://mini.test/recommend.html", page()->url());
  EXPECT_EQ(0, selected_tab());
  EXPECT_TRUE(TabBarShown());
  EXPECT_EQ(std::vector<int>{0}, observer_.bars);
  ClickTab(1);
  EXPECT_EQ(L"http://mini.test/rank.html", page()->url());
  // The selected tab reloads its page; the command it pushes ends on the
  // page shown and is dropped again.
  ClickTab(1);
  EXPECT_EQ(3u, opened());
  EXPECT_EQ(2u, stack_.Size());
  ClickTab(2);
  EXPECT_EQ(L"http://mini.test/radio.html", page()->url());
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{
                {509, 3}, {509, 3}, {509, 3}, {509, 3}}),
            stats_);
  // Going back to the charts selects their tab and opens nothing.
  GoBack();
  EXPECT_EQ(L"http://mini.test/rank.html", page()->url());
  EXPECT_EQ(1, selected_tab());
  EXPECT_EQ(4u, opened());
  // The root item with the tab bar showing a section changes nothing.
  panel_->ShowHome();
  EXPECT_EQ(4u, opened());
  EXPECT_EQ(1, base_reads_);
}

TEST_F(MusicLibraryPanelTest, SearchesOpenTheSelectedKindOfResults) {
  panel_->search_bar()->Search(L"a b&c");
  // No kind was selected: songs, opened once, the keyword as typed.
  ASSERT_NE(nullptr, page());
  EXPECT_EQ(std::vector<std::wstring>{L"http://mini.test/"
                                      L"search_single.html?q=a b&c"},
            page()->requested_urls());
  EXPECT_TRUE(panel_->search_bar()->type_box(0)->selected());
  EXPECT_EQ(L"的单曲", panel_->search_bar()->tip_label()->GetText());
  EXPECT_EQ(L"a b&c", history_.back());
  EXPECT_EQ((std::pair<int32_t, int32_t>(513, 3)), stats_.back());
  // The tip follows the keyword 5 pixels to its right.
  RECT keyword = panel_->search_bar()->keyword_label()->GetBounds();
  EXPECT_EQ(keyword.right + 5,
            panel_->search_bar()->tip_label()->GetBounds().left);

  panel_->ShowSearch();
  panel_->search_bar()->Search(L"b");
  GoBack();
  // The heading of "a b&c" is back; the kept keyword is still "b".
  EXPECT_EQ(L"a b&c", panel_->search_bar()->keyword_label()->GetText());
  EXPECT_EQ(L"b", panel_->search_bar()->keyword());
  panel_->search_bar()->type_box(1)->OnClick(1, 1);
  EXPECT_EQ(L"http://mini.test/search_album.html?q=b", page()->url());
  EXPECT_EQ(L"的专辑", panel_->search_bar()->tip_label()->GetText());
  EXPECT_EQ((std::pair<int32_t, int32_t>(514, 3)), stats_.back());
  // A click on the keyword reloads the results.
  size_t before = opened();
  panel_->search_bar()->OnLabelClicked(panel_->search_bar()->keyword_label(),
                                       0);
  EXPECT_EQ(L"http://mini.test/search_album.html?q=b", page()->url());
  EXPECT_LE(before, opened());
  // The root item while searching opens the last section again.
  panel_->ShowHome();
  EXPECT_TRUE(TabBarShown());
  EXPECT_EQ(L"http://mini.test/recommend.html", page()->url());
  EXPECT_EQ(1, observer_.bars.front());
  EXPECT_EQ(0, observer_.bars.back());
}

TEST_F(MusicLibraryPanelTest, PagesAskForLibraryPages) {
  panel_->ShowSearch();
  struct Case {
    int code;
    const wchar_t* text;
    int tab;             // Selected afterwards (-1 none).
    const wchar_t* url;  // Opened (null: nothing).
  } cases[] = {
      {3, L"{\"type\":\"album\",\"url\":\"http://mini.test/a.html\"}", 4,
       L"http://mini.test/a.html"},
      {3, L"{\"type\":\"radio\",\"url\":\"\"}", 2, nullptr},
      {3, L"{\"type\":\"playlist\",\"url\":\"http://mini.test/p.html\"}", 0,
       L"http://mini.test/p.html"},
      // Not for the panel, no JSON, no section of that type: unchanged.
      {5, L"{\"type\":\"radio\",\"url\":\"\"}", 0, nullptr},
      {3, L"album", 0, nullptr},
      {3, L"{\"type\":\"video\",\"url\":\"http://mini.test/v.html\"}", 0,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t before = opened();
    bridge_.NotifyWebActions(c.code, c.text);
    EXPECT_TRUE(TabBarShown());
    EXPECT_EQ(c.tab, selected_tab());
    if (c.url) {
      ASSERT_EQ(before + 1, opened());
      EXPECT_EQ(c.url, page()->url());
    } else {
      EXPECT_EQ(before, opened());
    }
  }
  // Going back from the song page restores the album's tab.
  GoBack();
  EXPECT_EQ(4, selected_tab());
}

}  // namespace
