#include "AppControl/play_state/play_state_helper.h"

#include <utility>

#include "common/path_util.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

PlayStateHelper::Services PlayStateHelper::Services::Program() {
  // One lookup over the program's song center for the run.
  static SongCenterLookup* lookup =
      new SongCenterLookup(SongItemCenter::GetInstance());
  Services services;
  services.player = PlayManager::GetInstance();
  services.songs = lookup;
  services.file_exists = [](const std::wstring& path) {
    return FileExists(path);
  };
  return services;
}

PlayStateHelper::PlayStateHelper() : PlayStateHelper(Services::Program()) {}

PlayStateHelper::PlayStateHelper(Services services)
    : services_(std::move(services)) {}

PlayStateHelper::~PlayStateHelper() = default;

void PlayStateHelper::SetPlayinglistQueue(std::shared_ptr<PlayQueue> queue) {
  playing_list_queue_ = std::move(queue);
}

void PlayStateHelper::UpdateQueueFlags(int queue_type, long queue_id) {
  const bool list = queue_type != kRadioQueue;
  like_allowed_ = list;
  download_allowed_ = list;
}

void PlayStateHelper::OnWillPlaySongChanged(long new_song_id,
                                            long old_song_id) {
  std::shared_ptr<PlayQueue> queue =
      services_.player ? services_.player->GetPlayQueue() : nullptr;
  if (queue)
    UpdateQueueFlags(queue->queue_type(), queue->GetQueueId());
  else
    UpdateQueueFlags(queue_type_, queue_id_);
  like_allowed_ = like_allowed_ && new_song_id != -1;
  // A song already on the disc is not offered for download.
  SongItemPtr song = services_.songs && new_song_id != -1
                         ? services_.songs->FindSongItem(new_song_id)
                         : nullptr;
  if (song && !song->FileName.empty() && services_.file_exists &&
      services_.file_exists(song->FileName)) {
    download_allowed_ = false;
  }
  has_song_ = new_song_id != -1;
  song_id_ = new_song_id;
}

void PlayStateHelper::OnPlayQueueChanged(long queue_id, int queue_type) {
  queue_id_ = queue_id;
  queue_type_ = queue_type;
  UpdateQueueFlags(queue_type, queue_id);
}

void PlayStateHelper::OnProgressUpdate(long song_id, int64_t position) {
  position_ = static_cast<int>(static_cast<uint32_t>(position));
}

int TrackBarValueFromPoint(POINT screen_point, velk_ui::TrackBarControl* bar) {
  POINT point = screen_point;
  bar->ScreenToClient(&point);
  return bar->ValueAtPoint(point.x, point.y);
}
