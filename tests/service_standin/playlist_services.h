// The playlist service on the stand-in: each account's favourite songs
// (online ids) and collected playlists (message ids of shares), reached by
// access token, answering the seven requests as the service does ("code"
// 1 on success, 0 for an unknown token). Tests read and change the
// server's side directly to make both sides differ.
//
//   service_standin::PlaylistServices playlists(&standin);
//   playlists.AddAccount("T1");
//   playlists.SetFavourites("T1", {7, 8});

#ifndef SERVICE_STANDIN_PLAYLIST_SERVICES_H_
#define SERVICE_STANDIN_PLAYLIST_SERVICES_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "service_standin/service_standin.h"

namespace service_standin {

struct ShareSong {
  int64_t song_id = 0;
  std::string name;  // UTF-8
  std::string singer;
  int64_t singer_id = 0;
};

// One shared playlist that accounts can collect.
struct Share {
  int64_t msg_id = 0;
  std::string name;
  // 1 and 2 put |song| before |songlist|.
  int type = 0;
  ShareSong song;
  std::vector<ShareSong> songlist;
};

class PlaylistServices {
 public:
  // Answers the playlist paths of |standin| from now on (the answers keep
  // the accounts alive as long as the stand-in holds them).
  explicit PlaylistServices(ServiceStandin* standin);
  ~PlaylistServices();

  void AddAccount(const std::string& token);
  void SetFavourites(const std::string& token, std::vector<int64_t> ids);
  std::vector<int64_t> Favourites(const std::string& token);
  void AddShare(const Share& share);
  // Collected at |timestamp|.
  void Collect(const std::string& token, int64_t msg_id, int64_t timestamp);
  // Message ids in collection order.
  std::vector<int64_t> Collected(const std::string& token);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_PLAYLIST_SERVICES_H_
