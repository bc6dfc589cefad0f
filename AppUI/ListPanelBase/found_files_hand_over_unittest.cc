#include "AppUI/ListPanelBase/found_files_hand_over.h"

#include <string>
#include <thread>
#include <vector>

#include "base/message_loop.h"
#include "gtest/gtest.h"

namespace {

const long kHandOverList = 1;

std::wstring FoundName(int i) {
  return L"/music/song " + std::to_wstring(i) + L".wav";
}

struct HandOverFixture {
  MessageLoop loop;
  ObserverList<SongItemChangedObserver> adds;
  std::vector<std::vector<std::wstring>> batches;
  bool taken = true;
  FoundFilesHandOver hand_over{&loop, &adds, kHandOverList,
                               [this](const std::vector<std::wstring>& paths) {
                                 batches.push_back(paths);
                                 return taken;
                               }};

  // A scan that found |count| files, from its own thread.
  void Scan(int count) {
    std::function<void(const std::wstring&)> sink = hand_over.Sink();
    std::thread scan([&] {
      for (int i = 0; i < count; ++i)
        sink(FoundName(i));
    });
    scan.join();
    loop.RunAllPending();
  }
  void ReportAdded(long list_id) {
    FOR_EACH_OBSERVER(SongItemChangedObserver, adds,
                      OnSongItemAdded(list_id, -1, kOperationEnd));
    loop.RunAllPending();
  }
};

// A big scan reaches the list a bounded batch at a time, each only after
// the list reported the last one added, every file once and in order.
TEST(FoundFilesHandOverTest, OneBoundedBatchAtATimeEachAfterTheLastWasAdded) {
  HandOverFixture fixture;
  const int found = 2 * static_cast<int>(FoundFilesHandOver::kBatch) + 5;
  fixture.Scan(found);
  ASSERT_EQ(1u, fixture.batches.size());
  const size_t bound = FoundFilesHandOver::kBatch;
  EXPECT_EQ(bound, fixture.batches[0].size());
  // Another list's add, and the begin of ours, let nothing more go.
  fixture.ReportAdded(kHandOverList + 2);
  FOR_EACH_OBSERVER(SongItemChangedObserver, fixture.adds,
                    OnSongItemAdded(kHandOverList, -1, kOperationBegin));
  fixture.loop.RunAllPending();
  EXPECT_EQ(1u, fixture.batches.size());
  fixture.ReportAdded(kHandOverList);
  fixture.ReportAdded(kHandOverList);
  fixture.ReportAdded(kHandOverList);
  std::vector<std::wstring> all;
  for (const auto& batch : fixture.batches)
    all.insert(all.end(), batch.begin(), batch.end());
  ASSERT_EQ(3u, fixture.batches.size());
  ASSERT_EQ(static_cast<size_t>(found), all.size());
  for (int i = 0; i < found; ++i)
    EXPECT_EQ(FoundName(i), all[i]);
  // Files found later go at once: nothing is with the list.
  fixture.Scan(1);
  EXPECT_EQ(4u, fixture.batches.size());
}

// With no list to take a batch, the rest is not held back for an add that
// never comes; files a scan reports after the panel went go nowhere.
TEST(FoundFilesHandOverTest, ABatchNobodyTookHoldsNothingBack) {
  {
    HandOverFixture fixture;
    fixture.taken = false;
    fixture.Scan(static_cast<int>(FoundFilesHandOver::kBatch) + 1);
    EXPECT_EQ(2u, fixture.batches.size());
  }

  // After the first fixture: a thread has one loop at a time.
  std::function<void(const std::wstring&)> late;
  {
    MessageLoop loop;
    ObserverList<SongItemChangedObserver> adds;
    FoundFilesHandOver gone(&loop, &adds, kHandOverList,
                            [](const std::vector<std::wstring>&) {
                              ADD_FAILURE() << "a batch after the panel went";
                              return true;
                            });
    late = gone.Sink();
  }
  late(FoundName(0));
}

}  // namespace
