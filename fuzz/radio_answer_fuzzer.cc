// The radio services' answers: any bytes as the play server's offer (GBK
// JSON) into two items with a song model that makes what it is asked for,
// and as the collection centre's channel list and result.

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>

#include "core/Radio/radio_requests.h"
#include "core/Radio/sync_collected_channel.h"

namespace {

class MakingModel : public RadioSongModel {
 public:
  bool GetSongFacts(long song_id, SongFacts* facts) override { return false; }
  long FindByMusicId(long music_id) override { return music_id % 3 ? -1 : 1; }
  long FindByMusicId2(long music_id2) override { return -1; }
  long AddSong(const NewSong& song) override {
    made.insert(next);
    return next++;
  }
  bool HasUrl(long song_id, int32_t quality) override { return false; }
  void AddUrl(const SongUrlItem& item) override {
    if (item.Quality < 1 || item.Quality > 5)
      __builtin_trap();
  }

  std::set<long> made = {1};
  long next = 10;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MakingModel model;
  RadioItem current;
  RadioItem lookahead;
  ParseRadioItemsReply(text, &model, &current, &lookahead);
  // Never a song the model does not hold.
  for (long id : {current.songId, lookahead.songId}) {
    if (id != -1 && !model.made.count(id))
      __builtin_trap();
  }
  std::vector<RadioChannelPtr> channels =
      ParseCollectedChannelList(text, nullptr);
  if (channels.size() > size)
    __builtin_trap();
  ParseCollectedChannelResult(text);
  return 0;
}
