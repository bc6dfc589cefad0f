// What the context menus read when they are built: playlists, the play
// state and order, settings and who is logged in. The program's sources
// are its managers; tests hand in their own.

#ifndef APPCONTROL_MENU_MENU_SOURCES_H_
#define APPCONTROL_MENU_MENU_SOURCES_H_

#include <functional>
#include <memory>
#include <vector>

class Playlist;

struct MenuSources {
  // The program's managers. Two answers have no owner in the program yet
  // and stand as seams with a fixed answer: the play state helper's queue
  // type (0, the playing list) and the desktop lyric window's state
  // (hidden, unlocked); the windows that own them replace them.
  static MenuSources Program();

  // Null when no list has the id.
  std::function<std::shared_ptr<Playlist>(long list_id)> find_playlist;
  // The playlist manager's lists in its enumeration order.
  std::function<std::vector<std::shared_ptr<Playlist>>()> playlists;
  // PlayManager's PlayState and PlayOrderMode values.
  std::function<int()> play_state;
  std::function<int()> play_order;
  std::function<bool()> auto_launch;
  // 0 for the playing list, other values for a radio channel.
  std::function<int()> queue_type;
  std::function<bool()> desktop_lyric_visible;
  std::function<bool()> desktop_lyric_locked;
  std::function<bool()> logged_in;
};

#endif  // APPCONTROL_MENU_MENU_SOURCES_H_
