// The two drop lists on their own on the headless screen: the hidden head
// and its columns, the rows the model gives, the height fitted to them, a
// click on a row or below the last one, and the delete button of the
// history's row under the mouse.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/list/modeled_list.h"
#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"
#include "AppUI/TopPanel/SearchPanel/keyword_search_edit_box.h"
#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

namespace {

typedef std::vector<std::wstring> DropBoxWords;

class DropBoxWordModel : public velk_ui::TableModel {
 public:
  explicit DropBoxWordModel(DropBoxWords words) : words_(std::move(words)) {}
  int RowCount() override { return static_cast<int>(words_.size()); }
  std::wstring GetText(int row, int) override {
    return row >= 0 && row < RowCount() ? words_[row] : std::wstring();
  }
  void RemoveAt(int row) {
    words_.erase(words_.begin() + row);
    NotifyItemsRemoved(row, 1);
  }

 private:
  DropBoxWords words_;
};

// Where the boxes hang: as wide as the search box, 60 px high until a kind
// fits the height to its rows.
const RECT kDropBoxAnchor = {100, 100, 420, 160};

class SearchDropBoxTest : public velk_ui::WidgetTest {
 protected:
  SearchDropBoxTest() {
    velk_ui::WidgetSkin skin;
    skin.forms = search_test::kDropBoxForms;
    LoadSkin(skin);
  }

  // |box| made, given |words| and shown at the anchor.
  template <typename Box>
  std::unique_ptr<Box> Open(const DropBoxWords& words) {
    auto box = std::make_unique<Box>();
    model_ = std::make_shared<DropBoxWordModel>(words);
    box->SetModel(model_);
    box->AttachModel();
    EXPECT_TRUE(box->Create(nullptr));
    box->SetDropRect(kDropBoxAnchor);
    box->ShowWindow(true, true);
    velk_ui::PumpMessages();
    return box;
  }
  POINT At(BaseSearchDropBox* box, int x, int y) {
    RECT bounds = {};
    GetWindowRect(box->GetHwnd(), &bounds);
    return POINT{bounds.left + x, bounds.top + y};
  }

  std::shared_ptr<DropBoxWordModel> model_;
};

TEST_F(SearchDropBoxTest, ABoxHoldsItsRowsUnderAHiddenHeadAndFitsThem) {
  const DropBoxWords six = {L"a", L"b", L"c", L"d", L"e", L"f"};
  struct Case {
    const char* name;
    bool history;
    DropBoxWords words;
    // The box's height; 60 keeps the rectangle given.
    int height;
  } cases[] = {
      {"six suggestions", false, six, 6 * 30 + 5},
      {"no suggestions", false, {}, 60},
      {"two history rows", true, {L"x", L"y"}, 2 * 30 + 5},
      {"no history", true, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BaseSearchDropBox> box;
    if (c.history)
      box = Open<HistoryEditDropBox>(c.words);
    else
      box = Open<KeywordSearchEditBox>(c.words);
    EXPECT_EQ(c.height, box->GetHeight());
    EXPECT_EQ(320, box->GetWidth());
    ASSERT_EQ(static_cast<int>(c.words.size()), box->RowCount());

    ModeledList* list = box->list();
    EXPECT_STREQ(c.history ? "HistorySearchTipList" : "KeywordSearchTipList",
                 list->element_name());
    EXPECT_EQ(box.get(), list->parent());
    velk_ui::ColumnHead* head = box->column_head();
    EXPECT_STREQ(
        c.history ? "HistorySearchTipListHead" : "KeywordSearchTipListHead",
        head->element_name());
    EXPECT_FALSE(head->IsVisible());
    EXPECT_EQ(head, list->column_head());
    // The icon column, the keyword column taking what is left, and the
    // history's delete column.
    std::vector<int> widths;
    std::vector<std::wstring> titles;
    for (const velk_ui::ColumnHead::Column& column : head->columns()) {
      widths.push_back(column.width);
      titles.push_back(column.title);
    }
    if (c.history) {
      EXPECT_EQ((std::vector<int>{20, 280, 20}), widths);
      EXPECT_EQ((DropBoxWords{L"图标", L"关键字", L"关闭"}), titles);
    } else {
      EXPECT_EQ((std::vector<int>{20, 300}), widths);
      EXPECT_EQ((DropBoxWords{L"图标", L"关键字"}), titles);
    }
    for (size_t i = 0; i < c.words.size(); ++i) {
      velk_ui::ExtTreeNode* row = list->GetChildNode(nullptr, i);
      EXPECT_STREQ("KeywordSearchListNode", row->element_name());
      EXPECT_EQ(30, row->row_height());
      EXPECT_EQ(c.words[i], list->RowText(row, 0));
    }
  }
}

TEST_F(SearchDropBoxTest, AClickOnARowChoosesItAndBelowTheLastRowNothing) {
  std::unique_ptr<KeywordSearchEditBox> box =
      Open<KeywordSearchEditBox>({L"ab one", L"ab two", L"ab three"});
  DropBoxWords chosen;
  box->SetClickKeyWordHandler(
      [&chosen](BaseSearchDropBox*, const std::wstring& keyword, int option) {
        chosen.push_back(keyword);
        EXPECT_EQ(kSearchPlain, option);
      });
  // The bottom margin is no row.
  POINT below = At(box.get(), 40, 3 * 30 + 2);
  PlatformHeadlessClick(below.x, below.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(IsWindowVisible(box->GetHwnd()));

  // The row under the mouse is lit, in the skin's absence in the box's
  // own highlight.
  POINT second = At(box.get(), 40, 30 + 15);
  PlatformHeadlessMouseMove(second.x, second.y);
  velk_ui::PumpMessages();
  EXPECT_EQ(1, box->hot_row());
  EXPECT_EQ(BaseSearchDropBox::kHotRowColor & 0xFFFFFF,
            velk_ui::ScreenPixel(second.x + 250, second.y));
  EXPECT_EQ(BaseSearchDropBox::kRowColor & 0xFFFFFF,
            velk_ui::ScreenPixel(second.x + 250, second.y + 30));

  PlatformHeadlessClick(second.x, second.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_EQ(DropBoxWords{L"ab two"}, chosen);
  EXPECT_EQ(1, box->chosen_row());
  EXPECT_FALSE(IsWindowVisible(box->GetHwnd()));
}

TEST_F(SearchDropBoxTest, TheHoveredHistoryRowsDeleteButtonDeletesItsRow) {
  std::unique_ptr<HistoryEditDropBox> box =
      Open<HistoryEditDropBox>({L"one", L"two", L"three"});
  DropBoxWords chosen;
  box->SetClickKeyWordHandler([&chosen](BaseSearchDropBox*,
                                        const std::wstring& keyword,
                                        int) { chosen.push_back(keyword); });
  std::vector<int> deleted;
  box->SetDeleteHandler([&](BaseSearchDropBox* from, int row) {
    EXPECT_EQ(box.get(), from);
    deleted.push_back(row);
    model_->RemoveAt(row);
  });
  EXPECT_EQ(-1, box->close_row());

  // Over one row, then another and back: the button follows, once in the
  // row's last cell, centred in it.
  for (int row : {2, 0, 1, 1}) {
    POINT point = At(box.get(), 40, row * 30 + 15 + (row == 1 ? 5 : 0));
    PlatformHeadlessMouseMove(point.x, point.y);
    velk_ui::PumpMessages();
    ASSERT_EQ(row, box->close_row());
  }
  velk_ui::ExtTreeNode* row = box->list()->roots()[1];
  EXPECT_EQ(1u, std::count(row->cells(2).begin(), row->cells(2).end(),
                           box->close_button()));
  const POINT corner = At(box.get(), 0, 0);
  POINT button = {0, 0};
  box->close_button()->ClientToScreen(&button);
  EXPECT_EQ(320 - 20 + 5, button.x - corner.x);
  EXPECT_EQ(30 + 10, button.y - corner.y);

  PlatformHeadlessClick(button.x + 3, button.y + 3, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_EQ(std::vector<int>{1}, deleted);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(-1, box->close_row());
  EXPECT_EQ(2 * 30 + 5, box->GetHeight());
  EXPECT_EQ(L"three",
            box->list()->RowText(box->list()->GetChildNode(nullptr, 1), 0));
  EXPECT_TRUE(IsWindowVisible(box->GetHwnd()));
}

// The owner hears of rows the model changes while the box lives, never of
// the list emptied as the box goes: at the program's end that told the
// search box to open the list again.
TEST_F(SearchDropBoxTest, ABoxThatGoesTellsItsOwnerNothing) {
  std::unique_ptr<KeywordSearchEditBox> box =
      Open<KeywordSearchEditBox>({L"one", L"two"});
  int changes = 0;
  box->SetListChangedHandler([&changes] { ++changes; });
  model_->RemoveAt(0);
  EXPECT_EQ(1, changes);
  const velk_ui::TableModelObserver* list = box->list();
  EXPECT_TRUE(model_->HasObserver(list));
  box.reset();
  EXPECT_EQ(1, changes);
  EXPECT_FALSE(model_->HasObserver(list));
}

}  // namespace
