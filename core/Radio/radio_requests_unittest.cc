/*
 * Checks the quality tables and the reading of replies against a song model kept in plain maps,
 * without a server or a channel. The tests prepare which songs and URL items the model knows,
 * parse a reply, and then look at the two items and at what was added to the model.
 */
#include "core/Radio/radio_requests.h"

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Songs by id from 500 as they are made, URL items by (song, quality).
class FakeModel : public RadioSongModel {
 public:
  // The tests here only parse replies and never build a request, so no facts are asked for.
  bool GetSongFacts(long song_id, SongFacts* facts) override { return false; }
  // The -1 for an unknown id is what makes ParseRadioItem go on to the next lookup or add a song.
  long FindByMusicId(long music_id) override {
    auto found = by_music_id.find(music_id);
    return found == by_music_id.end() ? -1 : found->second;
  }
  long FindByMusicId2(long music_id2) override {
    auto found = by_music_id2.find(music_id2);
    return found == by_music_id2.end() ? -1 : found->second;
  }
  // The song is pushed first, so the first id is 500 + 1 - 1 = 500. A made song is not entered in
  // the lookup maps, so later offers do not find it.
  long AddSong(const NewSong& song) override {
    made.push_back(song);
    return 500 + static_cast<long>(made.size()) - 1;
  }
  bool HasUrl(long song_id, int32_t quality) override {
    return urls.count({song_id, quality}) > 0;
  }
  // Overwrites an item with the same key, so a parser that ignored HasUrl would be noticed.
  void AddUrl(const SongUrlItem& item) override {
    urls[{item.SongId, item.Quality}] = item;
  }

  std::map<long, long> by_music_id;
  std::map<long, long> by_music_id2;
  std::vector<NewSong> made;
  std::map<std::pair<long, int32_t>, SongUrlItem> urls;
};

TEST(RadioRequestsTest, QualityTables) {
  // The values sit on both sides of each bound, with a negative and a very large rate at the ends.
  const struct {
    int32_t bitrate;
    int32_t level;
  } levels[] = {{-5, 1},  {0, 1},   {128, 1}, {129, 2}, {192, 2}, {193, 3},
                {320, 3}, {321, 4}, {360, 4}, {361, 5}, {9999, 5}};
  for (const auto& entry : levels) {
    SCOPED_TRACE(entry.bitrate);
    EXPECT_EQ(entry.level, RadioQualityOfBitrate(entry.bitrate));
  }
  const int32_t requested[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 3},
                                  {5, 0}, {0, 2}, {9, 2}};
  for (const auto& entry : requested)
    EXPECT_EQ(entry[1], RadioRequestQuality(entry[0])) << entry[0];
}

// The reply's offers become songs (new, or found by either id) with a URL
// item at their quality.
TEST(RadioRequestsTest, OffersBecomeSongsWithAUrl) {
  FakeModel model;
  // Song 9 is known by MusicID 77 and already has an item at quality 2, the quality of the first
  // offer's bit rate of 160. The stored item is empty, so a replaced URL would show.
  model.by_music_id2[77] = 9;
  model.urls[{9, 2}] = SongUrlItem();
  RadioItem current;
  RadioItem lookahead;
  // GBK bytes of "歌" in the title.
  const std::string reply =
      "{\"Code\":200,\"Next\":{\"QVSongID\":0,\"MusicID\":77,\"Bitrate\":"
      "160,\"SerialNo\":4,\"URL\":\"http://x/a\"},\"Next2\":{\"QVSongID\":"
      "12,\"MusicID\":78,\"Song\":\"\xb8\xe8\",\"Singer\":\"s\",\"Format\":"
      "\"mp3\",\"Bitrate\":320,\"Duration\":2000,\"FileSize\":4294967295,"
      "\"QVSingerID\":3,\"URL\":\"http://x/b\",\"SerialNo\":5,\"isPlugIn\":"
      "\"yes\",\"PlugInID\":2,\"PlugInName\":\"p\"}}";
  ParseRadioItemsReply(reply, &model, &current, &lookahead);
  // Found by MusicID, its URL item of that quality kept as it was.
  EXPECT_EQ(9, current.songId);
  EXPECT_EQ(4, current.SerialNo);
  EXPECT_TRUE((model.urls[{9, 2}].Url.empty()));
  // Only the second offer makes a song: neither its QVSongID 12 nor its MusicID 78 is known to the
  // model.
  ASSERT_EQ(1u, model.made.size());
  const RadioSongModel::NewSong& made = model.made[0];
  EXPECT_EQ(L"\u6b4c", made.title);
  EXPECT_EQ(12, made.music_id);
  EXPECT_EQ(78, made.music_id2);
  EXPECT_EQ(2000, made.duration_ms);
  // The largest 32-bit unsigned value, which a signed read could not hold.
  EXPECT_EQ(4294967295u, made.file_size);
  EXPECT_EQ(3u, made.singer_id);
  EXPECT_EQ(500, lookahead.songId);
  // The reply gives this flag as the text "yes", which counts as true.
  EXPECT_TRUE(lookahead.isPlugIn);
  EXPECT_EQ(L"p", lookahead.PlugInName);
  // The first song made has id 500, and a bit rate of 320 gives quality 3.
  const SongUrlItem& url = model.urls[{500, 3}];
  EXPECT_EQ(L"http://x/b", url.Url);
  EXPECT_EQ(320, url.Bitrate);
  EXPECT_EQ(2000, url.Duration);
}

TEST(RadioRequestsTest, NoOfferNoSong) {
  const struct {
    const char* name;
    std::string body;
    long current;
  } cases[] = {
      {"empty", "", -1},
      {"not JSON", "<html>", -1},
      {"code other than 200", "{\"Code\":500,\"Next\":{\"MusicID\":1}}", -1},
      {"code as text", "{\"Code\":\"200\",\"Next\":{\"MusicID\":1}}", -1},
      // Only the offer that is there becomes a song.
      {"no look-ahead", "{\"Code\":200,\"Next\":{\"MusicID\":1}}", 500},
      {"no offer", "{\"Code\":200}", -1},
      {"offer not an object", "{\"Code\":200,\"Next\":[1],\"Next2\":7}", -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeModel model;
    RadioItem current;
    // Both items start with a song, and this one also with a serial number, to show what a reply
    // without offers clears and what it keeps.
    current.songId = 3;
    current.SerialNo = 8;
    RadioItem lookahead;
    lookahead.songId = 4;
    ParseRadioItemsReply(test.body, &model, &current, &lookahead);
    EXPECT_EQ(test.current, current.songId);
    EXPECT_EQ(-1, lookahead.songId);
    // A refused reply must leave the model without a new song, not merely the items without one.
    EXPECT_EQ(test.current == -1 ? 0u : 1u, model.made.size());
    if (test.current == -1) {
      EXPECT_EQ(8, current.SerialNo);
    }
  }
}

}  // namespace
