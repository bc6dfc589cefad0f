// The hot-key box under a person's keys on the headless screen: the chords
// it keeps and shows, the keys it refuses alone, and its change reports.

#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/clipboard_keys.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

const uint32_t kHotKeyBack = 0x303030;
const uint32_t kFocus = 0x3050A0;

class HotKeyTest : public WidgetTest {
 protected:
  HotKeyTest() {
    WidgetSkin skin;
    skin.common =
        "<HotKey HoyKeyBackground=\"back.png\" HoyKeyFocus=\"focus.png\"/>";
    skin.elements =
        "<Keys Name=\"Keys\" Position=\"20,20,220,44\"/>"
        "<Other Name=\"Other\" Position=\"20,60,220,84\"/>";
    skin.pictures["back.png"] = MakePng(8, 8, 0xFF000000 | kHotKeyBack);
    skin.pictures["focus.png"] = MakePng(8, 8, 0xFF000000 | kFocus);
    LoadSkin(skin);
    box_ = new HotKey();
    box_->set_element_name("Keys");
    box_->set_change_function([this](HotKey*) { ++changes_; });
    auto* other = new HotKey();
    other->set_element_name("Other");
    ShowWindowWith({box_, other});
  }

  void Focus() {
    POINT point = ScreenPoint(box_, 10, 10);
    PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
    PumpMessages();
    ASSERT_TRUE(box_->HasFocus());
  }

  HotKey* box_ = nullptr;
  int changes_ = 0;
};

// Each chord pressed into a fresh box: the value and the text it shows.
TEST_F(HotKeyTest, ChordsBecomeValuesAndKeyNames) {
  const struct {
    const char* name;
    std::vector<UINT> keys;
    uint16_t value;
    const wchar_t* text;
  } cases[] = {
      {"Ctrl+Alt+P", {VK_CONTROL, VK_MENU, 'P'}, 0x650, L"Ctrl + Alt + P"},
      {"Shift+A", {VK_SHIFT, 'A'}, 0x141, L"Shift + A"},
      // A system key: handled by the box, not the window's menu.
      {"Alt+P", {VK_MENU, 'P'}, 0x450, L"Alt + P"},
      {"Ctrl+Shift+Alt+1",
       {VK_CONTROL, VK_SHIFT, VK_MENU, '1'},
       0x731,
       L"Ctrl + Shift + Alt + 1"},
      {"an arrow of the arrow block", {VK_UP}, 0x826, L"Up"},
      {"Delete refused, Control kept",
       {VK_CONTROL, VK_DELETE},
       0x200,
       L"Ctrl + "},
      {"Backspace alone", {VK_BACK}, 0, L""},
      // The editing block's Delete is an extended key: refused, it leaves
      // no extended flag behind.
      {"Delete alone", {VK_DELETE}, 0, L""},
      {"Space alone", {VK_SPACE}, 0, L""},
      {"Return alone", {VK_RETURN}, 0, L""},
      {"Escape alone", {VK_ESCAPE}, 0, L""},
  };
  Focus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box_->SetHotKey(0);
    for (UINT key : c.keys)
      EXPECT_TRUE(PlatformHeadlessKey(key, TRUE));
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key)
      EXPECT_TRUE(PlatformHeadlessKey(*key, FALSE));
    PumpMessages();
    EXPECT_EQ(c.value, box_->hot_key());
    EXPECT_EQ(c.text, box_->text());
  }
  // Escape stays in the box: the window is still there to show it.
  EXPECT_TRUE(IsWindowVisible(window_->GetHwnd()));
}

TEST_F(HotKeyTest, OnlyChangesAreReported) {
  box_->SetHotKey(0x650);
  box_->SetHotKey(0x650);
  EXPECT_EQ(1, changes_);
  EXPECT_EQ(L"Ctrl + Alt + P", box_->text());
  box_->SetHotKey(0);
  EXPECT_EQ(2, changes_);
  EXPECT_EQ(L"", box_->text());
}

// The focus picture over the background while the box has the focus.
TEST_F(HotKeyTest, TheFocusPictureShowsWhileFocused) {
  EXPECT_EQ(kHotKeyBack, PixelOf(box_, 100, 2));
  Focus();
  EXPECT_EQ(kFocus, PixelOf(box_, 100, 2));
}

}  // namespace
}  // namespace velk_ui
