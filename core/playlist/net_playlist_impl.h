// The program's playlist-service client. Sends the seven requests for the
// login it holds and hands every successful result to its observer; a
// failed request (transport, unreadable answer, code other than 1) leaves
// no trace but the end of the collected-list fetch.
//
// The fetch after a login runs as a chain, "collect/get_msg_ids" then one
// "share/user_timeline" for all ids; a collect or un-collect waits until
// it has finished, so that the local copies are complete before they
// change. The wait is bounded, and there is none for the anonymous login,
// which starts no fetch.
//
// Threads: operations on the playlist manager's thread; completions and
// observer calls on the transfers' worker threads.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_IMPL_H_
#define CORE_PLAYLIST_NET_PLAYLIST_IMPL_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "core/playlist/net_playlist.h"
#include "core/playlist/net_playlist_event_observer.h"
#include "core/playlist/online_song_resolver.h"
#include "network/http_callback.h"

class NetPlaylistImpl : public NetPlaylist {
 public:
  // |observer| must outlive the client; no call reaches it once the
  // client's destructor has returned.
  NetPlaylistImpl(NetPlaylistEventObserver* observer,
                  std::shared_ptr<OnlineSongResolver> resolver);
  ~NetPlaylistImpl() override;
  NetPlaylistImpl(const NetPlaylistImpl&) = delete;
  NetPlaylistImpl& operator=(const NetPlaylistImpl&) = delete;

  void SetUserSession(const UserLogin& login) override;
  void GetCollectedPlaylist() override;
  void GetCollectedPlaylistDetail(const std::vector<long>& msg_ids,
                                  bool full_sync);
  void DeleteCollectedPlaylist(long msg_id) override;
  void CollectPlaylist(long msg_id) override;
  void LoadFavouriteSong(bool sync) override;
  void AddFavouriteSong(const std::vector<long>& music_ids) override;
  void DeleteFavouriteSong(const std::vector<long>& music_ids) override;

  // How long a collect or un-collect waits for the fetch to end.
  void set_ready_wait_ms(int ms) { ready_wait_ms_ = ms; }

 private:
  class Callback;
  struct Shared;

  // Waits for the fetch; false (and a log line) when it did not end in
  // time, the request then goes out anyway.
  void WaitUntilReady();

  std::shared_ptr<Shared> shared_;
  int ready_wait_ms_ = 60000;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_IMPL_H_
