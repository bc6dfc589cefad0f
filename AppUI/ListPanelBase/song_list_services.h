// What the song lists work with: the managers their adapters and rows read,
// the song operations and dialogs of the main window, and the way a menu
// is run. The program's are the defaults; tests hand in their own. A hook
// left empty does nothing (and answers "no"/none). UI thread only.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_SERVICES_H_
#define APPUI_LISTPANELBASE_SONG_LIST_SERVICES_H_

#include <functional>
#include <string>
#include <vector>

#include "AppControl/menu/menu_sources.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"
#include "core/playlist/playlist_item.h"
#include "platform/types.h"

class Menu;
class PlayStateHelper;

namespace velk_ui {
class Control;
class Window;
}  // namespace velk_ui

struct SongListServices {
  static SongListServices Program();

  // Not owned; outlive the lists.
  ListAdapterServices adapters;
  // The current song as the play events left it.
  PlayStateHelper* state = nullptr;

  // Song operations.
  std::function<void(const std::vector<long>& ids,
                     const SongSource& source,
                     bool clear,
                     bool play)>
      add_to_playing_list;
  // False when the list refused the songs (no login for favourites).
  std::function<bool(const std::vector<long>& ids,
                     const SongSource& source,
                     long target_list_id)>
      add_to_playlist;
  // Supported files become songs of the list (and of local music).
  std::function<void(long list_id, const std::vector<std::wstring>& paths)>
      add_files_to_playlist;
  std::function<void(const std::vector<long>& ids)> download;

  // Dialogs: a question with OK and Cancel (1 OK, 2 Cancel); a new list
  // (its id, -1 when cancelled); a song's information; sharing a song; the
  // scan of every drive.
  std::function<int(const std::wstring& question)> ask;
  std::function<long(const std::wstring& proposed_name)> new_list;
  std::function<void(long song_id, long list_id)> song_info;
  std::function<void(long song_id)> share_song;
  std::function<void()> scan_drives;
  // The folder chooser (empty when cancelled) and the files chooser.
  std::function<std::wstring(velk_ui::Window* owner)> choose_folder;
  std::function<std::vector<std::wstring>(velk_ui::Window* owner)> choose_files;
  // Hands every audio file under |folder| to |found|, from the scan's own
  // thread.
  std::function<void(const std::wstring& folder,
                     std::function<void(const std::wstring& path)> found)>
      scan_folder;
  std::function<void(const std::wstring& path)> show_file;
  std::function<void(int event)> stat_count;

  // Menus: what their items read, and how one runs (the menu's handler
  // has run when these return).
  MenuSources menu_sources;
  std::function<void(Menu* menu, velk_ui::Window* owner, POINT screen)>
      show_menu_at;
  std::function<
      void(Menu* menu, velk_ui::Control* below, velk_ui::Window* owner)>
      show_menu_below;
};

#endif  // APPUI_LISTPANELBASE_SONG_LIST_SERVICES_H_
