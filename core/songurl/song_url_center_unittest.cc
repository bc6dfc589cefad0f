/*
 * Checks which stored URL is picked for a wanted quality, how old quality numbers are converted,
 * which service answers yield URLs, and that closing releases a find still waiting. All but the
 * last test call static methods or ParseBody directly, so they need no thread, database or
 * network. The last one opens a whole world whose service never answers and runs the find on a
 * second thread. Its order matters: the request must be seen first, then the world closes, and
 * only then is the find's result read.
 */
#include "core/songurl/song_url_center.h"

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/download/online_test_util.h"
#include "core/songurl/dao_song_url.h"
#include "core/songurl/song_url_requests.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

TEST(SongUrlCenterTest, ClosestQualityPrefersExactThenBelowThenAbove) {
  struct Case {
    std::vector<int> stored;
    int wanted;
    int chosen;
  };
  // With 2 and 4 stored and 3 wanted, the lower 2 wins although 4 is as near. Quality 0 does not
  // count as a lower one: {0, 4} gives 4, and 0 is chosen only when nothing else is stored.
  const Case cases[] = {
      {{2, 4}, 3, 2}, {{4, 5}, 3, 4}, {{3}, 3, 3},
      {{0}, 3, 0},    {{0, 4}, 3, 4}, {{1, 4}, 3, 1},
  };
  for (const Case& c : cases) {
    std::map<int32_t, SongUrlCenter::ItemPtr> items;
    for (int quality : c.stored) {
      auto item = std::make_shared<SongUrlItem>();
      item->Quality = quality;
      items[quality] = item;
    }
    SongUrlCenter::ItemPtr chosen =
        SongUrlCenter::ClosestQuality(items, c.wanted);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(c.chosen, chosen->Quality) << c.wanted;
  }
  // An empty store gives a null pointer, so callers must test the result before using it.
  EXPECT_FALSE(SongUrlCenter::ClosestQuality({}, 3));
}

TEST(SongUrlCenterTest, OlderStoredQualitiesAreRenumbered) {
  struct Case {
    int quality;
    int bitrate;
    int renumbered;
  };
  // The bitrate decides when the stored quality is 0 or -1: 128 gives 1, 129 already gives 2. A
  // stored 3 moves to 4 at 320 but stays 3 at 192, 6 becomes 5 even with no bitrate, and 2 stays 2
  // whatever the bitrate.
  const Case cases[] = {{0, 128, 1}, {0, 129, 2},  {0, 320, 3},
                        {0, 361, 5}, {-1, 360, 4}, {3, 320, 4},
                        {3, 192, 3}, {6, 0, 5},    {2, 999, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.renumbered, DAOSongUrl::RenumberQuality(c.quality, c.bitrate))
        << c.quality << " " << c.bitrate;
  }
}

TEST(SongUrlResponseTest, OnlyTheSuccessCodesGiveUrls) {
  const std::string item =
      "[{\"bitrate\":128,\"url\":\"http://h/a.mp3\",\"format\":\"mp3\"}]";
  struct Case {
    std::string code;
    size_t items;
  };
  // The code is read as leading digits, which is why "1abc" passes like "1". The last two rows
  // hold JSON that is valid but of the wrong type.
  const Case common[] = {
      {"\"1\"", 1},
      {"\"1abc\"", 1},
      {"\"0\"", 0},
      {"\"-1\"", 0},
      {"\"\"", 0},
      {"", 0},
      // Not a text: a failed answer, not an exception.
      {"1", 0},
      {"[1]", 0},
  };
  for (const Case& c : common) {
    std::string body =
        "{" + (c.code.empty() ? std::string() : "\"code\":" + c.code + ",") +
        "\"data\":[{\"song_name\":\"n\",\"url_list\":" + item + "}]}";
    GetQVSongUrlListResponse response;
    response.ParseBody(body);
    EXPECT_EQ(c.items, response.urlList.size()) << body;
  }

  // Here the code must be a number. It is compared by value, so 200.0 equals 200, while the text
  // "200" fails.
  const Case radio[] = {
      {"200", 1}, {"200.0", 1}, {"201", 0}, {"\"200\"", 0}, {"", 0}};
  for (const Case& c : radio) {
    std::string body =
        "{" + (c.code.empty() ? std::string() : "\"Code\":" + c.code + ",") +
        "\"data\":[{\"audition_list\":" + item + "}]}";
    GetFMSongUrlListResponse response;
    response.ParseBody(body);
    EXPECT_EQ(c.items, response.urlList.size()) << body;
  }

  // The radio answer is GBK: its texts arrive as the right characters.
  GetFMSongUrlListResponse gbk2;
  gbk2.ParseBody(
      "{\"Code\":200,\"data\":[{\"audition_list\":[{\"format\":\""
      "\xd2\xf4\xc0\xd6\",\"url\":\"u\"}]}]}");
  // Must stop the test on failure, as the next line indexes the list.
  ASSERT_EQ(1u, gbk2.urlList.size());
  EXPECT_EQ(L"\u97f3\u4e50", gbk2.urlList[0]->Format);

  GetFMSongUrlListResponse empty;
  empty.ParseBody("{\"Code\":200,\"data\":[]}");
  EXPECT_TRUE(empty.urlList.empty());
  EXPECT_TRUE(empty.songName.empty());
}

TEST(SongUrlCenterTest, EndingTheCenterReleasesAFindThatWaits) {
  test_support::TempFolder folder;
  online_test::OnlineWorld world(folder.path());
  const long song = world.AddOnlineSong(4400, "s.mp3");
  service_standin::Fault never;
  never.kind = service_standin::FaultKind::kNeverAnswer;
  world.standin.AddFault("/common/getMusic", never);
  DownloadManager::Settings settings = world.DefaultSettings();
  // The request's own limit lies far beyond the test.
  settings.transfer_timeout_ms = 600000;
  world.Open(settings);
  auto found = std::async(std::launch::async, [&world, song] {
    return world.urls->FindPlayOnlineUrl(song, true);
  });
  // Closing before the request has gone out would leave no waiting find to release, and the test
  // would prove nothing.
  ASSERT_TRUE(world.standin.WaitForRequests("/common/getMusic", 1, 60000));
  // A center that waited out the request would hold the exit for ever.
  std::promise<void> ended;
  // A stuck Close cannot be interrupted from this thread, so another one ends the process after 60
  // seconds. It uses _exit because a normal exit would run static destructors beside the stuck
  // thread.
  std::thread watchdog([&ended] {
    if (ended.get_future().wait_for(std::chrono::seconds(60)) !=
        std::future_status::ready) {
      fprintf(stderr, "the song URL center did not end\n");
      _exit(1);
    }
  });
  const auto started = std::chrono::steady_clock::now();
  world.Close();
  ended.set_value();
  watchdog.join();
  // Ten seconds is far below the 600 second transfer limit, so passing means the wait was cut
  // short and did not run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(10));
  // A released find returns null, just as one that found no URL.
  EXPECT_FALSE(found.get());
}

}  // namespace
