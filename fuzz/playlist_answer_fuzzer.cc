// The playlist service's answers: any bytes read as each of the answers
// that carry data (collected ids, details, favourite ids), with a song
// model that makes every song it is asked for.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "core/playlist/net_playlist_protocol.h"

namespace {

class CountingResolver : public OnlineSongResolver {
 public:
  long FindByMusicId(long music_id) override {
    auto found = songs_.find(music_id);
    return found == songs_.end() ? -1 : found->second;
  }
  long AddSong(const NewSong& song) override {
    const long id = static_cast<long>(songs_.size());
    songs_[song.music_id] = id;
    return id;
  }
  bool HasPlayOnlineUrl(long song_id) override { return song_id % 2 == 0; }
  size_t count() const { return songs_.size(); }

 private:
  std::map<long, long> songs_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto resolver = std::make_shared<CountingResolver>();

  GetCollectedPlaylistResponse ids(1, 2);
  ids.ParseBody(text);

  GetCollectedPlaylistDetailResponse details(1, 2);
  details.resolver = resolver;
  details.ParseBody(text);
  for (const auto& detail : details.details) {
    for (long song : detail->songIds) {
      if (song < 0 || static_cast<size_t>(song) >= resolver->count())
        __builtin_trap();
    }
  }

  LoadFavouriteSongResponse favourites(1, 2);
  favourites.resolver = resolver;
  favourites.ParseBody(text);
  for (long song : favourites.songIds) {
    if (song < 0 || static_cast<size_t>(song) >= resolver->count())
      __builtin_trap();
  }
  if (ids.userId != 1 || details.loginTick != 2)
    __builtin_trap();
  return 0;
}
