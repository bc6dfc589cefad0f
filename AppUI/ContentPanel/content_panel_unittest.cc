// The content area switching its panels as the navigation and the search
// box ask, with panels that record what they are asked.

#include "AppUI/ContentPanel/content_panel.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

typedef ContentPannelBase P;

// Drives a ContentPanel whose factories make plain containers and whose callbacks only write to a
// log. made_ counts the runs of each factory and calls_ keeps the requests in order. area_ is
// declared last and so destroyed first, while the members its callbacks use still exist.
class ContentPanelTest : public testing::Test {
 protected:
  ContentPanelTest() {
    ContentPannelBase::Panels panels;
    for (int slot = 0; slot < P::kSlotCount; ++slot) {
      // slot is captured by value, so each factory counts for its own slot after the loop has
      // moved on.
      panels.make[slot] = [this, slot] {
        ++made_[slot];
        return std::make_unique<velk_ui::Container>();
      };
    }
    auto record = [this](const std::string& line) { calls_.push_back(line); };
    panels.show_home = [record](velk_ui::Control*) { record("home"); };
    panels.show_tab = [record](velk_ui::Control*, int tab) {
      record("tab " + std::to_string(tab));
    };
    panels.search = [record](velk_ui::Control*, const std::wstring& keyword) {
      // Copies character by character, which suits only plain ASCII keywords such as those used
      // here.
      record("search " + std::string(keyword.begin(), keyword.end()));
    };
    panels.show_channel = [record](velk_ui::Control*, long id) {
      record("channel " + std::to_string(id));
    };
    panels.show_playlist = [record](velk_ui::Control*, long id) {
      record("list " + std::to_string(id));
    };
    panels.set_search_keyword = [record](const std::wstring&) {
      record("keyword");
    };
    area_ = std::make_shared<ContentPanel>(panels);
  }
  // The slots whose panel shows.
  std::vector<int> Shown() {
    std::vector<int> shown;
    for (int slot = 0; slot < P::kSlotCount; ++slot) {
      // Reads with panel() and not GetPanel, so that looking does not make a panel and upset
      // made_.
      velk_ui::Control* panel = area_->panel(static_cast<P::Slot>(slot));
      if (panel && panel->IsVisible())
        shown.push_back(slot);
    }
    return shown;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    // Leaves the log empty, so each check sees only the calls made since the last Take.
    taken.swap(calls_);
    return taken;
  }

  int made_[P::kSlotCount] = {};
  std::vector<std::string> calls_;
  std::shared_ptr<ContentPanel> area_;
};

TEST_F(ContentPanelTest, EachNavigationItemShowsItsPanelAlone) {
  // The downloads follow from the start, hidden.
  EXPECT_EQ(1, made_[P::kDownloads]);
  EXPECT_TRUE(Shown().empty());
  EXPECT_STREQ("ContentPanel", area_->element_name());

  // The rows share one area and depend on their order: {2, 0} expects the radio because the row
  // before showed it. "list 1" is recorded when GetPanel first makes the local music panel, so a
  // second {2, 1} would record nothing.
  const struct {
    int type;
    long id;
    std::vector<int> shown;
    std::vector<std::string> calls;
  } cases[] = {
      {2, 1, {P::kLocalMusic}, {"list 1"}},
      {2, 2, {P::kDownloads}, {}},
      {2, 7, {P::kGeneralList}, {"list 7"}},
      {0, -1, {P::kLibrary}, {"home"}},
      {0, 3, {P::kLibrary}, {"tab 3"}},
      {1, 42, {P::kRadio}, {"channel 42"}},
      // The playing list does not show here: the area keeps its panel.
      {2, 0, {P::kRadio}, {}},
      // No list of a negative id: nothing shows, nobody is asked.
      {2, -4, {}, {}},
      {2, 3, {P::kGeneralList}, {"list 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "," + std::to_string(c.id));
    area_->OnNavigationItemChanged(c.type, c.id);
    EXPECT_EQ(c.shown, Shown());
    EXPECT_EQ(c.calls, Take());
  }
  // Each panel was made once.
  for (int slot = 0; slot < P::kSlotCount; ++slot)
    EXPECT_EQ(1, made_[slot]) << slot;
}

TEST_F(ContentPanelTest, TheFirstSwitchMakesThePlaylistPanelHidden) {
  area_->OnNavigationItemChanged(2, 1);
  ASSERT_TRUE(area_->panel(P::kGeneralList));
  EXPECT_FALSE(area_->panel(P::kGeneralList)->IsVisible());
  // Hiding a slot does not make its panel, so the library is still missing.
  EXPECT_EQ(nullptr, area_->panel(P::kLibrary));
}

TEST_F(ContentPanelTest, ASearchShowsTheLibrarysSearchPage) {
  area_->OnNavigationItemChanged(2, 1);
  // Drops the "list 1" that the setup recorded.
  Take();
  area_->OnSearch(L"rain");
  EXPECT_EQ((std::vector<int>{P::kLibrary}), Shown());
  // No "home" appears, though the search switches to (0, -1): SwitchToPanel changes only what is
  // visible and asks the library for nothing.
  EXPECT_EQ((std::vector<std::string>{"search rain", "keyword"}), Take());
}

TEST_F(ContentPanelTest, ASlotThatCannotBeMadeStaysEmpty) {
  // All callbacks are empty, and calling an empty std::function throws, so this passes only if
  // each one is tested before use.
  ContentPannelBase::Panels panels;
  ContentPanel bare(panels);
  bare.OnNavigationItemChanged(0, -1);
  bare.OnSearch(L"x");
  bare.OnNavigationItemChanged(2, 5);
  EXPECT_EQ(nullptr, bare.panel(P::kLibrary));
  EXPECT_EQ(nullptr, bare.panel(P::kGeneralList));
}

}  // namespace
