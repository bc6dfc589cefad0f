// The launchers over a real playlist manager and the program's skin: a
// list named in the new-list dialog is made, a renamed one renamed, a
// dialog left without a name changes nothing; the upgrade answer asks or
// stays silent as the check was made; dialogs whose managers the
// operations lack open nothing.

#include "AppUI/MainForm/dialog_launchers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ContentPanel/download_control_panel.h"
#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/desktop_lyric_tool_win.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/MainForm/operation_services.h"
#include "AppUI/TopPanel/top_panel.h"
#include "common/system_info.h"
#include "core/playlist/playlist_manager.h"
#include "core/upgrade/upgrade_check_request.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/user.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// One message box the code under test asked for. It is only noted, never shown, so a test can read
// what the user would have been asked.
struct Asked {
  std::wstring caption;
  int type;
  std::wstring text;
};

class DialogLaunchersTest : public testing::Test {
 protected:
  // Sets just the services the launchers need here: lists, window, message box, page opening and
  // current song. The rest keep what a fresh OperationServices holds, which the last test relies
  // on for dialogs that must not open. The lambdas hold |this|, so |scope_| is declared after
  // |library_| and |world_| and is destroyed before them.
  DialogLaunchersTest() {
    OperationServices services;
    services.lists = library_.lists();
    services.main_window = [this] { return world_.main_form()->GetHwnd(); };
    services.message_box = [this](const std::wstring& caption, int type,
                                  const std::wstring& text) {
      asked_.push_back({caption, type, text});
      return answer_;
    };
    services.open_url = [this](const std::wstring& url) { opened_ = url; };
    services.current_song = [] { return -1L; };
    scope_ = std::make_unique<ScopedOperationServices>(services);
  }

  // Inside the dialog's loop, once it shows: types |name| and confirms, or
  // closes it when |name| is null.
  void OnDialog(const wchar_t* name) {
    // Must be called before the launcher, which does not return until its dialog is closed. The
    // stepper is a member because it has to outlive this call and act while the launcher is still
    // running.
    stepper_ = std::make_unique<velk_ui::NestedLoopStepper>();
    stepper_->When(
        [] {
          HWND dialog = velk_ui::GetInnermostModalWindow();
          return dialog && IsWindowVisible(dialog);
        },
        [name] {
          // What is still queued from the dialog's showing is taken before a window is looked up
          // and typed into.
          velk_ui::PumpMessages();
          HWND dialog = velk_ui::GetInnermostModalWindow();
          if (!name) {
            // Posted rather than sent, so this step returns to the dialog's loop before the close
            // is handled there.
            PostMessageW(dialog, WM_CLOSE, 2, 0);
            return;
          }
          // The name box has the keyboard, its text selected.
          EXPECT_TRUE(PlatformHeadlessType(name));
          PlatformHeadlessKey(VK_RETURN, TRUE);
          PlatformHeadlessKey(VK_RETURN, FALSE);
          velk_ui::PumpMessages();
        });
  }
  std::vector<std::wstring> ListNames() {
    std::vector<std::wstring> names;
    std::shared_ptr<Iterator<Playlist>> lists =
        library_.lists()->GetPlaylistIterator();
    // First comes before the first IsDone: the iterator is positioned by it, not by being made.
    for (lists->First(); !lists->IsDone(); lists->Next())
      names.push_back(lists->CurrentItem()->GetName());
    return names;
  }
  bool HasList(const std::wstring& name) {
    for (const std::wstring& list : ListNames()) {
      if (list == name)
        return true;
    }
    return false;
  }

  list_test::SongLibrary library_;
  form_test::FormWorld world_;
  std::unique_ptr<ScopedOperationServices> scope_;
  std::unique_ptr<velk_ui::NestedLoopStepper> stepper_;
  std::vector<Asked> asked_;
  int answer_ = 1;
  std::wstring opened_;
};

TEST_F(DialogLaunchersTest, TheNewListDialogMakesAndRenamesLists) {
  // Counted rather than assumed, since the library may bring lists of its own; only the difference
  // matters.
  const size_t before = ListNames().size();
  OnDialog(nullptr);
  EXPECT_EQ(-1, ShowNewListForm(L""));
  EXPECT_EQ(before, ListNames().size());

  OnDialog(L"Night drive");
  const long id = ShowNewListForm(L"");
  // An id of 0 or more is a list that was made; -1 is the answer of a dialog closed without a
  // name, as above.
  ASSERT_GE(id, 0);
  PlaylistPtr list = library_.lists()->GetPlaylist(id);
  ASSERT_TRUE(list);
  EXPECT_EQ(L"Night drive", list->GetName());

  OnDialog(L"Dawn");
  ShowRenameListForm(list);
  // The new name is read back through the manager by id, so its pending work is finished first.
  library_.lists()->WaitForIdle();
  EXPECT_EQ(L"Dawn", library_.lists()->GetPlaylist(id)->GetName());
  OnDialog(nullptr);
  ShowRenameListForm(list);
  EXPECT_EQ(L"Dawn", library_.lists()->GetPlaylist(id)->GetName());
  // The list was renamed in place: had a second list been made instead, the old name would still
  // be found.
  EXPECT_FALSE(HasList(L"Night drive"));
}

TEST_F(DialogLaunchersTest, AnUpgradeAnswerAsksOnlyWhenNewerOrAskedFor) {
  // The cases are built around the program's own number, so they hold for whichever version is
  // being built.
  const int current = GetAppVersionNumber();
  struct Case {
    const char* name;
    int version;
    bool manual;
    int answer;
    const wchar_t* asked;  // Null: nothing shown.
    bool opens;
  };
  const Case cases[] = {
      {"newer, confirmed", current + 1, false, 1, L"升级提示", true},
      {"newer, cancelled", current + 1, true, 2, L"升级提示", false},
      {"current, by itself", current, false, 1, nullptr, false},
      {"current, asked for", current, true, 1, L"检查更新", false},
      {"older, asked for", current - 1, true, 1, L"检查更新", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by all rows, so what the row before recorded is dropped first.
    asked_.clear();
    opened_.clear();
    answer_ = c.answer;
    auto info = std::make_shared<LastestVersionInfo>();
    info->versionNumber = c.version;
    info->fileUrl = L"http://127.0.0.1/setup.exe";
    ShowUpgradeResult(c.manual, info);
    // An ASSERT, because the caption is read from |asked_[0]| next. A current version found by an
    // automatic check must leave the record empty.
    ASSERT_EQ(c.asked ? 1u : 0u, asked_.size());
    if (c.asked) {
      EXPECT_EQ(c.asked, asked_[0].caption);
    }
    EXPECT_EQ(c.opens ? info->fileUrl : L"", opened_);
  }
}

// Each way into the settings opens the dialog on its own page (the only
// page the dialog has made), and a second way in while it is open does
// nothing.
TEST_F(DialogLaunchersTest, EachWayIntoTheSettingsOpensItsPage) {
  struct Case {
    const char* name;
    std::function<void()> open;
    int page;
  };
  // The hooks are taken from each panel's own Program() services, so the wiring the program runs
  // with is what gets tested, not a copy of it.
  const Case cases[] = {
      {"top bar's option", TopPanel::Services::Program().show_config,
       ConfigForm::kGeneralPage},
      {"download settings button",
       DownloadControlPanel::Services::Program().open_settings,
       ConfigForm::kDownloadPage},
      {"desktop lyric tool bar's option",
       DesktopLyricActions::Program(nullptr, nullptr).open_lyric_settings,
       ConfigForm::kLyricPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.open);
    std::vector<int> made;
    // -1 is neither kNotOpened (0) nor kAlreadyOpen (2), so a step that never ran cannot pass for
    // an answer.
    int again = -1;
    stepper_ = std::make_unique<velk_ui::NestedLoopStepper>();
    stepper_->When(
        [] {
          HWND dialog = velk_ui::GetInnermostModalWindow();
          return dialog && IsWindowVisible(dialog);
        },
        [&made, &again] {
          HWND dialog = velk_ui::GetInnermostModalWindow();
          // Null when the innermost dialog is some other window; |made| then stays empty and the
          // comparison with the case's page fails.
          auto* form = dynamic_cast<ConfigForm*>(
              velk_ui::WindowContainer::FromHwnd(dialog));
          if (form) {
            for (int page = 0; page < ConfigForm::kPageCount; ++page) {
              if (form->page(page))
                made.push_back(page);
            }
          }
          // Asked from inside the first dialog's loop, for a page none of the cases uses. It has
          // to answer at once; the pages were gathered before it, so it cannot add to them.
          again = ShowConfigForm(ConfigForm::kTimerPage);
          PostMessageW(dialog, WM_CLOSE, 2, 0);
        });
    // Returns only after the posted close has ended the dialog, so |made| and |again| are filled
    // by the time they are compared.
    c.open();
    EXPECT_EQ(std::vector<int>{c.page}, made);
    EXPECT_EQ(dialog_launchers::kAlreadyOpen, again);
    EXPECT_EQ(nullptr, velk_ui::GetInnermostModalWindow());
  }
}

TEST_F(DialogLaunchersTest, DialogsWithoutTheirManagersOpenNothing) {
  EXPECT_EQ(dialog_launchers::kNotOpened, ShowUserLoginForm(0));
  EXPECT_EQ(dialog_launchers::kNotOpened, ShowSongInfoForm(1));
  // The lyric search needs a current song.
  EXPECT_EQ(dialog_launchers::kAlreadyOpen, ShowSearchLyricForm());
  // This launcher returns nothing, so the check that no modal window is left speaks for it.
  ShowScanDriverForm();
  EXPECT_EQ(nullptr, velk_ui::GetInnermostModalWindow());
}

}  // namespace
