// The hot key page: a combination recorded in a box's nested run, stored
// on OK as its decimal value and registered for the main window (a press
// reaches it), a combination someone else holds marked as a conflict and
// shown so at the next opening, the defaults restored.

#include <functional>
#include <string>
#include <vector>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/hot_key_config_panel.h"
#include "AppUI/Form/ConfigForm/hot_key_panel.h"
#include "core/Config/config_apply.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/hotkey.h"
#include "platform/user.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

const wchar_t kHeldByOthers[] = L"热键冲突";

class HotKeyPageTest : public testing::Test {
 protected:
  HotKeyPageTest() {
    ConfigApply::GetInstance()->set_hot_key_window(
        world_.main_form()->GetHwnd());
  }
  ~HotKeyPageTest() override {
    ConfigApply::GetInstance()->UnregisterAllHotKeys();
  }

  static HotKeyConfigPanel* Page(ConfigForm* form) {
    return static_cast<HotKeyConfigPanel*>(form->page(ConfigForm::kHotKeyPage));
  }

  // Clicks |row|'s box, presses |keys| together in the run the click
  // starts, ends it with a click on |outside|, then runs |then|.
  void Record(HotKeyPanel* row,
              std::vector<UINT> keys,
              velk_ui::Control* outside,
              std::function<void()> then) {
    HotKeyEdit* edit = row->edit();
    form_test::ClickOrClose(edit->box());
    capture_.When([edit] { return edit->capturing(); },
                  [this, edit, keys, outside, then] {
                    for (UINT key : keys)
                      PlatformHeadlessKey(key, TRUE);
                    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
                      PlatformHeadlessKey(*key, FALSE);
                    velk_ui::PumpMessages();
                    form_test::ClickOrClose(outside);
                    after_.When([edit] { return !edit->capturing(); }, then);
                  });
  }

  // A WM_HOTKEY with |id| waiting for the main window.
  bool HotKeyArrived(int id) {
    MSG msg;
    while (PeekMessageW(&msg, world_.main_form()->GetHwnd(), WM_HOTKEY,
                        WM_HOTKEY, PM_REMOVE)) {
      if (static_cast<int>(msg.wParam) == id)
        return true;
    }
    return false;
  }

  config_test::ConfigWorld world_;
  velk_ui::NestedLoopStepper capture_;
  velk_ui::NestedLoopStepper after_;
};

TEST_F(HotKeyPageTest, ARecordedKeyIsStoredRegisteredAndFires) {
  ConfigForm form(ConfigForm::kHotKeyPage, ConfigServices());
  HotKeyConfigPanel* page = Page(&form);
  uint16_t shown = 0;
  EXPECT_EQ(2, world_.Run(&form, [&] {
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_hot_key_page.png")
            .empty());
    // Space alone is no key: nothing changes.
    Record(page->row(0), {VK_SPACE}, page->play_caption(), [&] {
      EXPECT_FALSE(page->modified());
      Record(page->row(0), {VK_CONTROL, VK_MENU, 'K'}, page->play_caption(),
             [&] {
               shown = page->row(0)->edit()->box()->hot_key();
               EXPECT_TRUE(page->modified());
               EXPECT_FALSE(page->row(0)->fail_tips()->IsVisible());
               config_test::Click(form.ok_button());
             });
    });
  }));
  EXPECT_EQ(0x64B, shown);
  EXPECT_EQ(L"1611", world_.OnDisk(L"HotKeyPlayPause"));
  EXPECT_TRUE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 'K'));
  EXPECT_TRUE(
      HotKeyArrived(ConfigApply::kHotKeyIdBase + kConfigHotKeyPlayPause));
  // The other keys were registered again with their defaults.
  EXPECT_TRUE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_TRUE(
      HotKeyArrived(ConfigApply::kHotKeyIdBase + kConfigHotKeyWindowMode));
}

TEST_F(HotKeyPageTest, AKeyHeldElsewhereIsMarkedAndShownAsAConflict) {
  ConfigForm form(ConfigForm::kHotKeyPage, ConfigServices());
  HotKeyConfigPanel* page = Page(&form);
  EXPECT_EQ(2, world_.Run(&form, [&] {
    Record(page->row(1), {VK_CONTROL, VK_MENU, 'K'}, page->play_caption(), [&] {
      // Meanwhile another holder took Ctrl+Alt+K (held before, the
      // press would have been its hot key, never the box's).
      ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, 'K'));
      config_test::Click(form.ok_button());
    });
  }));
  EXPECT_EQ(L"11611", world_.OnDisk(L"HotKeyPlayPrev"));
  EXPECT_TRUE(UnregisterHotKey(nullptr, 1));

  ConfigForm again(ConfigForm::kHotKeyPage, ConfigServices());
  HotKeyPanel* row = Page(&again)->row(1);
  EXPECT_EQ(0x64B, row->edit()->box()->hot_key());
  EXPECT_EQ(HotKeyConfigPanel::kConflictColor,
            row->edit()->box()->text_color());
  EXPECT_TRUE(row->fail_tips()->IsVisible());
  EXPECT_EQ(kHeldByOthers, row->fail_tips()->GetText());
  EXPECT_FALSE(Page(&again)->row(0)->fail_tips()->IsVisible());
  EXPECT_EQ(2, world_.Run(&again, [&] {
    EXPECT_FALSE(form_test::FormWorld::Keep(again.GetHwnd(),
                                            "config_hot_key_conflict.png")
                     .empty());
    // The defaults again, registered anew.
    config_test::Click(Page(&again)->reset_button());
    config_test::Click(again.ok_button());
  }));
  const wchar_t* const defaults[][2] = {{L"HotKeyPlayPause", L"1616"},
                                        {L"HotKeyPlayPrev", L"3621"},
                                        {L"HotKeyPlayNext", L"3623"},
                                        {L"HotKeyUpVolume", L"3622"},
                                        {L"HotKeyDownVolume", L"3624"},
                                        {L"HotKeyWIndowMode", L"1613"},
                                        {L"HotKeyDesktopLyricVisible", L"1604"},
                                        {L"HotKeyDesktopLyricLock", L"1605"}};
  for (const auto& entry : defaults)
    EXPECT_EQ(entry[1], world_.OnDisk(entry[0])) << entry[0];
  EXPECT_TRUE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, VK_LEFT));
  EXPECT_TRUE(
      HotKeyArrived(ConfigApply::kHotKeyIdBase + kConfigHotKeyPlayPrev));
}

}  // namespace
