/*
 * Forwards each playlist-service result to the manager, first packing the loose user id and login
 * tick into one UserSessionDef through Def(). Nothing is filtered here: the login travels with the
 * result, so an answer for an earlier login is passed on just like one for the current login. The
 * calls run on whatever thread delivers the result, and no state is kept between them.
 */
#include "core/playlist/net_playlist_event_handler.h"

#include "core/playlist/playlist_manager.h"

namespace {

UserSessionDef Def(int32_t user_id, int32_t login_tick) {
  UserSessionDef def;
  // The step through uint32_t prevents sign extension where long has 64 bits: an id of 3000000000,
  // held in int32_t as -1294967296, becomes 3000000000 again.
  def.user_id = static_cast<long>(static_cast<uint32_t>(user_id));
  def.login_tick = login_tick;
  return def;
}

}  // namespace

void NetPlaylistEventHandler::OnCollectedPlaylistLoaded(
    int32_t user_id,
    int32_t login_tick,
    const Details& details) {
  manager_->OnGetCollectedPlaylist(Def(user_id, login_tick), details, true);
}

// Uses the same manager method as the full load; false marks an addition to the set.
void NetPlaylistEventHandler::OnCollectedPlaylistAdded(int32_t user_id,
                                                       int32_t login_tick,
                                                       const Details& details) {
  manager_->OnGetCollectedPlaylist(Def(user_id, login_tick), details, false);
}

void NetPlaylistEventHandler::OnPlaylistCancelCollected(
    int32_t user_id,
    int32_t login_tick,
    const std::vector<long>& msg_ids) {
  manager_->OnPlaylistCancelCollected(Def(user_id, login_tick), msg_ids);
}

void NetPlaylistEventHandler::OnFavouriteSongListLoaded(
    int32_t user_id,
    int32_t login_tick,
    const std::vector<long>& song_ids) {
  manager_->OnFavouriteSongListLoaded(Def(user_id, login_tick), song_ids);
}

void NetPlaylistEventHandler::OnFavouriteSongListSync(
    int32_t user_id,
    int32_t login_tick,
    const std::vector<long>& song_ids) {
  manager_->OnFavouriteSongListSync(Def(user_id, login_tick), song_ids);
}

void NetPlaylistEventHandler::OnFavouriteSongListAdded(
    int32_t user_id,
    int32_t login_tick,
    const std::vector<long>& music_ids) {
  manager_->OnFavouriteSongListAdded(Def(user_id, login_tick), music_ids);
}

void NetPlaylistEventHandler::OnFavouriteSongListDeleted(
    int32_t user_id,
    int32_t login_tick,
    const std::vector<long>& music_ids) {
  manager_->OnFavouriteSongListDeleted(Def(user_id, login_tick), music_ids);
}
