// The search box typed into on the headless screen, its clock driven by the
// test: suggestions from the web-service stand-in after the delay, the
// history while the box is empty, a keyword chosen in either list.

#include "AppUI/TopPanel/SearchPanel/search_panel.h"

#include <functional>
#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"
#include "AppUI/TopPanel/SearchPanel/hot_keyword_model.h"
#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "core/search/search_history_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::MakePng;

typedef std::vector<std::wstring> Words;

const int kDelayMs = 60000;

bool DropBoxShown(BaseSearchDropBox* box) {
  return box && box->GetHwnd() && IsWindowVisible(box->GetHwnd());
}

Words ModelRows(HotKeywordModel* model) {
  Words rows;
  for (int row = 0; model && row < model->RowCount(); ++row)
    rows.push_back(model->GetText(row, 0));
  return rows;
}

class SearchPanelTest : public velk_ui::WidgetTest {
 protected:
  SearchPanelTest() {
    velk_ui::WidgetSkin skin;
    skin.elements =
        "<SearchPanel Name=\"MainForm_Search\" Position=\"40,20,360,52\">"
        "<EditBox Name=\"_0\" Position=\"0,0,264,32\"/>"
        "<Button Name=\"CleanBtn\" Position=\"268,4,292,28\""
        " NormalBack=\"b.png\" HoverBack=\"b.png\" DownBack=\"b.png\""
        " DisabledBack=\"b.png\"/>"
        "<Button Name=\"SearchBtn\" Position=\"296,4,320,28\""
        " NormalBack=\"b.png\" HoverBack=\"b.png\" DownBack=\"b.png\""
        " DisabledBack=\"b.png\"/></SearchPanel>";
    skin.forms = search_test::kDropBoxForms;
    skin.pictures["b.png"] = MakePng(4, 4, 0xFF808080);
    LoadSkin(skin);
    panel_ = new SearchPanel(world_.services());
    panel_->set_element_name("MainForm_Search");
    panel_->SetSearchHandler(
        [this](const std::wstring& keyword) { searches_.push_back(keyword); });
    ShowWindowWith({panel_});
  }
  ~SearchPanelTest() override {
    // The panel leaves the managers' lists before they go.
    DestroyWindow(window_->GetHwnd());
    window_.reset();
  }

  void Run() {
    world_.PumpUntil([] { return true; });
  }
  void Advance(DWORD ms) {
    PlatformAdvanceClock(ms);
    Run();
  }
  void ClickEdit() {
    // Never a double click.
    PlatformAdvanceClock(GetDoubleClickTime() + 1);
    POINT point = ScreenPoint(panel_->edit(), 20, 16);
    PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
  }
  void Type(const wchar_t* text) {
    ASSERT_TRUE(PlatformHeadlessType(text));
    Run();
  }
  void ClickRow(BaseSearchDropBox* box, int row) {
    RECT bounds = {};
    GetWindowRect(box->GetHwnd(), &bounds);
    PlatformHeadlessClick(bounds.left + 30,
                          bounds.top + row * BaseSearchDropBox::kRowHeight + 15,
                          VK_LBUTTON);
  }
  size_t Requests() { return world_.standin.RequestCount("/search/associate"); }

  search_test::SearchWorld world_;
  SearchPanel* panel_ = nullptr;
  Words searches_;
  velk_ui::NestedLoopStepper stepper_;
};

TEST_F(SearchPanelTest, TypedTextShowsSuggestionsAfterTheDelayAndOneIsChosen) {
  world_.media->SetSuggestions(
      "ab", {{"ab one", 1, 1}, {"ab two", 2, 2}, {"ab three", 3, 3}});
  ClickEdit();
  Run();
  ASSERT_TRUE(panel_->edit()->focused());
  EXPECT_FALSE(DropBoxShown(panel_->history_drop_box()));  // no history yet

  // "a", then "b" within the delay: one request, for "ab", 250 ms after
  // the last key.
  // The delay is long here and each move leaves tens of seconds of it, so
  // the real time a loaded machine lets pass meanwhile cannot make up for
  // the clock the test moves. The clock passes the end of "a"'s delay.
  panel_->set_suggestion_delay_ms(kDelayMs);
  Type(L"a");
  Advance(kDelayMs / 2);
  Type(L"b");
  Advance(kDelayMs / 2 + kDelayMs / 10);
  EXPECT_EQ(0u, Requests());
  EXPECT_EQ(0, panel_->request_serial());
  EXPECT_TRUE(panel_->search_button()->IsEnabled(false));
  EXPECT_TRUE(panel_->clean_button()->IsVisible());

  RECT box_bounds = {};
  Words rows;
  stepper_.When([this] { return DropBoxShown(panel_->keyword_drop_box()); },
                [&] {
                  box_bounds = panel_->keyword_drop_box()->GetBounds();
                  rows = ModelRows(panel_->model());
                  ClickRow(panel_->keyword_drop_box(), 1);
                });
  Advance(kDelayMs / 2);
  ASSERT_TRUE(world_.PumpUntil([this] { return stepper_.done(); }));
  EXPECT_EQ(1u, Requests());
  EXPECT_EQ((Words{L"ab one", L"ab two", L"ab three"}), rows);
  // Under the box, 4 px down, as wide, its rows 30 px each plus 5.
  POINT corner = ScreenPoint(panel_, 0, panel_->GetHeight());
  EXPECT_EQ(corner.x, box_bounds.left);
  EXPECT_EQ(corner.y + SearchPanel::kDropBoxGap, box_bounds.top);
  EXPECT_EQ(panel_->GetWidth(), box_bounds.right - box_bounds.left);
  EXPECT_EQ(3 * 30 + 5, box_bounds.bottom - box_bounds.top);

  // The chosen keyword fills the box and is searched, counted once, and
  // asks for no suggestions of its own.
  ASSERT_TRUE(world_.PumpUntil([this] { return !searches_.empty(); }));
  EXPECT_EQ(Words{L"ab two"}, searches_);
  EXPECT_EQ(L"ab two", panel_->edit()->GetText());
  EXPECT_FALSE(DropBoxShown(panel_->keyword_drop_box()));
  EXPECT_EQ(1, world_.StatCount(SearchPanel::kStatSuggestionChosen));
  EXPECT_EQ(0, world_.StatCount(SearchPanel::kStatSearch));
  Advance(kDelayMs * 2);
  EXPECT_EQ(1, panel_->request_serial());
}

TEST_F(SearchPanelTest, AClickIntoTheEmptyBoxShowsTheHistory) {
  // Nobody logged in and no history: nothing opens.
  ClickEdit();
  Run();
  EXPECT_FALSE(panel_->history_drop_box());

  world_.history->AddKeyword(0, L"周杰伦");
  world_.history->AddKeyword(0, L"晴天");
  Words rows;
  int height = 0;
  stepper_.When([this] { return DropBoxShown(panel_->history_drop_box()); },
                [&] {
                  rows = ModelRows(panel_->model());
                  height = panel_->history_drop_box()->GetHeight();
                  ClickRow(panel_->history_drop_box(), 1);
                });
  ClickEdit();
  ASSERT_TRUE(world_.PumpUntil([this] { return !searches_.empty(); }));
  EXPECT_EQ((Words{L"晴天", L"周杰伦"}), rows);
  EXPECT_EQ(2 * 30 + 5, height);
  EXPECT_EQ(Words{L"周杰伦"}, searches_);
  EXPECT_EQ(L"周杰伦", panel_->edit()->GetText());
  // A history keyword is not a suggestion: not counted.
  EXPECT_EQ(0, world_.StatCount(SearchPanel::kStatSuggestionChosen));
}

// The anonymous listener's history is kept under id 0, a logged-in user's
// under the user's id: deleting a row and clearing reach the right one.
TEST_F(SearchPanelTest, HistoryRowsAreDeletedAndClearedForTheRightUser) {
  world_.history->AddKeyword(0, L"anon one");
  world_.history->AddKeyword(0, L"anon two");
  const int32_t tuid = world_.LogIn("ann@mail.test");
  world_.history->AddKeyword(tuid, L"ann");

  for (int32_t user : {tuid, 0}) {
    SCOPED_TRACE(user);
    if (user == 0)
      world_.LogOut();
    const int before = world_.history->GetKeywordCount(user);
    int height = -1;
    stepper_.When(
        [this] { return DropBoxShown(panel_->history_drop_box()); },
        [&] {
          auto* box =
              static_cast<HistoryEditDropBox*>(panel_->history_drop_box());
          // The row under the mouse shows its delete button; a
          // click on it deletes the row without choosing it.
          RECT bounds = {};
          GetWindowRect(box->GetHwnd(), &bounds);
          PlatformHeadlessMouseMove(bounds.left + 30, bounds.top + 15);
          velk_ui::PumpMessages();
          ASSERT_EQ(0, box->close_row());
          POINT button = ScreenPoint(box->close_button(), 3, 3);
          PlatformHeadlessClick(button.x, button.y, VK_LBUTTON);
          velk_ui::PumpMessages();
          height = box->GetHeight();
          EXPECT_EQ(-1, box->close_row());
          PostMessageW(box->GetHwnd(), WM_CLOSE, 0, 0);
        });
    ClickEdit();
    ASSERT_TRUE(world_.PumpUntil([this] { return stepper_.done(); }));
    Run();
    EXPECT_EQ(before - 1, world_.history->GetKeywordCount(user));
    EXPECT_EQ((before - 1) * 30 + 5, height);
  }
  EXPECT_EQ(Words{L"anon one"}, ModelRows(panel_->model()));
  EXPECT_TRUE(searches_.empty());

  // A search the box marks as a clearing one clears the anonymous history
  // and searches nothing.
  ASSERT_TRUE(panel_->keyword_drop_box());
  panel_->keyword_drop_box()->SetSearchOption(kSearchClearHistory);
  PlatformHeadlessKey(VK_RETURN, TRUE);
  PlatformHeadlessKey(VK_RETURN, FALSE);
  ASSERT_TRUE(world_.PumpUntil(
      [this] { return world_.history->GetKeywordCount(0) == 0; }));
  EXPECT_EQ(0, panel_->model()->RowCount());
  EXPECT_EQ(1, world_.history->GetKeywordCount(tuid) + 1);
  EXPECT_TRUE(searches_.empty());
}

TEST_F(SearchPanelTest, ReturnWhileAnAnswerIsOnItsWaySearchesWithoutTheBox) {
  world_.media->SetSuggestions("late", {{"late one", 0, 0}});
  service_standin::Fault slow;
  slow.delay_ms = 500;
  world_.standin.AddFault("/search/associate", slow);
  ClickEdit();
  Type(L"late");
  Advance(SearchPanel::kSuggestionDelayMs);
  ASSERT_TRUE(world_.standin.WaitForRequests("/search/associate", 1));
  PlatformHeadlessKey(VK_RETURN, TRUE);
  PlatformHeadlessKey(VK_RETURN, FALSE);
  ASSERT_TRUE(world_.PumpUntil([this] { return !searches_.empty(); }));
  EXPECT_EQ(Words{L"late"}, searches_);
  EXPECT_EQ(1, world_.StatCount(SearchPanel::kStatSearch));
  // The late answer fills the rows but opens nothing.
  ASSERT_TRUE(world_.PumpUntil(
      [this] { return panel_->model() && panel_->model()->RowCount() == 1; }));
  Run();
  EXPECT_FALSE(DropBoxShown(panel_->keyword_drop_box()));
}

TEST_F(SearchPanelTest, TheCleanButtonEmptiesTheBoxAndReturnStillSearches) {
  ClickEdit();
  Type(L"x");
  EXPECT_TRUE(panel_->search_button()->IsEnabled(false));
  ASSERT_TRUE(panel_->clean_button()->IsVisible());
  POINT clean = ScreenPoint(panel_->clean_button(), 4, 4);
  PlatformHeadlessClick(clean.x, clean.y, VK_LBUTTON);
  Run();
  EXPECT_EQ(L"", panel_->edit()->GetText());
  EXPECT_FALSE(panel_->search_button()->IsEnabled(false));
  EXPECT_FALSE(panel_->clean_button()->IsVisible());
  ClickEdit();
  PlatformHeadlessKey(VK_RETURN, TRUE);
  PlatformHeadlessKey(VK_RETURN, FALSE);
  ASSERT_TRUE(world_.PumpUntil([this] { return !searches_.empty(); }));
  EXPECT_EQ(Words{L""}, searches_);
}

TEST_F(SearchPanelTest, ARightClickOffersTheEditMenuAtThePointer) {
  ClickEdit();
  Type(L"abc");
  velk_ui::NestedLoopStepper menu_steps;
  bool shown = false;
  menu_steps.When(
      [] {
        velk_ui::MenuController* menu =
            velk_ui::MenuController::GetActiveInstance();
        return menu && menu->showing();
      },
      [&] {
        shown = true;
        PlatformHeadlessKey(VK_ESCAPE, TRUE);
        PlatformHeadlessKey(VK_ESCAPE, FALSE);
      });
  POINT point = ScreenPoint(panel_->edit(), 20, 16);
  PlatformHeadlessClick(point.x, point.y, VK_RBUTTON);
  ASSERT_TRUE(world_.PumpUntil([&] { return menu_steps.done(); }));
  Run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(L"abc", panel_->edit()->GetText());
}

}  // namespace
