/*
 * Adapts the song center and the song URL center to what the radio code asks for. The lookups turn
 * a found flag and an out parameter into an id or -1, and AddSong answers the song center's
 * requests field by field from one NewSong. Neither center is owned, so both must outlive the
 * model.
 */
#include "core/Radio/radio_song_model.h"

#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

bool SongCenterRadioModel::GetSongFacts(long song_id, SongFacts* facts) {
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return false;
  facts->music_id2 = song.MusicId2;
  facts->duration_ms = song.EndTime - song.StartTime;
  return true;
}

long SongCenterRadioModel::FindByMusicId(long music_id) {
  long song_id = -1;
  return songs_->FindSongItem(music_id, &song_id) ? song_id : -1;
}

long SongCenterRadioModel::FindByMusicId2(long music_id2) {
  long song_id = -1;
  return songs_->FindSongItemByMusicId2(music_id2, &song_id) ? song_id : -1;
}

long SongCenterRadioModel::AddSong(const NewSong& song) {
  // The field alone decides whether |value| is written as a std::wstring or an int32_t, so a case
  // using the wrong pointer would corrupt the storage behind it. |song| is captured by reference:
  // the lambda must not run after AddSong returns.
  return songs_->AddSongItem([&song](SongUpdateField field, void* value) {
    auto text = static_cast<std::wstring*>(value);
    auto number = static_cast<int32_t*>(value);
    switch (field) {
      case kSongFieldTitle:
        *text = song.title;
        break;
      case kSongFieldSinger:
        *text = song.singer;
        break;
      case kSongFieldFileFormat:
        *text = song.format;
        break;
      case kSongFieldBitrate:
        *number = song.bitrate;
        break;
      // No start time is written here, so the length goes in as the end: 2000 ms reads back as
      // 2000 in GetSongFacts when StartTime is 0.
      case kSongFieldEndTime:
        *number = song.duration_ms;
        break;
      case kSongFieldFileSize:
        *number = static_cast<int32_t>(song.file_size);
        break;
      case kSongFieldMusicId:
        *number = song.music_id;
        break;
      case kSongFieldMusicId2:
        *number = song.music_id2;
        break;
      case kSongFieldSingerId:
        *number = static_cast<int32_t>(song.singer_id);
        break;
      default:
        break;
    }
  });
}

bool SongCenterRadioModel::HasUrl(long song_id, int32_t quality) {
  return urls_->Find(song_id, quality) != nullptr;
}

void SongCenterRadioModel::AddUrl(const SongUrlItem& item) {
  urls_->AddSongUrlItem(std::make_shared<SongUrlItem>(item));
}
