/*
 * Checks the notifier against a main loop that is pumped by hand, which makes posted and immediate
 * delivery easy to tell apart. The helper thread is joined before the loop runs, so its events are
 * all queued by then, and the recorders keep what arrives for comparison.
 */
#include "core/playcontrol/play_event_notifier.h"

#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/threading/thread.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "gtest/gtest.h"

namespace {

// Writes the events it overrides as text in order of arrival; the others leave no trace.
class PlayEventRecorder : public PlayEventObserver {
 public:
  void OnOpened(long song_id) override { Add("opened", song_id); }
  void OnPlaying(long song_id) override { Add("playing", song_id); }
  void OnProgressUpdate(long song_id, int64_t position) override {
    Add("progress", position);
  }
  // Packs both ids into one number: new -1 and old 3 give -1 * 100 + 3 = -97.
  void OnWillPlaySongChanged(long new_id, long old_id) override {
    Add("will_play", new_id * 100 + old_id);
  }

  std::vector<std::string> events;

 protected:
  void Add(const std::string& name, int64_t value) {
    events.push_back(name + " " + std::to_string(value));
  }
};

// Overrides a single event, so the other events in the same run exercise the empty defaults.
class ProgressOnly : public PlayEventObserver {
 public:
  void OnProgressUpdate(long song_id, int64_t position) override {
    positions.push_back(position);
  }
  std::vector<int64_t> positions;
};

// Registers |late| with the list the first time it hears anything.
class Registrar : public PlayEventRecorder {
 public:
  Registrar(ObserverList<PlayEventObserver>* list, PlayEventObserver* late)
      : list_(list), late_(late) {}
  void OnOpened(long song_id) override {
    PlayEventRecorder::OnOpened(song_id);
    if (late_)
      list_->AddObserver(late_);
    // Cleared so that a second opened event does not add the same observer again.
    late_ = nullptr;
  }

 private:
  ObserverList<PlayEventObserver>* list_;
  PlayEventObserver* late_;
};

class PlayEventNotifierTest : public testing::Test {
 protected:
  PlayEventNotifierTest()
      : notifier_(std::make_shared<PlayEventNotifier>(&observers_)) {
    qirvo::SetMainMessageLoop(&main_loop_);
  }
  ~PlayEventNotifierTest() override {
    // Runs what is still queued while the loop is registered and the members exist.
    main_loop_.RunAllPending();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // Runs |body| on another thread and waits for it.
  void OnOtherThread(std::function<void()> body) {
    base::Thread thread("PlayEventTestThread");
    ASSERT_TRUE(thread.Start());
    thread.message_loop()->PostTask(FROM_HERE,
                                    baseutils::NewFunctionTask(body));
    // Stop lets the posted body finish and joins the thread, so the references captured by the
    // body stay valid.
    thread.Stop();
  }

  MessageLoop main_loop_;
  // Declared before the notifier and so destroyed after it, which keeps the notifier's raw pointer
  // to the list valid.
  ObserverList<PlayEventObserver> observers_;
  std::shared_ptr<PlayEventNotifier> notifier_;
};

TEST_F(PlayEventNotifierTest, OtherThreadsEventsArriveOnTheMainLoopInOrder) {
  PlayEventRecorder first, second;
  ProgressOnly progress;
  observers_.AddObserver(&first);
  observers_.AddObserver(&progress);
  observers_.AddObserver(&second);
  OnOtherThread([this] {
    notifier_->NotifyOpened(3);
    notifier_->NotifyPlaying(3);
    notifier_->NotifyProgressUpdate(3, 1500);
    notifier_->NotifyWillPlaySongChanged(-1, 3);
  });
  EXPECT_TRUE(first.events.empty());  // Nothing ran off the main loop.
  main_loop_.RunAllPending();
  const std::vector<std::string> expected = {"opened 3", "playing 3",
                                             "progress 1500", "will_play -97"};
  EXPECT_EQ(expected, first.events);
  EXPECT_EQ(expected, second.events);
  EXPECT_EQ(std::vector<int64_t>({1500}), progress.positions);
}

// The registrar adds the late observer from inside its handler, and that observer must still hear
// the very event being delivered. No pumping is needed.
TEST_F(PlayEventNotifierTest, OnTheMainLoopDeliveryIsImmediateAndReachesLate) {
  PlayEventRecorder late;
  Registrar registrar(&observers_, &late);
  observers_.AddObserver(&registrar);
  notifier_->NotifyOpened(8);
  EXPECT_EQ(std::vector<std::string>({"opened 8"}), registrar.events);
  EXPECT_EQ(std::vector<std::string>({"opened 8"}), late.events);
}

TEST_F(PlayEventNotifierTest, EventsOfAGoneNotifierAreDropped) {
  PlayEventRecorder recorder;
  observers_.AddObserver(&recorder);
  OnOtherThread([this] { notifier_->NotifyOpened(1); });
  // The event is already queued here; resetting the only owner makes the task's weak pointer
  // expire before it runs.
  notifier_.reset();
  main_loop_.RunAllPending();
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
