// The settings dialog under a person's hands, on the headless screen and on
// an X display: opened by its launcher over the main window, every page
// shown by a click on its name (each kept as a picture), a box checked with
// the mouse and a hot key pressed on the keyboard stored on OK and shown
// again after a restart; the stored hot key reaches the main window when
// pressed, and one another program holds is refused and shown as such.

#include <chrono>
#include <sstream>
#include <string>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/config_list_item.h"
#include "AppUI/Form/ConfigForm/general_config_panel.h"
#include "AppUI/Form/ConfigForm/hot_key_config_panel.h"
#include "AppUI/Form/ConfigForm/hot_key_panel.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/Config/config_apply.h"
#include "gtest/gtest.h"
#include "platform/hotkey.h"
#include "platform/user.h"
#include "support/display_backend.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

POINT ConfigScreenMiddle(velk_ui::Control* control) {
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  return point;
}

void ConfigScreenClick(Person* person, velk_ui::Control* control) {
  const POINT point = ConfigScreenMiddle(control);
  person->Click(point.x, point.y);
}

// A click on a hot key row's name, outside its box: what a person does to
// end a recording without leaving the page.
void ConfigScreenClickRowName(Person* person, HotKeyPanel* row) {
  POINT point = {4, row->GetHeight() / 2};
  row->ClientToScreen(&point);
  person->Click(point.x, point.y);
}

void ConfigScreenChord(Person* person, UINT key) {
  person->Key(VK_CONTROL, true);
  person->Key(VK_MENU, true);
  person->Key(key, true);
  person->Key(key, false);
  person->Key(VK_MENU, false);
  person->Key(VK_CONTROL, false);
}

ConfigForm* OpenConfigDialog() {
  return dynamic_cast<ConfigForm*>(
      velk_ui::WindowContainer::FromHwnd(velk_ui::GetInnermostModalWindow()));
}

// Waits for the hot key |id| to reach |window|: every other message is
// dispatched meanwhile, the hot keys stay queued for this look (a pump would
// hand them to the window first).
bool ConfigScreenAwaitHotKey(HWND window, int id) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(test_support::kNoHangMs);
  while (std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
      if (static_cast<int>(msg.wParam) == id)
        return true;
    }
    while (PeekMessageW(&msg, nullptr, 0, WM_HOTKEY - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, WM_HOTKEY + 1, 0xFFFFFFFF, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, test_support::kPumpSliceMs,
                              QS_ALLINPUT);
  }
  return false;
}

class ConfigFormScreenTest : public testing::TestWithParam<DisplayBackend> {};

TEST_P(ConfigFormScreenTest, APersonChangesSettingsThatSurviveARestart) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    config_test::ConfigWorld world;
    const HWND main = world.main_form()->GetHwnd();
    ConfigApply::GetInstance()->set_hot_key_window(main);
    OperationServices services;
    services.main_window = [main] { return main; };
    ScopedOperationServices scope(services);
    Person person;

    velk_ui::NestedLoopStepper open;
    velk_ui::NestedLoopStepper capture;
    velk_ui::NestedLoopStepper held;
    velk_ui::NestedLoopStepper recorded;
    velk_ui::NestedLoopStepper finish;
    ConfigForm* form = nullptr;
    // Step 3: Ctrl+Alt+J for the next song, then OK.
    auto record_held = [&] {
      HotKeyPanel* row =
          static_cast<HotKeyConfigPanel*>(form->page(ConfigForm::kHotKeyPage))
              ->row(kConfigHotKeyPlayNext - kFirstHotKey);
      ConfigScreenClick(&person, row->edit()->box());
      held.When([row] { return row->edit()->capturing(); },
                [&, row] {
                  ConfigScreenChord(&person, 'J');
                  EXPECT_TRUE(velk_ui::PumpUntil([row] {
                    return row->edit()->box()->hot_key() == 0x64A;
                  }));
                  ConfigScreenClickRowName(&person, row);
                  finish.When([row] { return !row->edit()->capturing(); },
                              [&] {
                                // Meanwhile another program took Ctrl+Alt+J for
                                // itself.
                                EXPECT_TRUE(person.HoldShortcut('J'));
                                ConfigScreenClick(&person, form->ok_button());
                              });
                });
    };
    open.When(
        [] { return OpenConfigDialog() != nullptr; },
        [&] {
          form = OpenConfigDialog();
          velk_ui::ExtTreeView* list = form->page_list();
          for (int index = ConfigForm::kPageCount - 1; index >= 0; --index) {
            SCOPED_TRACE(index);
            ConfigScreenClick(&person, list->GetChildNode(nullptr, index));
            ASSERT_TRUE(velk_ui::PumpUntil([form, index] {
              return form->page(index) && form->page(index)->IsVisible();
            }));
            EXPECT_FALSE(form_test::FormWorld::Keep(
                             form->GetHwnd(),
                             "config_page_" + std::to_string(index) + suffix)
                             .empty());
          }
          // The general page is showing: start with the desktop session.
          auto* general = static_cast<GeneralConfigPanel*>(
              form->page(ConfigForm::kGeneralPage));
          ConfigScreenClick(&person, general->auto_launch_box());
          ASSERT_TRUE(velk_ui::PumpUntil([general] {
            return general->auto_launch_box()->check_state() ==
                   velk_ui::CheckBoxButton::kFull;
          }));
          // Ctrl+Alt+K for play and pause, pressed on the hot key page.
          ConfigScreenClick(&person, form->page_list()->GetChildNode(
                                         nullptr, ConfigForm::kHotKeyPage));
          auto* keys = static_cast<HotKeyConfigPanel*>(
              form->page(ConfigForm::kHotKeyPage));
          ASSERT_TRUE(velk_ui::PumpUntil([keys] { return keys->IsVisible(); }));
          HotKeyEdit* edit = keys->row(0)->edit();
          ConfigScreenClick(&person, edit->box());
          capture.When([edit] { return edit->capturing(); },
                       [&, edit, keys] {
                         ConfigScreenChord(&person, 'K');
                         EXPECT_TRUE(velk_ui::PumpUntil([edit] {
                           return edit->box()->hot_key() == 0x64B;
                         }));
                         // A click beside the box ends the recording.
                         ConfigScreenClickRowName(&person, keys->row(0));
                         recorded.When([edit] { return !edit->capturing(); },
                                       record_held);
                       });
        });
    EXPECT_EQ(2, ShowConfigForm(ConfigForm::kGeneralPage));
    EXPECT_EQ(L"1", world.OnDisk(L"AutoLaunch"));
    EXPECT_EQ(L"1611", world.OnDisk(L"HotKeyPlayPause"));
    // Refused: the mark of a key the desktop would not give.
    EXPECT_EQ(L"11610", world.OnDisk(L"HotKeyPlayNext"));

    // The key pressed anywhere reaches the main window.
    ConfigScreenChord(&person, 'K');
    EXPECT_TRUE(ConfigScreenAwaitHotKey(
        main, ConfigApply::kHotKeyIdBase + kConfigHotKeyPlayPause));

    world.Restart();
    ConfigForm again(ConfigForm::kHotKeyPage, ConfigServices());
    auto* keys =
        static_cast<HotKeyConfigPanel*>(again.page(ConfigForm::kHotKeyPage));
    EXPECT_EQ(0x64B, keys->row(0)->edit()->box()->hot_key());
    HotKeyPanel* refused = keys->row(kConfigHotKeyPlayNext - kFirstHotKey);
    EXPECT_EQ(0x64A, refused->edit()->box()->hot_key());
    EXPECT_TRUE(refused->fail_tips()->IsVisible());
    EXPECT_EQ(L"热键冲突", refused->fail_tips()->GetText());
    auto* general = static_cast<GeneralConfigPanel*>(
        again.GetPage(ConfigForm::kGeneralPage));
    EXPECT_EQ(velk_ui::CheckBoxButton::kFull,
              general->auto_launch_box()->check_state());
    ConfigApply::GetInstance()->UnregisterAllHotKeys();
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         ConfigFormScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
