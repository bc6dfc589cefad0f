// The search box of the program's skin under a person's hands, on the
// headless screen and on a real X display: typed text brings the service
// stand-in's suggestions under the box after the delay, an empty box shows
// the history (its row under the mouse with its delete button, which takes
// the entry away), and a keyword chosen in either list fills the box and is
// searched. What the
// screen showed is kept as pictures (QIRVO_SCREENSHOT_DIR).

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"
#include "AppUI/TopPanel/SearchPanel/search_panel.h"
#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "core/search/search_history_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

typedef std::vector<std::wstring> Words;

POINT BoxPointAt(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

bool SearchBoxShown(BaseSearchDropBox* box) {
  return box && box->GetHwnd() && IsWindowVisible(box->GetHwnd());
}

RECT DropBoxRect(BaseSearchDropBox* box) {
  RECT bounds = {};
  GetWindowRect(box->GetHwnd(), &bounds);
  return bounds;
}

bool Contains(const std::vector<uint32_t>& pixels, uint32_t color) {
  for (uint32_t pixel : pixels) {
    if ((pixel & 0xFFFFFF) == color)
      return true;
  }
  return false;
}

// The search box alone in the skin's "SearchBoxGallery", over the managers
// of a search world.
class SearchBoxScreen {
 public:
  SearchBoxScreen() {
    velk_ui::SkinManager::SetGlobal(&manager_);
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    form_ = std::make_unique<velk_ui::Form>();
    form_->set_element_name("SearchBoxGallery");
    form_->DisableMaximize();
    panel_ = new SearchPanel(world_.services());
    panel_->set_element_name("MainForm_Search");
    panel_->SetSearchHandler(
        [this](const std::wstring& keyword) { searches_.push_back(keyword); });
    form_->AddChild(panel_);
    shown_ = form_->Create(nullptr);
    if (shown_)
      form_->ShowWindow(true, false);
  }
  ~SearchBoxScreen() {
    form_.reset();
    velk_ui::SkinManager::SetGlobal(nullptr);
    velk_ui::UiShutdown();
  }

  bool shown() const { return shown_; }
  SearchPanel* panel() { return panel_; }
  search_test::SearchWorld& world() { return world_; }
  const Words& searches() const { return searches_; }

  // The screen under the box and |box|, read once |box| shows |color|.
  std::vector<uint32_t> Look(BaseSearchDropBox* box,
                             uint32_t color,
                             RECT* area) {
    const POINT corner = BoxPointAt(panel_, 0, 0);
    const RECT below = DropBoxRect(box);
    *area = RECT{corner.x, corner.y, below.right, below.bottom};
    return test_support::AwaitScreenArea(
        *area, [color](const std::vector<uint32_t>& seen) {
          return Contains(seen, color);
        });
  }

 private:
  search_test::SearchWorld world_;
  velk_ui::SkinManager manager_;
  std::unique_ptr<velk_ui::Form> form_;
  SearchPanel* panel_ = nullptr;
  Words searches_;
  bool shown_ = false;
};

class SearchBoxScreenTest : public testing::TestWithParam<DisplayBackend> {};

// The row colours the skin gives the drop lists.
const uint32_t kRowColor = 0x242833;
const uint32_t kHotRowColor = 0x2A2F3A;

TEST_P(SearchBoxScreenTest, APersonPicksASuggestionAndAnEntryOfTheHistory) {
  // Each backend's pictures under names of their own.
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    SearchBoxScreen screen;
    ASSERT_TRUE(screen.shown());
    SearchPanel* panel = screen.panel();
    search_test::SearchWorld& world = screen.world();
    world.media->SetSuggestions(
        "ab", {{"ab one", 1, 1}, {"ab two", 2, 2}, {"abc", 3, 3}});
    Person person;
    velk_ui::EditBox* edit = panel->edit();
    POINT inside = BoxPointAt(edit, 40, edit->GetHeight() / 2);
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(world.PumpUntil([edit] { return edit->focused(); }));
    person.Type(L"ab");
    ASSERT_TRUE(world.PumpUntil([edit] { return edit->GetText() == L"ab"; }));

    // The suggestions open under the box once the delay has passed.
    velk_ui::NestedLoopStepper stepper;
    std::string picture;
    RECT box_rect = {};
    stepper.When([panel] { return SearchBoxShown(panel->keyword_drop_box()); },
                 [&] {
                   BaseSearchDropBox* box = panel->keyword_drop_box();
                   box_rect = DropBoxRect(box);
                   RECT area;
                   std::vector<uint32_t> seen =
                       screen.Look(box, kRowColor, &area);
                   picture = test_support::KeepScreenshot(
                       area, seen, "search_suggestions" + suffix);
                   // Each wait after a failed one would add its whole bound
                   // to the run; the stepper ends the loop left open.
                   ASSERT_TRUE(Contains(seen, kRowColor))
                       << "the suggestions were never drawn";
                   person.Click(box_rect.left + 40, box_rect.top + 30 + 15);
                 });
    PlatformAdvanceClock(SearchPanel::kSuggestionDelayMs);
    ASSERT_TRUE(world.PumpUntil([&] { return !screen.searches().empty(); }));
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(3 * 30 + 5, box_rect.bottom - box_rect.top);
    EXPECT_EQ(Words{L"ab two"}, screen.searches());
    EXPECT_EQ(L"ab two", edit->GetText());
    ASSERT_TRUE(world.PumpUntil(
        [panel] { return !SearchBoxShown(panel->keyword_drop_box()); }));

    // Emptied with the clean button, a click into the box shows the
    // history; the row under the mouse has its delete button.
    world.history->AddKeyword(0, L"older");
    world.history->AddKeyword(0, L"newer");
    velk_ui::Button* clean = panel->clean_button();
    POINT clean_point =
        BoxPointAt(clean, clean->GetWidth() / 2, clean->GetHeight() / 2);
    person.Click(clean_point.x, clean_point.y);
    ASSERT_TRUE(world.PumpUntil([edit] { return edit->GetText().empty(); }));
    int delete_row = -2;
    RECT close_rect = {};
    int rows_left = -1;
    stepper.When(
        [panel] { return SearchBoxShown(panel->history_drop_box()); },
        [&] {
          auto* box =
              static_cast<HistoryEditDropBox*>(panel->history_drop_box());
          box_rect = DropBoxRect(box);
          person.MoveTo(box_rect.left + 40, box_rect.top + 15);
          ASSERT_TRUE(velk_ui::PumpUntil([box] {
            return box->close_row() == 0;
          })) << "the delete button never came to the row under the mouse";
          delete_row = box->close_row();
          velk_ui::Button* close = box->close_button();
          const POINT corner = BoxPointAt(close, 0, 0);
          close_rect = RECT{corner.x, corner.y, corner.x + close->GetWidth(),
                            corner.y + close->GetHeight()};
          RECT area;
          std::vector<uint32_t> seen = screen.Look(box, kHotRowColor, &area);
          picture = test_support::KeepScreenshot(area, seen,
                                                 "search_history" + suffix);
          ASSERT_TRUE(Contains(seen, kHotRowColor))
              << "the row under the mouse was never drawn lit";
          // The newer entry goes by its delete button; the older one is
          // chosen.
          person.Click((close_rect.left + close_rect.right) / 2,
                       (close_rect.top + close_rect.bottom) / 2);
          ASSERT_TRUE(velk_ui::PumpUntil([box] {
            return box->RowCount() == 1;
          })) << "the delete button's click took no entry away";
          rows_left = box->RowCount();
          person.Click(box_rect.left + 40, box_rect.top + 15);
        });
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(world.PumpUntil([&] { return screen.searches().size() == 2; }));
    EXPECT_EQ(0, delete_row);
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(2 * 30 + 5, box_rect.bottom - box_rect.top);
    // The delete button stands centred in the row's last column, 20 px.
    EXPECT_EQ(10, close_rect.right - close_rect.left);
    EXPECT_EQ(box_rect.right - 20 + 5, close_rect.left);
    EXPECT_EQ(box_rect.top + 10, close_rect.top);
    EXPECT_EQ(1, rows_left);
    Words kept;
    EXPECT_TRUE(world.history->GetKeywords(0, &kept));
    EXPECT_EQ(Words{L"older"}, kept);
    EXPECT_EQ(L"older", screen.searches()[1]);
    EXPECT_EQ(L"older", edit->GetText());
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         SearchBoxScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
