// The interface's memory of what is playing: the play queue, the current
// song, the last position and which actions the current song offers. Panels
// read it instead of asking the play manager, whose getters block. It takes
// in each play event before the panels do (the main form registers it
// first), so they read the state of the same event. UI thread only.

#ifndef APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_
#define APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_

#include <stdint.h>

#include <functional>
#include <memory>

#include "common/singleton_adapter.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playcontrol/play_queue.h"
#include "platform/types.h"

class PlayManager;
class SongLookup;

namespace velk_ui {
class TrackBarControl;
}

class PlayStateHelper : public SingletonAdapter<PlayStateHelper>,
                        public PlayEventObserver {
 public:
  // Queue types.
  static constexpr int kListQueue = 0;
  static constexpr int kRadioQueue = 1;

  struct Services {
    // Not owned; outlive the helper. Null: nothing is looked up.
    PlayManager* player = nullptr;
    SongLookup* songs = nullptr;
    // Whether a song's file is on the disc.
    std::function<bool(const std::wstring& path)> file_exists;
    static Services Program();
  };

  explicit PlayStateHelper(Services services);
  ~PlayStateHelper() override;

  void SetPlayinglistQueue(std::shared_ptr<PlayQueue> queue);
  const std::shared_ptr<PlayQueue>& playing_list_queue() const {
    return playing_list_queue_;
  }

  int queue_type() const { return queue_type_; }
  long queue_id() const { return queue_id_; }
  long song_id() const { return song_id_; }
  int position() const { return position_; }
  bool like_allowed() const { return like_allowed_; }
  bool download_allowed() const { return download_allowed_; }
  bool has_song() const { return has_song_; }

  // Sets the flags a queue allows: a list offers liking and downloading,
  // a radio channel neither.
  void UpdateQueueFlags(int queue_type, long queue_id);

  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnProgressUpdate(long song_id, int64_t position) override;

 private:
  friend struct DefaultSingletonTraits<PlayStateHelper>;
  PlayStateHelper();

  Services services_;
  int queue_type_ = kListQueue;
  long queue_id_ = -1;
  long song_id_ = -1;
  int position_ = 0;
  bool like_allowed_ = false;
  bool download_allowed_ = false;
  bool has_song_ = false;
  std::shared_ptr<PlayQueue> playing_list_queue_;
};

// The value under a screen point of a track-bar-like control; the bar's
// current position where it has no room to map (before layout, or no
// wider than its thumb) instead of dividing by zero.
int TrackBarValueFromPoint(POINT screen_point, velk_ui::TrackBarControl* bar);

#endif  // APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_
