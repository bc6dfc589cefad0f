// What the song list panels' tests share: a real song library with a play
// manager over it (its core does nothing), the play state helper, the
// services with recording hooks in place of the main window's operations
// and dialogs, and a skin that places the panels on the test window.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_TEST_UTIL_H_
#define APPUI_LISTPANELBASE_SONG_LIST_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/song_list_services.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "support/player_without_core.h"
#include "support/temp_folder.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

class Menu;
class PlaylistDataAdapter;

namespace list_test {

// The elements of the general and local music panels, filling the test
// window.
std::string GeneralListPanelSkin();
std::string LocalMusicPanelSkin();
// Class nodes with row pictures, so that rows draw.
std::string SongListCommonSkin();

class SongListTest : public velk_ui::WidgetTest {
 protected:
  SongListTest();
  ~SongListTest() override;

  // The skin of |elements| with the rows' class node and picture.
  void LoadPanelSkin(const std::string& elements);
  // Songs with files that exist, titled |titles|.
  std::vector<long> AddSongFiles(const std::vector<std::wstring>& titles);
  // Runs the managers, the adapters' workers and the main loop until done,
  // then pumps the window.
  void Settle(const std::vector<PlaylistDataAdapter*>& adapters);
  // Settles again until |done| holds: work that goes in steps, each started
  // by the end of the last (an import's batches), may take more rounds
  // than one Settle on a busy machine. False once a hang's bound passed.
  bool SettleUntil(const std::vector<PlaylistDataAdapter*>& adapters,
                   const std::function<bool()>& done);
  // A left click (twice for |double_click|) at (x, y) of |control|.
  void Click(velk_ui::Control* control, int x, int y, bool double_click);
  void RightClick(velk_ui::Control* control, int x, int y);
  void Hover(velk_ui::Control* control, int x, int y);
  void Key(UINT key);

  // One line per recorded call.
  std::vector<std::string> Take();

  SongLibrary library_;
  SongCenterLookup lookup_;
  std::unique_ptr<test_support::PlayerWithoutCore> playing_;
  PlayManager* player_;     // The player's.
  PlayStateHelper* state_;  // The player's.
  SongListServices services_;
  std::vector<std::string> calls_;
  // What ask answers.
  int answer_ = 1;
  // The command a shown menu runs; -1 closes it without one.
  int menu_command_ = -1;
  // The song items (ids 0-10) of the last menu shown: command id and
  // enabled flag.
  std::vector<std::pair<int, bool>> menu_items_;
  int next_file_ = 0;
  // The folder the folder chooser answers with, and where the trash is.
  test_support::TempFolder music_;
};

std::string IdsText(const std::vector<long>& ids);

}  // namespace list_test

#endif  // APPUI_LISTPANELBASE_SONG_LIST_TEST_UTIL_H_
