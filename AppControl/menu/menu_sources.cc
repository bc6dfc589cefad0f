/*
 * Fills a MenuSources with functions that ask the program's singleton managers. Nothing is read
 * while the struct is built: each manager is looked up inside the function, so a menu gets the
 * answer of the moment it asks.
 */
#include "AppControl/menu/menu_sources.h"

#include "core/Config/config_ex.h"
#include "core/Config/config_key.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/iterator.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"

MenuSources MenuSources::Program() {
  MenuSources sources;
  sources.find_playlist = [](long list_id) {
    return PlaylistManager::GetInstance()->GetPlaylist(list_id);
  };
  sources.playlists = [] {
    std::vector<std::shared_ptr<Playlist>> lists;
    // No iterator means no lists: the caller gets an empty vector and can loop over it unchecked.
    std::shared_ptr<Iterator<Playlist>> it =
        PlaylistManager::GetInstance()->GetPlaylistIterator();
    if (!it)
      return lists;
    for (it->First(); !it->IsDone(); it->Next())
      lists.push_back(it->CurrentItem());
    return lists;
  };
  sources.play_state = [] {
    return static_cast<int>(PlayManager::GetInstance()->GetPlayState());
  };
  sources.play_order = [] {
    return static_cast<int>(PlayManager::GetInstance()->GetPlayOrderMode());
  };
  sources.auto_launch = [] {
    return ConfigEx::GetInstance()->GetBool(kConfigAutoLaunch);
  };
  sources.queue_type = [] { return 0; };
  sources.desktop_lyric_visible = [] { return false; };
  sources.desktop_lyric_locked = [] { return false; };
  // A session alone is not a login; it must also hold user info.
  sources.logged_in = [] {
    std::shared_ptr<UserSession> session =
        UserManager::GetInstance()->GetUserSession();
    return session && session->GetUserInfo() != nullptr;
  };
  return sources;
}
