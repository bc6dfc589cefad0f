// The timer page: stored times shown, a time picked with the row switched
// on, OK storing it and the applier starting its countdown; a shutdown
// could reach only the recording handler.

#include <vector>

#include "AppControl/combobox/simple_combobox.h"
#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/timer_config_panel.h"
#include "AppUI/Form/ConfigForm/timer_panel.h"
#include "core/Config/config_apply.h"
#include "gtest/gtest.h"
#include "platform/session.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

namespace {

// The exit handler is a plain function pointer and cannot capture, so it reaches the test's vector
// through this pointer, which has to be set before the handler is installed.
std::vector<UINT>* g_exits = nullptr;

BOOL WINAPI RecordExit(UINT flags, DWORD reason) {
  g_exits->push_back(flags);
  return TRUE;
}

TimerConfigPanel* Page(ConfigForm* form) {
  return static_cast<TimerConfigPanel*>(form->page(ConfigForm::kTimerPage));
}

TEST(TimerConfigPanelTest, StoredTimesShowAndUncheckedRowsKeepTheirTime) {
  struct Case {
    const char* ini;
    bool on;
    int hour;
    int minute;
  };
  // With no stored settings the row shows 0:00, because SetValue replaces the 7:00 a new row
  // starts with. The stored 73000 splits into 73000 / 10000 = 7 hours and 3000 / 100 = 30 minutes.
  const Case cases[] = {
      {"", false, 0, 0},
      {"[QirvoConfig]\r\nEnableShutDownSystemTimer=1\r\n"
       "TimeOfShutDownSystem=73000\r\n",
       true, 7, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    config_test::ConfigWorld world(c.ini);
    TimerConfigPanel page{ConfigServices()};
    page.LoadConfig();
    TimerPanel* row = page.shutdown_row();
    EXPECT_EQ(c.hour, row->hour_box()->selected_index());
    EXPECT_EQ(c.minute, row->minute_box()->selected_index());
    EXPECT_EQ(c.on, row->hour_box()->IsEnabled(false));
    EXPECT_EQ(
        c.on ? velk_ui::CheckBoxButton::kFull : velk_ui::CheckBoxButton::kClear,
        row->check_box()->check_state());
    // Neither case stores a pause setting, so this row stays off even when the shutdown row is on.
    EXPECT_FALSE(page.pause_row()->minute_box()->IsEnabled(false));
  }
  config_test::ConfigWorld world(cases[1].ini);
  ConfigForm form(ConfigForm::kTimerPage, ConfigServices());
  EXPECT_EQ(2, world.Run(&form, [&] {
    config_test::Click(Page(&form)->shutdown_row()->check_box());
    // Two clicks bring the box back to clear, so the page counts as modified although this setting
    // ends up as 0 again.
    config_test::Click(Page(&form)->download_box());
    config_test::Click(Page(&form)->download_box());
    EXPECT_TRUE(Page(&form)->modified());
    config_test::Click(form.ok_button());
  }));
  EXPECT_EQ(L"0", world.OnDisk(L"EnableShutDownSystemTimer"));
  // Switching the row off still reports the time held by the disabled boxes, so 7:30 is kept for
  // the next time the row is switched on.
  EXPECT_EQ(L"73000", world.OnDisk(L"TimeOfShutDownSystem"));
  EXPECT_EQ(L"0", world.OnDisk(L"ShutDownAfterDownloadFinish"));
  EXPECT_FALSE(ConfigApply::GetInstance()->shutdown_timer_running());
}

TEST(TimerConfigPanelTest, APickedShutdownTimeIsStoredAndItsCountdownStarts) {
  std::vector<UINT> exits;
  g_exits = &exits;
  PlatformSetExitWindowsHandler(&RecordExit);
  config_test::ConfigWorld world;
  ConfigForm form(ConfigForm::kTimerPage, ConfigServices());
  EXPECT_EQ(2, world.Run(&form, [&] {
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_timer_page.png")
            .empty());
    TimerPanel* row = Page(&form)->shutdown_row();
    config_test::Click(row->check_box());
    EXPECT_TRUE(row->hour_box()->IsEnabled(false));
    // What a pick in the drop lists hands the page.
    row->hour_box()->SetSelectedIndex(23);
    row->minute_box()->SetSelectedIndex(30);
    row->OnTimeSelected();
    config_test::Click(form.ok_button());
  }));
  EXPECT_EQ(L"1", world.OnDisk(L"EnableShutDownSystemTimer"));
  EXPECT_EQ(L"233000", world.OnDisk(L"TimeOfShutDownSystem"));
  EXPECT_TRUE(ConfigApply::GetInstance()->shutdown_timer_running());
  // OK only starts the countdown; no exit request may have been recorded by now.
  EXPECT_TRUE(exits.empty());
  // The handler is removed before the local vector behind g_exits goes away.
  PlatformSetExitWindowsHandler(nullptr);
}

}  // namespace
