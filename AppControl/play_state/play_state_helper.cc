/*
 * Keeps settings, lyrics, photos and the like and download flags in step with the player. The
 * player's events come in through the On methods, which store the queue, song and position and
 * pass work on to Services. RestorePlayState turns the saved text back into a queue and a song.
 * Every service may be missing, and the step that needs it is then skipped or takes a default.
 * SetPlayinglistQueue must come before a restore, which hands that queue to the player.
 */
#include "AppControl/play_state/play_state_helper.h"

#include <utility>

#include "AppControl/play_state/play_state_text.h"
#include "base/string_util.h"
#include "common/decode_image.h"
#include "common/file_rw.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "core/lyric/lyric_manager.h"
#include "core/photo/photo_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

// Queue 0, no song, position 0: the state used when no saved text can be read.
const wchar_t kEmptyState[] = L"0|-1|0";
// Larger files are no pictures a control shows.
constexpr int64_t kMaxPictureBytes = int64_t{64} << 20;

}  // namespace

PlayStateHelper::Services PlayStateHelper::Services::Program() {
  // One lookup over the program's song center for the run.
  static SongCenterLookup* lookup =
      new SongCenterLookup(SongItemCenter::GetInstance());
  Services services;
  services.player = PlayManager::GetInstance();
  services.songs = lookup;
  services.playing_list_holds = [](long song_id) {
    return PlaylistManager::GetInstance()->IsExistsSong(
        PlaylistManager::kPlayingListId, song_id);
  };
  // A negative list searches all lists; any other value is taken as the RadioChannelType to
  // search.
  services.find_channel = [](long channel_id, int list) {
    RadioManager* radio = RadioManager::GetInstance();
    return list < 0 ? radio->FindChannelInAnyList(channel_id)
                    : radio->FindChannel(channel_id,
                                         static_cast<RadioChannelType>(list));
  };
  services.lyrics = LyricManager::GetInstance();
  services.photos = PhotoManager::GetInstance();
  services.file_exists = [](const std::wstring& path) {
    return FileExists(path);
  };
  services.get_text = [](ConfigKey key) {
    return ConfigEx::GetInstance()->GetString(key);
  };
  services.set_text = [](ConfigKey key, const std::wstring& text) {
    ConfigEx::GetInstance()->SetString(key, text);
  };
  services.get_int = [](ConfigKey key) {
    return ConfigEx::GetInstance()->GetInt(key);
  };
  services.set_int = [](ConfigKey key, int value) {
    ConfigEx::GetInstance()->SetInt(key, value);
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

RadioChannelPtr PlayStateHelper::FindChannelInAnyList(long channel_id) const {
  return services_.find_channel ? services_.find_channel(channel_id, -1)
                                : nullptr;
}

// The player's own queue wins; the last one reported to OnPlayQueueChanged stands in when there is
// no player or it has no queue.
void PlayStateHelper::CurrentQueue(int* type, long* id) const {
  std::shared_ptr<PlayQueue> queue =
      services_.player ? services_.player->GetPlayQueue() : nullptr;
  *type = queue ? queue->queue_type() : queue_type_;
  *id = queue ? queue->GetQueueId() : queue_id_;
}

// Outside radio both actions are allowed. In a radio queue the channel must be found and have the
// type kChannelWithSongActions, so an unknown channel turns both off.
void PlayStateHelper::UpdateQueueFlags(int queue_type, long queue_id) {
  bool allowed = true;
  if (queue_type == kRadioQueue) {
    RadioChannelPtr channel = FindChannelInAnyList(queue_id);
    allowed = channel && channel->ChannelType == kChannelWithSongActions;
  }
  like_allowed_ = allowed;
  download_allowed_ = allowed;
}

void PlayStateHelper::OnWillPlaySongChanged(long new_song_id,
                                            long old_song_id) {
  // An edited lyric of the song left behind is kept.
  if (old_song_id != -1 && old_song_id != new_song_id && services_.lyrics)
    services_.lyrics->SaveChangedLyric(old_song_id);
  // The queue decides first and the song can only take away: no song clears like, and a file
  // already on disc clears download.
  int type = 0;
  long id = -1;
  CurrentQueue(&type, &id);
  UpdateQueueFlags(type, id);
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
  // Has to be set before SavePlayState, which writes song_id_, and before a photo arrives, since
  // LoadPhotoIntoImage compares artist photos with it.
  song_id_ = new_song_id;
  SavePlayState();
  RequestPlayingSongPhoto(new_song_id);
}

void PlayStateHelper::OnPlayQueueChanged(long queue_id, int queue_type) {
  // RestorePlayState reads this type to choose between the radio and the playlist progress.
  if (services_.set_int)
    services_.set_int(kConfigCurrentPlayQueue, queue_type);
  queue_id_ = queue_id;
  queue_type_ = queue_type;
  UpdateQueueFlags(queue_type, queue_id);
}

void PlayStateHelper::OnOpened(long song_id) {
  if (!services_.lyrics)
    return;
  // Lyrics follow the same rule as the like and download flags: a radio channel needs the type
  // with song actions.
  if (queue_type_ == kRadioQueue) {
    RadioChannelPtr channel = FindChannelInAnyList(queue_id_);
    if (!channel || channel->ChannelType != kChannelWithSongActions)
      return;
  }
  services_.lyrics->LoadLyric(song_id);
}

void PlayStateHelper::OnProgressUpdate(long song_id, int64_t position) {
  // Keeps the low 32 bits, and only in memory; the position reaches the config when SavePlayState
  // runs.
  position_ = static_cast<int>(static_cast<uint32_t>(position));
}

void PlayStateHelper::OnVolumeChanged(int volume) {
  if (services_.set_int)
    services_.set_int(kConfigSoundVolume, volume);
}

void PlayStateHelper::OnMutingChanged(bool muted) {
  if (services_.set_int)
    services_.set_int(kConfigSoundVolumeMute, muted ? 1 : 0);
}

void PlayStateHelper::SavePlayState() {
  if (!services_.set_text)
    return;
  // Radio and playlist progress have separate keys, so listening to a channel does not overwrite
  // the place in the playing list, which RestorePlaylistQueue may need later.
  services_.set_text(
      queue_type_ == kRadioQueue ? kConfigChannelProgress : kConfigPlayProgress,
      FormatPlayState(queue_id_, song_id_, position_));
}

// Sets the queue first and then the song to play. The saved queue type picks the text to parse,
// and a text that cannot be parsed hands over to RestorePlaylistQueue.
void PlayStateHelper::RestorePlayState() {
  if (!services_.get_int || !services_.get_text || !services_.player)
    return;
  const int type = services_.get_int(kConfigCurrentPlayQueue);
  long queue_id = 0;
  long song_id = -1;
  int64_t position = 0;
  // A text that is not three numbers is as good as none.
  if (!ParsePlayState(
          services_.get_text(type == kRadioQueue ? kConfigChannelProgress
                                                 : kConfigPlayProgress),
          &queue_id, &song_id, &position)) {
    RestorePlaylistQueue();
    return;
  }
  if (type == kRadioQueue) {
    RadioChannelPtr channel;
    if (services_.find_channel) {
      // Collected channels are searched before the history. A channel found in neither falls back
      // to the playing list.
      channel = services_.find_channel(queue_id, kRadioChannelCollected);
      if (!channel)
        channel = services_.find_channel(queue_id, kRadioChannelHistory);
    }
    if (channel)
      services_.player->SetPlayQueue(channel);
    else
      services_.player->SetPlayQueue(playing_list_queue_);
  } else {
    services_.player->SetPlayQueue(playing_list_queue_);
    // A song since removed from the playing list is not set: the queue is restored and no song is
    // chosen. A missing check counts as not held.
    if (!services_.playing_list_holds ||
        !services_.playing_list_holds(song_id)) {
      return;
    }
  }
  if (song_id != -1)
    services_.player->SetWillPlaySong(song_id, position);
}

void PlayStateHelper::RestorePlaylistQueue() {
  // Also corrects the saved type, so that the next start does not try the unreadable radio text
  // again.
  if (services_.set_int)
    services_.set_int(kConfigCurrentPlayQueue, kListQueue);
  if (!services_.player)
    return;
  long queue_id = 0;
  long song_id = -1;
  int64_t position = 0;
  if (!services_.get_text ||
      !ParsePlayState(services_.get_text(kConfigPlayProgress), &queue_id,
                      &song_id, &position)) {
    // Gives all three values a known state, whatever the failed parse left in them.
    ParsePlayState(kEmptyState, &queue_id, &song_id, &position);
  }
  services_.player->SetPlayQueue(playing_list_queue_);
  const bool held = services_.playing_list_holds && song_id != -1 &&
                    services_.playing_list_holds(song_id);
  // Unlike RestorePlayState, this tells the player even when there is no song: the empty state
  // ends as SetWillPlaySong(-1, 0).
  services_.player->SetWillPlaySong(held ? song_id : -1, position);
}

void PlayStateHelper::RequestPlayingSongPhoto(long song_id) {
  if (!services_.photos)
    return;
  std::shared_ptr<PlayQueue> queue =
      services_.player ? services_.player->GetPlayQueue() : nullptr;
  // Asks the player's queue directly. Channels of type 2 and 3 show their own picture; other
  // channels, and radio queues whose channel is not found, use the artist photo like a playlist
  // does.
  if (queue && queue->queue_type() == kRadioQueue) {
    RadioChannelPtr channel = FindChannelInAnyList(queue->GetQueueId());
    if (channel && (channel->ChannelType == 2 || channel->ChannelType == 3)) {
      services_.photos->LoadChannelPhoto(
          channel->channel_id(), channel->ChannelName, channel->PictureUrl);
      return;
    }
  }
  services_.photos->LoadArtistPhoto(song_id);
}

// Returns true when the control shows the picture, be it just loaded or still there from before,
// and false when nothing was changed.
bool PlayStateHelper::LoadPhotoIntoImage(const std::wstring& file_name,
                                         int64_t id,
                                         PhotoType kind,
                                         velk_ui::DefaultImage* control) {
  // Photos arrive later than they were asked for, so one for a song or queue that has since been
  // left is dropped. Artist photos carry a song id, channel and song list photos a queue id.
  if (kind == kPhotoArtist && id != song_id_)
    return false;
  if ((kind == kPhotoChannel || kind == kPhotoSongList) && id != queue_id_)
    return false;
  if (file_name.empty() || !control)
    return false;
  // Creates an empty entry for a new control. A failed load leaves an existing entry as it was, so
  // the earlier picture stays.
  PhotoData& cached = photo_cache_[control];
  if (cached.file_name == file_name && cached.bitmap)
    return true;
  velk_ui::Bitmap picture;
  {
    std::string bytes;
    velk::FileRW file(file_name, true, false);
    const int64_t size = file.GetSize();
    // Checked before the buffer is sized: an empty file has no first byte to read into, and the
    // limit, 67108864 bytes, bounds the allocation.
    if (size <= 0 || size > kMaxPictureBytes)
      return false;
    bytes.resize(static_cast<size_t>(size));
    // A short read counts as a failure, so half a file is not decoded.
    if (file.Read(&bytes[0], size) != size)
      return false;
    HBITMAP decoded = nullptr;
    if (!DecodeImageFromMemory(bytes.data(), bytes.size(), &decoded))
      return false;
    picture = velk_ui::Bitmap::FromHBitmap(decoded);
    // The decoded handle belongs to this function and is released once the Bitmap has been made
    // from it.
    DeleteObject(decoded);
  }
  // A picture that cannot be read now (still being written) is tried again
  // next time: only a shown picture is remembered.
  if (picture.empty())
    return false;
  auto scaled = std::make_shared<velk_ui::Bitmap>();
  velk_ui::ScaleBitmap(scaled.get(), picture, control->GetWidth(),
                       control->GetHeight());
  cached.file_name = file_name;
  // The control is handed a raw pointer, so the cache entry keeps the scaled bitmap alive after
  // this call.
  cached.bitmap = scaled;
  control->SetImage(scaled.get());
  control->Invalidate(nullptr);
  return true;
}

// Title "A" and singer "B" give "A - B"; without a singer the dash is left out too.
std::wstring SongDisplayText(const SongItem& song) {
  if (song.Singer.empty())
    return song.Title;
  return song.Title + L" - " + song.Singer;
}

int TrackBarValueFromPoint(POINT screen_point, velk_ui::TrackBarControl* bar) {
  // ScreenToClient changes the point in place, and ValueAtPoint expects the bar's own coordinates.
  // The bar must not be null.
  POINT point = screen_point;
  bar->ScreenToClient(&point);
  return bar->ValueAtPoint(point.x, point.y);
}
