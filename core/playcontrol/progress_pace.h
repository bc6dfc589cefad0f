// How often the player core reports progress while a song plays: as often
// as the most eager place that shows it on screen asks (a lyric sung word
// by word, a progress bar that moves by seconds), and seldom while none is
// seen (a minimised or hidden window), when only the statistics and the
// resume position follow the song. Each place holds a Watch for as long as
// it exists and tells it when it is seen. Main loop only.
//
//   ProgressPace::Watch watch(&PlayManager::GetInstance()->progress_pace);
//   watch.Show(ProgressPace::kBarMs);  // shown
//   watch.Show(0);                     // hidden or minimised

#ifndef CORE_PLAYCONTROL_PROGRESS_PACE_H_
#define CORE_PLAYCONTROL_PROGRESS_PACE_H_

#include <functional>
#include <vector>

class ProgressPace {
 public:
  // A lyric sung word by word: the core's own finest step.
  static constexpr int kLyricMs = 50;
  // A bar and a time label that move once a second: the core times ticks
  // this far apart to land just past each whole second of the position.
  static constexpr int kBarMs = 1000;
  // Nothing seen: the statistics' and the resume position's rate.
  static constexpr int kUnseenMs = 1000;

  // |apply| hears each new interval.
  explicit ProgressPace(std::function<void(int interval_ms)> apply);
  ProgressPace(const ProgressPace&) = delete;
  ProgressPace& operator=(const ProgressPace&) = delete;
  ~ProgressPace();

  class Watch {
   public:
    explicit Watch(ProgressPace* pace);
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch();
    // |interval_ms| while the place is seen; 0 when it is not.
    void Show(int interval_ms);
    int interval_ms() const { return interval_ms_; }

   private:
    ProgressPace* const pace_;
    int interval_ms_ = 0;
  };

  // What the core was last told; 0 before any place said whether it is
  // seen (the core keeps its own pace until then).
  int interval_ms() const { return applied_ms_; }

 private:
  void Update();

  std::function<void(int)> apply_;
  std::vector<Watch*> watches_;
  int applied_ms_ = 0;
};

#endif  // CORE_PLAYCONTROL_PROGRESS_PACE_H_
