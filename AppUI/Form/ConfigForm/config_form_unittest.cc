// The settings dialog over a settings file of the test's own: the asked
// page first, the others made when picked, OK and Apply writing only the
// changed pages into "qirvo.ini" (read again after a restart), Cancel
// writing nothing; the general page's settings reaching the desktop's
// autostart and default-application files.

#include <ctype.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/config_list_item.h"
#include "AppUI/Form/ConfigForm/download_config_panel.h"
#include "AppUI/Form/ConfigForm/general_config_panel.h"
#include "AppUI/Form/ConfigForm/quality_priority_option.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_changed_observer.h"
#include "gtest/gtest.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

using config_test::Click;

// An empty variable counts as unset, as the XDG base directory rules have it. The fallback needs
// HOME to be set.
std::string XdgConfigHome() {
  const char* config = getenv("XDG_CONFIG_HOME");
  return config && *config ? config : std::string(getenv("HOME")) + "/.config";
}

// The desktop file id the desktop knows this program by.
std::string OwnDesktopId() {
  char path[4096] = {};
  // readlink adds no terminator, so the string is cut by the length it answers. A failure answers
  // -1 and gives an empty name.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string id = std::string(path, length > 0 ? length : 0);
  // For "/opt/Demo/Player" this keeps "Player", and the id becomes "player.desktop". Without a
  // slash, npos + 1 wraps to 0 and the whole text stays.
  id = id.substr(id.find_last_of('/') + 1);
  for (char& c : id)
    c = static_cast<char>(tolower(c));
  return id + ".desktop";
}

// The text has to lie within one line. A file that can't be opened yields no lines and so answers
// false.
bool FileHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// Counts the notices instead of setting a flag, so a test can tell one apply from two.
class CountingObserver : public ConfigChangedObserver {
 public:
  void OnConfigChanged() override { ++count; }
  int count = 0;
};

// The cast is unchecked and relies on the list's nodes being ConfigListItems.
ConfigListItem* Row(ConfigForm* form, int index) {
  return static_cast<ConfigListItem*>(
      form->page_list()->GetChildNode(nullptr, index));
}

// Answers null while the page has not been made: page() looks a page up, whereas GetPage() makes
// it.
GeneralConfigPanel* General(ConfigForm* form) {
  return static_cast<GeneralConfigPanel*>(form->page(ConfigForm::kGeneralPage));
}

DownloadConfigPanel* Download(ConfigForm* form) {
  return static_cast<DownloadConfigPanel*>(
      form->page(ConfigForm::kDownloadPage));
}

TEST(ConfigFormTest, TheAskedPageShowsFirstAndTheOthersAreMadeWhenPicked) {
  config_test::ConfigWorld world;
  ConfigForm form(ConfigForm::kDownloadPage, ConfigServices());
  const int code = world.Run(&form, [&] {
    ASSERT_TRUE(form.page(ConfigForm::kDownloadPage));
    EXPECT_TRUE(form.page(ConfigForm::kDownloadPage)->IsVisible());
    EXPECT_FALSE(form.page(ConfigForm::kGeneralPage));
    for (int index = 0; index < ConfigForm::kPageCount; ++index) {
      // Adds the row's index to a failure message, which would otherwise look the same for each
      // row.
      SCOPED_TRACE(index);
      EXPECT_EQ(ConfigForm::PageName(index),
                Row(&form, index)->name()->GetText());
      EXPECT_EQ(index == ConfigForm::kDownloadPage
                    ? ConfigListItem::kSelectedNameColor
                    : ConfigListItem::kNameColor,
                Row(&form, index)->name()->text_color());
    }
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_download_page.png")
            .empty());
    // The picked row shows its accent bar, and the column's line runs on
    // beside the rows.
    const int row_middle = ConfigForm::kDownloadPage * ConfigForm::kRowHeight +
                           ConfigForm::kRowHeight / 2;
    // The points are in the list's own coordinates: the left edge and right edge of the picked
    // row, then the right edge of the first row. 0x1DB9A0 is kSelectedNameColor without its alpha
    // byte.
    for (const auto& [x, y, color] :
         {std::tuple{1, row_middle, 0x1DB9A0u},
          std::tuple{form.page_list()->GetWidth() - 1, row_middle, 0x2C313Cu},
          std::tuple{form.page_list()->GetWidth() - 1,
                     ConfigForm::kRowHeight / 2, 0x2C313Cu}}) {
      POINT point = {x, y};
      // ScreenPixel is given screen coordinates, so the point is converted first.
      form.page_list()->ClientToScreen(&point);
      EXPECT_EQ(color, velk_ui::ScreenPixel(point.x, point.y)) << x << "," << y;
    }
    Click(Row(&form, ConfigForm::kGeneralPage));
    ASSERT_TRUE(form.page(ConfigForm::kGeneralPage));
    EXPECT_TRUE(form.page(ConfigForm::kGeneralPage)->IsVisible());
    // The page left behind is hidden but still exists, which is why it can be asked here.
    EXPECT_FALSE(form.page(ConfigForm::kDownloadPage)->IsVisible());
    EXPECT_EQ(Row(&form, ConfigForm::kGeneralPage), form.current_row());
    EXPECT_EQ(ConfigListItem::kNameColor,
              Row(&form, ConfigForm::kDownloadPage)->name()->text_color());
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_general_page.png")
            .empty());
    Click(form.cancel_button());
  });
  EXPECT_EQ(2, code);

  // An index without a row: no page until the listener picks one.
  ConfigForm none(ConfigForm::kPageCount, ConfigServices());
  // kPageCount is one past the last row, so the constructor finds nothing to select and makes no
  // page.
  EXPECT_FALSE(none.current_row());
  for (int index = 0; index < ConfigForm::kPageCount; ++index)
    EXPECT_FALSE(none.page(index));
  // Asked for directly, an index outside the table is the general page.
  ConfigPanel* fallback = none.GetPage(-1);
  // GetPage also keeps the page it made, so page() finds the same object afterwards.
  EXPECT_EQ(fallback, none.page(ConfigForm::kGeneralPage));
}

TEST(ConfigFormTest, OkWritesTheChangedPagesAndARestartShowsThem) {
  config_test::ConfigWorld world;
  ConfigForm form(ConfigForm::kGeneralPage, ConfigServices());
  // OK ends the loop with 2, just as Cancel does, so the code can't tell them apart; the values on
  // disk below do.
  EXPECT_EQ(2, world.Run(&form, [&] {
    Click(General(&form)->auto_launch_box());
    Click(General(&form)->default_player_box());
    Click(General(&form)->quit_button());
    Click(Row(&form, ConfigForm::kDownloadPage));
    // The button is picked by its quality level, the same 4 that is read back from the file below.
    Click(Download(&form)->download_quality()->button(4));
    Click(form.ok_button());
  }));
  // The world began without a file, so each click flipped a default: auto launch was off and is
  // now 1, default player was on and is now 0.
  EXPECT_EQ(L"1", world.OnDisk(L"AutoLaunch"));
  EXPECT_EQ(L"0", world.OnDisk(L"AsDefaultPlayer"));
  EXPECT_EQ(L"1", world.OnDisk(L"CloseSelection"));
  EXPECT_EQ(L"4", world.OnDisk(L"DownloadQualityLevel"));
  // The desktop starts the program with the session from now on.
  EXPECT_TRUE(FileHas(XdgConfigHome() + "/autostart/qirvo.desktop", "Exec="));

  world.Restart();
  ConfigForm again(ConfigForm::kGeneralPage, ConfigServices());
  // This form is never run. Its constructor already made the general page, so the controls can be
  // read without a window.
  GeneralConfigPanel* general = General(&again);
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull,
            general->auto_launch_box()->check_state());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear,
            general->default_player_box()->check_state());
  EXPECT_TRUE(general->quit_button()->selected());
  // Filling the controls from the file must not count as a change by the listener.
  EXPECT_FALSE(general->modified());
  EXPECT_TRUE(Download(&again) == nullptr);
  // The download page does not exist until it is asked for, as the line above checks, so it is
  // made here through GetPage.
  auto* download = static_cast<DownloadConfigPanel*>(
      again.GetPage(ConfigForm::kDownloadPage));
  EXPECT_TRUE(download->download_quality()->button(4)->selected());

  // Turned on again, the program is the default player of its file types.
  ConfigForm third(ConfigForm::kGeneralPage, ConfigServices());
  // The form starts from the stored 0, so a single click turns the setting on.
  EXPECT_EQ(2, world.Run(&third, [&] {
    Click(General(&third)->default_player_box());
    Click(third.ok_button());
  }));
  EXPECT_EQ(L"1", world.OnDisk(L"AsDefaultPlayer"));
  EXPECT_TRUE(FileHas(XdgConfigHome() + "/mimeapps.list", OwnDesktopId()));
}

TEST(ConfigFormTest, CancelAndCloseWriteNothing) {
  // FileText is compared with this text byte for byte, line ends included, so even a rewrite that
  // kept the same values in another layout would show.
  const std::string stored = "[QirvoConfig]\r\nAutoLaunch=1\r\n";
  config_test::ConfigWorld world(stored);
  CountingObserver general;
  ConfigApply::GetInstance()->general_observers().AddObserver(&general);
  // Each way out gets a fresh form over the same world, so the second round also shows that the
  // first left nothing behind.
  for (bool close : {false, true}) {
    ConfigForm form(ConfigForm::kGeneralPage, ConfigServices());
    EXPECT_EQ(2, world.Run(&form, [&] {
      Click(General(&form)->auto_launch_box());
      Click(General(&form)->quit_button());
      // Makes sure there was something to lose; otherwise an untouched file would prove nothing.
      EXPECT_TRUE(General(&form)->modified());
      Click(close ? form.close_button() : form.cancel_button());
    }));
    EXPECT_EQ(stored, world.FileText());
    EXPECT_EQ(0, general.count);
  }
  // The observer is a local that is destroyed before the world, so it has to leave the list before
  // the test ends.
  ConfigApply::GetInstance()->general_observers().RemoveObserver(&general);
}

TEST(ConfigFormTest, ApplyWritesAChangedPageOnceAndLeavesTheDialogOpen) {
  config_test::ConfigWorld world;
  CountingObserver general;
  CountingObserver download;
  ConfigApply::GetInstance()->general_observers().AddObserver(&general);
  ConfigApply::GetInstance()->download_observers().AddObserver(&download);
  ConfigForm form(ConfigForm::kGeneralPage, ConfigServices());
  EXPECT_EQ(2, world.Run(&form, [&] {
    // Checked and cleared again: still a change to apply.
    Click(General(&form)->auto_launch_box());
    Click(General(&form)->auto_launch_box());
    Click(form.apply_button());
    // The second Apply must find nothing left to write, which is why general.count ends at 1 and
    // not 2.
    Click(form.apply_button());
    EXPECT_TRUE(IsWindowVisible(form.GetHwnd()));
    // The value is back at its default, yet the key is in the file: an apply writes it out rather
    // than leaving "<missing>".
    EXPECT_EQ(L"0", world.OnDisk(L"AutoLaunch"));
    Click(form.close_button());
  }));
  EXPECT_EQ(1, general.count);
  // The download page was never picked, so applying must not notify its observers.
  EXPECT_EQ(0, download.count);
  ConfigApply::GetInstance()->general_observers().RemoveObserver(&general);
  ConfigApply::GetInstance()->download_observers().RemoveObserver(&download);
}

TEST(ConfigFormTest, AnyStoredCloseSelectionButZeroMeansQuitAndIsWrittenAsOne) {
  config_test::ConfigWorld world("[QirvoConfig]\r\nCloseSelection=5\r\n");
  ConfigForm form(ConfigForm::kGeneralPage, ConfigServices());
  EXPECT_TRUE(General(&form)->quit_button()->selected());
  // No control was touched. Loading alone marks the page, because the stored 5 differs from the 1
  // the page would write, and that lets the next apply replace it.
  EXPECT_TRUE(General(&form)->modified());
  form.ApplyChangedPages();
  EXPECT_EQ(L"1", world.OnDisk(L"CloseSelection"));
}

TEST(ConfigFormTest, TheLauncherOpensOneDialogOverTheMainWindow) {
  config_test::ConfigWorld world;
  OperationServices services;
  // Gives the launcher the window that the new dialog is to be owned by; the owner is compared
  // with it at the end.
  services.main_window = [&world] { return world.main_form()->GetHwnd(); };
  ScopedOperationServices scope(services);
  int second = -1;
  HWND owner = nullptr;
  velk_ui::NestedLoopStepper stepper;
  // The launcher makes the form itself, so the steps have no pointer to it and reach it through
  // the innermost modal window.
  stepper.When([] { return velk_ui::GetInnermostModalWindow() != nullptr; },
               [&] {
                 auto* form = dynamic_cast<ConfigForm*>(
                     velk_ui::WindowContainer::FromHwnd(
                         velk_ui::GetInnermostModalWindow()));
                 ASSERT_TRUE(form);
                 // Read while the dialog is open, since its window is gone once the launcher
                 // returns.
                 owner = GetWindow(form->GetHwnd(), GW_OWNER);
                 EXPECT_TRUE(form->page(ConfigForm::kLyricPage));
                 // A second one is refused while it is open.
                 second = ShowConfigForm(ConfigForm::kGeneralPage);
                 Click(form->cancel_button());
               });
  // Blocks until the step above cancels the dialog, then answers its close code.
  EXPECT_EQ(2, ShowConfigForm(ConfigForm::kLyricPage));
  EXPECT_EQ(dialog_launchers::kAlreadyOpen, second);
  EXPECT_EQ(world.main_form()->GetHwnd(), owner);
}

}  // namespace
