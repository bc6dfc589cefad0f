// The one record of a song: a local file, one track of a CUE sheet or an
// online song. The song center owns every record and changes it in place
// on its own thread; everyone else holds shared references.

#ifndef CORE_SONGCENTER_SONG_ITEM_H_
#define CORE_SONGCENTER_SONG_ITEM_H_

#include <stdint.h>

#include <memory>
#include <string>

// One field of the record; single bits, used by the filler of
// SongItemCenter::AddSongItem, by the update operations and in
// notifications.
enum SongUpdateField {
  kSongFieldTitle = 0x1,
  kSongFieldSinger = 0x2,
  kSongFieldAlbum = 0x4,
  kSongFieldFileName = 0x8,
  kSongFieldFileFormat = 0x10,
  kSongFieldBitrate = 0x20,
  kSongFieldLyricFile = 0x40,
  kSongFieldStartTime = 0x80,
  kSongFieldEndTime = 0x100,
  kSongFieldFileSize = 0x200,
  kSongFieldMusicId = 0x400,
  kSongFieldMusicId2 = 0x800,
  kSongFieldSingerId = 0x1000,
  kSongFieldPlayable = 0x2000,
  kSongFieldTrackIndex = 0x4000,
  // Notifications only: every field, after the song's tags were read.
  kSongFieldAll = 0xffff,
};

// Bits of SongItem::UpdateStatus.
enum SongUpdateStatus {
  // Tags read (or, for a CUE track, its length known): not read again.
  kSongTagsRead = 0x1,
};

struct SongItem {
  int32_t SongId = -1;
  // Only values > 0 name an online song.
  int32_t MusicId = 0;
  int32_t MusicId2 = 0;
  // Memory only.
  int32_t SingerId = 0;
  std::wstring Title;
  std::wstring Singer;
  std::wstring Album;
  // Empty for a song that exists only online.
  std::wstring FileName;
  // The path's extension without its dot, as found.
  std::wstring FileFormat;
  std::wstring LyricFile;
  int32_t FileSize = 0;
  // Milliseconds inside the file; StartTime is non-zero only for CUE
  // tracks, EndTime of a whole file is its duration.
  int32_t StartTime = 0;
  int32_t EndTime = 0;
  // kbit/s.
  int32_t Bitrate = 0;
  // Track of a CUE sheet; 0 for a whole file.
  int32_t TrackIndex = 0;
  int32_t PlayCount = 0;
  int32_t UpdateStatus = 0;
  // Memory only: false after the file failed to open.
  bool Playable = true;
};

typedef std::shared_ptr<SongItem> SongItemPtr;

#endif  // CORE_SONGCENTER_SONG_ITEM_H_
