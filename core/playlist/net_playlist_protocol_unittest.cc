/*
 * Builds requests and reads answers without any transfer: the tests call GetUrl, GetUrlParams and
 * ParseBody directly and compare the strings, codes and song ids that come out. Where an answer
 * names songs, it is given a fake resolver before ParseBody runs. The fake keeps the songs it made
 * and the order of its URL checks, so a test can tell a reused song from a new one.
 */
#include "core/playlist/net_playlist_protocol.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "network/service_list.h"

namespace {

// Songs by online id, numbered from 100 as they are made.
class FakeResolver : public OnlineSongResolver {
 public:
  long FindByMusicId(long music_id) override {
    auto found = by_music_id.find(music_id);
    return found == by_music_id.end() ? -1 : found->second;
  }
  // The id is taken before the push, so the first song made is 100 and the second 101. Entering
  // the music id in the map lets a second mention of the same song find it instead of making
  // another.
  long AddSong(const NewSong& song) override {
    const long id = 100 + static_cast<long>(made.size());
    made.push_back(song);
    by_music_id[song.music_id] = id;
    return id;
  }
  bool HasPlayOnlineUrl(long song_id) override {
    url_tests.push_back(song_id);
    return true;
  }

  std::map<long, long> by_music_id;
  std::vector<NewSong> made;
  std::vector<long> url_tests;
};

TEST(NetPlaylistProtocolTest, RequestsCarryTokenAndIdsAsTheServiceReadsThem) {
  base::AtExitManager exit_manager;
  const std::string favourites =
      ServiceList::DefaultServiceUrl(kServiceFavoriteSongs);
  const std::string collected =
      ServiceList::DefaultServiceUrl(kServiceCollectedPlaylists);

  AddFavouriteSongRequest add(L"T");
  add.songIds = {5, 6};
  DeleteFavouriteSongRequest remove(L"T");
  remove.songIds = {5, 6};
  LoadFavouriteSongRequest load(L"T");
  std::string url;
  // One string serves all these calls, so the comparisons also need GetUrl to replace what was
  // there rather than append to it.
  add.GetUrl(&url);
  EXPECT_EQ(favourites + "favorites/create/T/5_6", url);
  remove.GetUrl(&url);
  EXPECT_EQ(favourites + "favorites/destroy/T/5_6", url);
  load.GetUrl(&url);
  EXPECT_EQ(favourites + "favorites/song_ids/T", url);

  EXPECT_EQ("[12,7]", MakeMessageIdList({12, 7}));
  EXPECT_EQ("", MakeMessageIdList({}));

  struct Case {
    const char* name;
    std::wstring token;
    std::vector<long> ids;
    Qirvo_Net::HttpParams expected;
  } cases[] = {
      {"both", L"T", {12, 7}, {{"access_token", "T"}, {"msg_ids", "[12,7]"}}},
      {"no ids: no msg_ids at all", L"T", {}, {{"access_token", "T"}}},
      {"anonymous: no token", L"", {3}, {{"msg_ids", "[3]"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CollectPlaylistRequest collect(test.token);
    collect.msgIds = MakeMessageIdList(test.ids);
    Qirvo_Net::HttpParams params;
    collect.GetUrlParams(&params);
    EXPECT_EQ(test.expected, params);
    collect.GetUrl(&url);
    EXPECT_EQ(collected + "collect/add_msg", url);
  }
}

// An empty or unreadable body leaves the code at -1, while JSON without a usable number gives 0,
// so neither counts as success. 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, the
// success code.
TEST(NetPlaylistProtocolTest, CodeAndMessageOnlyFromAJsonObject) {
  struct Case {
    const char* name;
    std::string body;
    int32_t code;
    std::wstring message;
  } cases[] = {
      {"success", R"({"code":1,"msg":"\u597d"})", 1, L"\u597d"},
      {"empty body", "", -1, L""},
      {"not JSON", "<html>", -1, L""},
      {"no code", R"({"msg":"x"})", 0, L"x"},
      {"code as text", R"({"code":"1"})", 0, L""},
      {"code beyond 32 bits", R"({"code":4294967297})", 0, L""},
      {"array", "[1,2]", 0, L""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AddFavouriteSongResponse response(5, 9);
    response.ParseBody(test.body);
    EXPECT_EQ(test.code, response.errorCode);
    EXPECT_EQ(test.message, response.errorText);
    // The login comes from the sender, never from the answer.
    EXPECT_EQ(5, response.userId);
    EXPECT_EQ(9, response.loginTick);
  }
}

TEST(NetPlaylistProtocolTest, CollectedIdsComeOldestFirst) {
  GetCollectedPlaylistResponse response(1, 1);
  // By stamp the map ends up with 0 to 0 from "junk", 10 to 1, 20 to 2, 30 to 5, 40 to 0 from
  // true, and 50 to 0 from the element without an id. Numbers given as text are read as numbers.
  response.ParseBody(R"({"code":1,"data":[
      {"msg_id":3,"timestamp":30},{"msg_id":"1","timestamp":10},
      {"msg_id":2,"timestamp":"20"},{"msg_id":true,"timestamp":40},
      {"msg_id":5,"timestamp":30},"junk",{"timestamp":50}]})");
  std::vector<long> ids;
  for (const auto& entry : response.msgIds)
    ids.push_back(entry.second);
  // 30 is given twice: the later element stays; true and a missing id
  // read as 0.
  EXPECT_EQ(std::vector<long>({0, 1, 2, 5, 0, 0}), ids);
}

TEST(NetPlaylistProtocolTest, DetailsMakeOrReuseSongsAndTestEveryUrl) {
  auto resolver = std::make_shared<FakeResolver>();
  resolver->by_music_id[11] = 7;
  GetCollectedPlaylistDetailResponse response(1, 1);
  response.resolver = resolver;
  response.ParseBody(R"({"code":1,"data":[
      {"id":"40","songlistname":"\u591c","type":1,
       "song":{"song_id":10,"song_name":"a","singer_name":"s","singer_id":3},
       "songlist":[{"song_id":11},{"song_id":12},{"song_id":"12"}]},
      {"id":41,"songlistname":"x","type":3,"song":{"song_id":99},
       "songlist":[{"song_id":11}]}]})");
  ASSERT_EQ(2u, response.details.size());
  EXPECT_EQ(40, response.details[0]->msgId);
  EXPECT_EQ(L"\u591c", response.details[0]->name);
  // Type 1 takes "song" first; repeats are kept; 11 was already known.
  EXPECT_EQ(std::vector<long>({100, 7, 101, 101}),
            response.details[0]->songIds);
  // Type 3 ignores "song".
  EXPECT_EQ(std::vector<long>({7}), response.details[1]->songIds);
  // Only 10 and 12 are made: 11 was known, 12 as text is the same song, and 99 sits in the ignored
  // field.
  ASSERT_EQ(2u, resolver->made.size());
  EXPECT_EQ(L"a", resolver->made[0].title);
  EXPECT_EQ(L"s", resolver->made[0].singer);
  EXPECT_EQ(3, resolver->made[0].singer_id);
  // The check runs for each use of a song, so 101 and 7 appear twice.
  EXPECT_EQ(std::vector<long>({100, 7, 101, 101, 7}), resolver->url_tests);
}

TEST(NetPlaylistProtocolTest, FavouriteIdsSkipZeroAndWhatIsNoId) {
  auto resolver = std::make_shared<FakeResolver>();
  resolver->by_music_id[6] = 60;
  LoadFavouriteSongResponse response(1, 1);
  response.resolver = resolver;
  // 5 is made as 100 and then found again; 6 is already 60. Unlike in the detail answer, an id
  // given as text is dropped here, and so is 4294967296, which needs more than 32 bits.
  response.ParseBody(
      R"({"code":1,"data":{"song_ids":[0,5,5,6,-1,"7",4294967296]}})");
  EXPECT_EQ(std::vector<long>({100, 100, 60}), response.songIds);
  // Only a new song is tested for a URL.
  EXPECT_EQ(std::vector<long>({100}), resolver->url_tests);

  // A failed answer makes no songs.
  LoadFavouriteSongResponse failed(1, 1);
  // With the resolver shared, the count below stays at 1 only if song 8 was not made.
  failed.resolver = resolver;
  failed.ParseBody(R"({"code":0,"data":{"song_ids":[8]}})");
  EXPECT_TRUE(failed.songIds.empty());
  EXPECT_EQ(1u, resolver->made.size());
}

}  // namespace
