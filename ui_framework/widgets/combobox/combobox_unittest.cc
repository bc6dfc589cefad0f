// The combo box on the headless screen: the drop list opened by the button
// and by keys, rows chosen by the mouse and by Return, the reopening guard,
// a list cut by a maximum height, completion from the items, and the
// filtered model under the list.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/clipboard_keys.h"
#include "support/message_window.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/combobox/dropbox_wnd.h"
#include "ui_framework/widgets/combobox/model_with_filter.h"
#include "ui_framework/widgets/combobox/simple_dropbox.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

class Items : public TableModel {
 public:
  explicit Items(std::vector<std::wstring> items) : items_(std::move(items)) {}
  int RowCount() override { return static_cast<int>(items_.size()); }
  std::wstring GetText(int row, int) override {
    return row >= 0 && row < RowCount() ? items_[row] : std::wstring();
  }
  void RemoveObserver(TableModelObserver* observer) override {
    TableModel::RemoveObserver(observer);
    // An opening list detaches the combo box first.
    if (on_detach) {
      std::function<void()> detached = std::move(on_detach);
      on_detach = nullptr;
      detached();
    }
  }
  void Add(const std::wstring& item) {
    items_.push_back(item);
    NotifyItemsAdded(RowCount() - 1, 1);
  }
  std::function<void()> on_detach;
  std::vector<std::wstring> items_;
};

// Steps run while a drop list's loop runs: each posted to a message window
// and run when the loop dispatches it.
std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

LRESULT CALLBACK StepProc(HWND hwnd,
                          UINT message,
                          WPARAM wparam,
                          LPARAM lparam) {
  if (message == WM_APP && !Steps().empty()) {
    std::function<void()> step = Steps().front();
    Steps().pop_front();
    step();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class ComboboxTest : public WidgetTest {
 protected:
  ComboboxTest() : stepper_(test_support::MakeMessageWindow(&StepProc)) {
    WidgetSkin skin;
    skin.common =
        "<ComboboxEditButton NormalBack=\"arrow.png\"/>"
        "<ComboboxEdit FramePic=\"frame.png\"/>";
    // The list's window is layered: its background takes the clicks.
    skin.elements =
        "<Combo Name=\"Combo\" Position=\"20,20,220,48\""
        " DropboxWndBackground=\"frame.png\""
        " DropboxWndCenterRect=\"2,2,6,6\"/>";
    skin.pictures["arrow.png"] = MakePng(16, 16, 0xFF808080);
    skin.pictures["frame.png"] = MakePng(8, 8, 0xFF404040);
    LoadSkin(skin);
  }
  ~ComboboxTest() override {
    // The window goes before the items it observes.
    window_.reset();
    Steps().clear();
    DestroyWindow(stepper_);
  }

  Combobox* ShowCombobox(std::vector<std::wstring> texts) {
    items_.items_ = std::move(texts);
    auto* combobox = new Combobox();
    combobox->set_element_name("Combo");
    combobox->SetModel(&items_);
    combobox->set_selection_function([this](Combobox*, int row) {
      chosen_.push_back(row);
      chosen_at_ = GetTickCount();
    });
    ShowWindowWith({combobox});
    return combobox;
  }

  // |step| runs inside the loop of the next drop list that opens.
  void WhenOpen(std::function<void()> step) {
    items_.on_detach = [this, step] {
      // The list's window is painted first: a layered window takes clicks
      // where it has drawn.
      Steps().push_back([step] {
        PumpMessages();
        step();
      });
      PostMessageW(stepper_, WM_APP, 0, 0);
    };
  }

  // Opens the list straight away; a list that does open is closed again at
  // once. Answers whether it opened.
  bool TryOpen(Combobox* combobox) {
    bool opened = false;
    Steps().push_back([combobox, &opened] {
      opened = combobox->drop_window() != nullptr;
      if (opened)
        PostMessageW(combobox->drop_window()->GetHwnd(), WM_CLOSE, 0, 0);
    });
    PostMessageW(stepper_, WM_APP, 0, 0);
    combobox->ShowDropDown();
    PumpMessages();
    return opened;
  }

  void ClickButton(Combobox* combobox) {
    ComboboxEditButton* button = combobox->edit()->button();
    POINT point = ScreenPoint(button, 8, 8);
    PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
    PumpMessages();
  }

  HWND stepper_;
  Items items_{{}};
  std::vector<int> chosen_;
  DWORD chosen_at_ = 0;  // the clock when a row was last chosen
};

TEST_F(ComboboxTest, ARowClickedInTheDropListIsChosen) {
  Combobox* combobox = ShowCombobox({L"Alpha", L"Beta", L"Gamma"});
  EXPECT_TRUE(combobox->edit()->button()->IsEnabled(false));
  bool checked = false;
  WhenOpen([&] {
    ASSERT_TRUE(combobox->drop_window());
    checked =
        combobox->edit()->button()->check_state() == CheckBoxButton::kFull;
    // The list sits under the box, as wide plus 4, its rows plus 6 high.
    POINT below = ScreenPoint(combobox, 0, combobox->GetHeight());
    RECT bounds = {};
    GetWindowRect(combobox->drop_window()->GetHwnd(), &bounds);
    EXPECT_EQ(below.x, bounds.left);
    EXPECT_EQ(below.y, bounds.top);
    EXPECT_EQ(combobox->GetWidth() + 4, bounds.right - bounds.left);
    EXPECT_EQ(3 * 20 + 3 + 6, bounds.bottom - bounds.top);
    // A click on the second row.
    SimpleDropbox* list = combobox->drop_window()->list();
    POINT row = ScreenPoint(list, 20, 3 + 20 + 10);
    PlatformHeadlessClick(row.x, row.y, VK_LBUTTON);
  });
  ClickButton(combobox);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(combobox->drop_window());
  EXPECT_EQ(L"Beta", combobox->GetText());
  EXPECT_EQ(1, combobox->selected_index());
  EXPECT_EQ(std::vector<int>{1}, chosen_);
  EXPECT_EQ(CheckBoxButton::kClear, combobox->edit()->button()->check_state());
  EXPECT_EQ(&items_, combobox->model());
  EXPECT_TRUE(items_.HasObserver(combobox));

  // Right after the list closed it does not open again (the click on the
  // button that closed it); once 400 ms have passed it does. The clock runs
  // on, so a run held up for 400 ms between the choice (just before the
  // close) and the second try cannot tell and checks only the reopening.
  const bool reopened_at_once = TryOpen(combobox);
  if (GetTickCount() - chosen_at_ < 400) {
    EXPECT_FALSE(reopened_at_once);
  }
  AdvanceClock(400);
  EXPECT_TRUE(TryOpen(combobox));
  EXPECT_EQ(L"Beta", combobox->GetText());
}

// Down opens the list, moves the highlight, Return chooses it.
TEST_F(ComboboxTest, KeysOpenTheListAndChooseARow) {
  Combobox* combobox = ShowCombobox({L"one", L"two", L"three"});
  combobox->edit()->SetFocus(true);
  WhenOpen([&] {
    EXPECT_EQ(-1, combobox->drop_window()->list()->current_row());
    test_support::PressChord({VK_DOWN});
    test_support::PressChord({VK_DOWN});
    test_support::PressChord({VK_RETURN});
  });
  test_support::PressChord({VK_DOWN});
  PumpMessages();
  EXPECT_FALSE(combobox->drop_window());
  EXPECT_EQ(L"two", combobox->GetText());
  EXPECT_EQ(1, combobox->selected_index());
}

TEST_F(ComboboxTest, AnEmptyModelNeverOpensTheList) {
  Combobox* combobox = ShowCombobox({});
  EXPECT_FALSE(combobox->edit()->button()->IsEnabled(false));
  combobox->ShowDropDown();
  EXPECT_FALSE(combobox->drop_window());
  items_.Add(L"now one");
  EXPECT_TRUE(combobox->edit()->button()->IsEnabled(false));
}

// Ten rows under a maximum height of 100: the list is 100 high with a scroll
// bar, and a wheel notch scrolls three rows.
TEST_F(ComboboxTest, AListCutByItsMaximumHeightScrolls) {
  Combobox* combobox = ShowCombobox(
      {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
  combobox->set_max_list_size(SIZE{200, 100});
  int offset = -1;
  WhenOpen([&] {
    SimpleDropbox* list = combobox->drop_window()->list();
    EXPECT_EQ(100, list->GetPreferredSize().cy);
    EXPECT_EQ(106, combobox->drop_window()->GetHeight());
    ASSERT_TRUE(list->scroll_bar());
    list->OnMouseWheel(
        MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0));
    offset = list->offset();
    PostMessageW(combobox->drop_window()->GetHwnd(), WM_CLOSE, 0, 0);
  });
  ClickButton(combobox);
  EXPECT_EQ(60, offset);
  // Closed without a choice: nothing changes.
  EXPECT_EQ(L"", combobox->GetText());
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(ComboboxTest, TypedTextIsCompletedFromTheItems) {
  Combobox* combobox = ShowCombobox({L"abcd", L"abc", L"b"});
  combobox->set_auto_complete(true);
  std::vector<std::wstring> told;
  combobox->set_text_function(
      [&told](Combobox* box) { told.push_back(box->GetText()); });
  POINT point = ScreenPoint(combobox, 10, 10);
  PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
  EXPECT_TRUE(PlatformHeadlessType(L"ab"));
  PumpMessages();
  EXPECT_EQ(L"abc", combobox->GetText());
  CHARRANGE selection = {};
  LRESULT ignored = 0;
  combobox->edit()->text_services()->TxSendMessage(
      EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection), &ignored);
  EXPECT_EQ(2, selection.cpMin);
  EXPECT_EQ(3, selection.cpMax);
  // Deleting back is not completed again.
  test_support::PressChord({VK_BACK});
  test_support::PressChord({VK_BACK});
  PumpMessages();
  EXPECT_EQ(L"a", combobox->GetText());
  EXPECT_EQ((std::vector<std::wstring>{L"abc", L"abc", L"ab", L"a"}), told);
}

TEST_F(ComboboxTest, SelectedIndexSetsTheText) {
  Combobox* combobox = ShowCombobox({L"first", L"second"});
  combobox->SetSelectedIndex(1);
  EXPECT_EQ(L"second", combobox->GetText());
  combobox->SetSelectedIndex(5);
  EXPECT_EQ(L"second", combobox->GetText());
  EXPECT_EQ(5, combobox->selected_index());
  combobox->SetSelectedIndex(-1);
  EXPECT_EQ(L"", combobox->GetText());
}

TEST(ModelWithFilterTest, ShowsItemsStartingWithTheFilterAndPassesNotices) {
  Items items({L"rock", L"pop", L"rap", L"Rap"});
  ModelWithFilter filter(&items);
  EXPECT_EQ(4, filter.RowCount());
  filter.set_filter(L"r");
  filter.Refilter();
  ASSERT_EQ(2, filter.RowCount());
  EXPECT_EQ(L"rap", filter.GetText(1, 0));
  EXPECT_EQ(2, filter.SourceIndex(1));
  EXPECT_EQ(L"", filter.GetText(2, 0));

  struct Counter : TableModelObserver {
    void OnModelChanged() override { ++changed; }
    void OnItemsChanged(int, int) override {}
    void OnItemsAdded(int start, int count) override {
      added.push_back(start);
      added.push_back(count);
    }
    void OnItemsRemoved(int, int) override {}
    int changed = 0;
    std::vector<int> added;
  } counter;
  filter.AddObserver(&counter);
  EXPECT_TRUE(items.HasObserver(&filter));
  items.Add(L"reggae");
  EXPECT_EQ(3, filter.RowCount());
  EXPECT_EQ((std::vector<int>{4, 1}), counter.added);
  filter.RemoveObserver(&counter);
}

}  // namespace
}  // namespace velk_ui
