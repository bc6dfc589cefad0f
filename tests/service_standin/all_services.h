// Every service of the stand-in over one server, as the program meets them:
// the song URLs, files and service list of ServiceStandin itself, accounts
// and head pictures, playlists and favourites, radio, lyrics, pictures and
// suggestions, the release check, usage statistics, the logins and shares
// of Sina Weibo and QQ, and the pages of the web panels. A token the
// account service hands out is also an account of the playlist service,
// holding the favourites of the account's earlier logins (or its
// catalogue's), so one login reaches all.
//
// A catalogue folder (LoadCatalogue) fills them: catalogue.json holds, each
// part optional,
//   "service_list": the answer of "services/get.do",
//   "songs": [{"music_id", "music_id2", "name", "singer", "album",
//              "url_list", "audition_list", "ll_list"}],
//   "accounts": [{"name", "password", "nick_name", "favourites": [ids]}],
//   "sina_accounts": [{"code", "uid", "token"}],
//   "qq_accounts": [{"token", "openid"}],
//   "lyrics": [{"id", "title", "artist", "trc", "file"}],
//   "pictures": [{"artist", "file"}],
//   "suggestions": [{"query", "values": [{"val", "hit", "hot"}]}],
//   "channels": [{"id", "songs": [{"qv_song_id", "music_id", "song",
//                 "singer", "format", "bitrate", "duration_ms", "file"}]}],
//   "release": the answer of the release check,
// and files/ the bytes every "file" names.

#ifndef SERVICE_STANDIN_ALL_SERVICES_H_
#define SERVICE_STANDIN_ALL_SERVICES_H_

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "service_standin/media_services.h"
#include "service_standin/playlist_services.h"
#include "service_standin/radio_services.h"
#include "service_standin/release_service.h"
#include "service_standin/service_standin.h"
#include "service_standin/sns_services.h"
#include "service_standin/stat_services.h"
#include "service_standin/user_services.h"
#include "service_standin/web_pages.h"

namespace service_standin {

class AllServices {
 public:
  // Answers every service's paths on |standin| from now on.
  explicit AllServices(ServiceStandin* standin);
  AllServices(const AllServices&) = delete;
  AllServices& operator=(const AllServices&) = delete;

  // False when catalogue.json of |folder| cannot be read.
  bool LoadCatalogue(const std::string& folder);

  UserServices users;
  PlaylistServices playlists;
  RadioServices radio;
  MediaServices media;
  ReleaseService release;
  StatServices stats;
  SnsServices sns;
  WebPages pages;

 private:
  // A login of account |tuid| got |token|.
  void OnToken(const std::string& token, int32_t tuid);

  ServiceStandin* const standin_;
  std::mutex lock_;
  // Each account's latest token, and the favourites of accounts not yet
  // logged in. Guarded by |lock_|.
  std::map<int32_t, std::string> tokens_;
  std::map<int32_t, std::vector<int64_t>> favourites_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_ALL_SERVICES_H_
