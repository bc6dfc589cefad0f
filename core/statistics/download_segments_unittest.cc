/*
 * Feeds made-up transfers to DownloadSegments and compares the average with a speed worked out by
 * hand. The table covers overlapping, separate, nested, bridged and resumed transfers, and a
 * second test covers ends without a begin and begins without an end. Times are passed in, so no
 * clock is involved.
 */
#include "core/statistics/download_segments.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

struct Transfer {
  long song_id;
  uint32_t start_size;
  uint32_t end_size;
  int64_t start;
  int64_t end;
};

TEST(DownloadSegmentsTest, AveragesOverTheTimeAnythingDownloaded) {
  const int64_t t = 1800000000;
  struct Case {
    const char* name;
    std::vector<Transfer> transfers;
    bool counted;
    int64_t speed;
  };
  // The divisions round down. For the bridging case, 204800 bytes over the 60 seconds from t to t
  // + 60 give 3413 bytes per second, hence 3. In "apart" the 40 idle seconds do not count: 20480
  // bytes over 10 + 10 seconds give 1.
  const Case cases[] = {
      {"nothing", {}, false, 0},
      {"within one second", {{1, 0, 5000, t, t}}, false, 0},
      {"overlapping transfers count their time once",
       {{1, 0, 1024000, t, t + 100}, {2, 0, 204800, t + 70, t + 120}},
       true,
       (1024000 + 204800) / 120 / 1024},
      {"apart",
       {{1, 0, 20480, t, t + 10}, {2, 100, 100, t + 50, t + 60}},
       true,
       1},
      {"one transfer inside another",
       {{1, 0, 102400, t, t + 100}, {2, 0, 102400, t + 10, t + 20}},
       true,
       2},
      {"a later one bridging two earlier ones",
       // Song ids order the walk, not the times.
       {{1, 0, 51200, t + 50, t + 60},
        {2, 0, 51200, t, t + 10},
        {3, 0, 102400, t + 5, t + 55}},
       true,
       (51200 + 51200 + 102400) / 60 / 1024},
      {"resumed transfers of one song",
       {{1, 0, 10240, t, t + 10}, {1, 10240, 20480, t + 20, t + 30}},
       true,
       1},
      {"more than 2 GB", {{1, 0, 3000000000u, t, t + 1000}}, true, 2929},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadSegments segments;
    // Each End must directly follow its Begin, since End closes the song's newest segment and the
    // resumed case uses one song twice.
    for (const Transfer& transfer : c.transfers) {
      segments.Begin(transfer.song_id, transfer.start_size, transfer.start);
      segments.End(transfer.song_id, transfer.end_size, transfer.end);
    }
    int64_t speed = -1;
    EXPECT_EQ(c.counted, segments.AverageSpeed(&speed));
    // On false the method sets no speed, so there is nothing to compare.
    if (c.counted) {
      EXPECT_EQ(c.speed, speed);
    }
  }
}

TEST(DownloadSegmentsTest, OpenAndUnknownTransfers) {
  DownloadSegments segments;
  // An end without a begin changes nothing.
  segments.End(9, 1000, 100);
  int64_t speed = 0;
  EXPECT_FALSE(segments.AverageSpeed(&speed));
  // A transfer that never ended adds neither bytes nor seconds.
  segments.Begin(1, 0, 100);
  segments.Begin(2, 0, 200);
  segments.End(2, 10240, 210);
  ASSERT_TRUE(segments.AverageSpeed(&speed));
  // 10240 bytes in 10 seconds make 1 KB/s. Had song 1 counted from 100 to 210, the result would be
  // 0.
  EXPECT_EQ(1, speed);
}

}  // namespace
