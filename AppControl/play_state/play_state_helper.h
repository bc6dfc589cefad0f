// The interface's memory of what is playing: the play queue, the current
// song, the last position and which actions the current song offers. Panels
// read it instead of asking the play manager, whose getters block. It takes
// in each play event before the panels do (the main form registers it
// first), so they read the state of the same event. UI thread only.

#ifndef APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_
#define APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/singleton_adapter.h"
#include "core/Config/config_key.h"
#include "core/photo/photo_requests.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playcontrol/play_queue.h"
#include "platform/types.h"

class LyricManager;
class PhotoManager;
class PlayManager;
class RadioChannel;
class SongLookup;
struct SongItem;

namespace velk_ui {
class Bitmap;
class DefaultImage;
class TrackBarControl;
}  // namespace velk_ui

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
    // Null: no lyric or picture is asked for.
    LyricManager* lyrics = nullptr;
    PhotoManager* photos = nullptr;
    // Whether the playing list holds a song.
    std::function<bool(long song_id)> playing_list_holds;
    // A radio channel of the collected (0) or history (1) list, or of
    // either (-1, the history first); null when unknown.
    std::function<std::shared_ptr<RadioChannel>(long channel_id, int list)>
        find_channel;
    // Whether a song's file is on the disc.
    std::function<bool(const std::wstring& path)> file_exists;
    // The settings the state is kept in; empty: nothing is kept.
    std::function<std::wstring(ConfigKey key)> get_text;
    std::function<void(ConfigKey key, const std::wstring& text)> set_text;
    std::function<int(ConfigKey key)> get_int;
    std::function<void(ConfigKey key, int value)> set_int;
    static Services Program();
  };

  // The picture last shown in an image control.
  struct PhotoData {
    std::wstring file_name;
    std::shared_ptr<velk_ui::Bitmap> bitmap;
  };

  // A radio channel's type that offers liking and downloading its songs,
  // and the types whose songs show the channel's picture.
  static constexpr int kChannelWithSongActions = 1;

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

  // Sets the flags a queue allows: a list offers liking and downloading, a
  // radio channel only when its type offers them.
  void UpdateQueueFlags(int queue_type, long queue_id);

  // The queue, song and position as "%ld|%ld|%d", under the channel's key
  // for a radio queue and the list's otherwise.
  void SavePlayState();
  // Makes the saved queue and song current again (nothing plays).
  void RestorePlayState();
  // Back on the playing list with the song saved for it, when it still
  // holds that song.
  void RestorePlaylistQueue();
  // Asks for the new song's artist picture, or its channel's.
  void RequestPlayingSongPhoto(long song_id);

  // Shows a downloaded picture in |control| when it belongs to what plays
  // now (kind: the picture type; |id| a song id for artists, the queue id
  // for channels and lists); false when it was not for the control or could
  // not be read. The same file shown again is not read again.
  bool LoadPhotoIntoImage(const std::wstring& file_name,
                          int64_t id,
                          PhotoType kind,
                          velk_ui::DefaultImage* control);

  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnOpened(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;
  void OnVolumeChanged(int volume) override;
  void OnMutingChanged(bool muted) override;

 private:
  friend struct DefaultSingletonTraits<PlayStateHelper>;
  PlayStateHelper();

  std::shared_ptr<RadioChannel> FindChannelInAnyList(long channel_id) const;
  // The current play queue's type and id, from the play manager when it
  // has one.
  void CurrentQueue(int* type, long* id) const;

  Services services_;
  int queue_type_ = kListQueue;
  long queue_id_ = -1;
  long song_id_ = -1;
  int position_ = 0;
  bool like_allowed_ = false;
  bool download_allowed_ = false;
  bool has_song_ = false;
  std::shared_ptr<PlayQueue> playing_list_queue_;
  std::map<velk_ui::DefaultImage*, PhotoData> photo_cache_;
};

// The song's title, then " - " and the singer when there is one.
std::wstring SongDisplayText(const SongItem& song);

// The value under a screen point of a track-bar-like control; the bar's
// current position where it has no room to map (before layout, or no
// wider than its thumb) instead of dividing by zero.
int TrackBarValueFromPoint(POINT screen_point, velk_ui::TrackBarControl* bar);

#endif  // APPCONTROL_PLAY_STATE_PLAY_STATE_HELPER_H_
