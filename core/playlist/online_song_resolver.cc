/*
 * Passes lookups and additions of online songs on to the song center, and URL checks to the song
 * URL center.
 */
#include "core/playlist/online_song_resolver.h"

#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

long SongModelResolver::FindByMusicId(long music_id) {
  long song_id = -1;
  if (!songs_->FindSongItem(music_id, &song_id))
    return -1;
  return song_id;
}

long SongModelResolver::AddSong(const NewSong& song) {
  // The field decides the type behind |value|: wide text for title and singer, int32_t for the two
  // ids. Other fields are left untouched.
  return songs_->AddSongItem([&song](SongUpdateField field, void* value) {
    switch (field) {
      case kSongFieldTitle:
        *static_cast<std::wstring*>(value) = song.title;
        break;
      case kSongFieldSinger:
        *static_cast<std::wstring*>(value) = song.singer;
        break;
      case kSongFieldMusicId:
        *static_cast<int32_t*>(value) = static_cast<int32_t>(song.music_id);
        break;
      case kSongFieldSingerId:
        *static_cast<int32_t*>(value) = song.singer_id;
        break;
      default:
        break;
    }
  });
}

bool SongModelResolver::HasPlayOnlineUrl(long song_id) {
  // Without a URL center the answer is true before the pointer is used.
  return !urls_ || urls_->FindPlayOnlineUrl(song_id, true) != nullptr;
}
