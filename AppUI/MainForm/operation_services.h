// What the song operations and the dialog launchers reach: the managers
// and the main window's hooks. The program's set is made from the
// singletons on first use; a test puts a set of its own in place for its
// scope. UI thread only.

#ifndef APPUI_MAINFORM_OPERATION_SERVICES_H_
#define APPUI_MAINFORM_OPERATION_SERVICES_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

class DownloadManager;
class PlayManager;
class PlaylistManager;
class PlayinglistDataAdapter;
class RadioManager;
class SongItemCenter;
class SongUrlCenter;
class UserManager;

struct OperationServices {
  // Not owned; outlive every operation. A null manager is not asked.
  PlayManager* player = nullptr;
  PlaylistManager* lists = nullptr;
  SongItemCenter* songs = nullptr;
  SongUrlCenter* urls = nullptr;
  DownloadManager* downloads = nullptr;
  RadioManager* radio = nullptr;
  // Whose login events a login waits for.
  UserManager* users = nullptr;
  std::function<bool()> logged_in;
  // The play queue's type as the interface saw it last (0 a list, 1 a
  // radio channel).
  std::function<int()> queue_type;
  // The song the interface holds as current, -1 for none.
  std::function<long()> current_song;
  // Marks the playing song as skipped by the listener.
  std::function<void()> mark_skipped;
  // The playing list's adapter, the play manager's list queue.
  std::function<std::shared_ptr<PlayinglistDataAdapter>()> playing_list;
  // Whether a path names a music file the program plays (by extension).
  std::function<bool(const std::wstring& path)> is_music_file;
  // The modal parent of dialogs; null when there is no main window.
  std::function<HWND()> main_window;
  std::function<void()> bring_main_to_front;
  // Asks the listener with the skinned message box; 1 is OK.
  std::function<
      int(const std::wstring& caption, int type, const std::wstring& text)>
      message_box;
  // Hands an http or https address to the desktop's browser; the program's
  // own refuses anything else.
  std::function<void(const std::wstring& url)> open_url;
  // The login dialog (the launcher by default); 1 after a login.
  std::function<int(int mode)> show_login;

  static OperationServices Program();
};

// The set the operations use now: the innermost scoped set, else the
// program's.
OperationServices CurrentOperationServices();

// Puts |services| in place until the scope ends; scopes nest.
class ScopedOperationServices {
 public:
  explicit ScopedOperationServices(OperationServices services);
  ~ScopedOperationServices();
  ScopedOperationServices(const ScopedOperationServices&) = delete;
  ScopedOperationServices& operator=(const ScopedOperationServices&) = delete;

 private:
  OperationServices services_;
  const OperationServices* previous_;
};

#endif  // APPUI_MAINFORM_OPERATION_SERVICES_H_
