// One song's entry in a playlist, and what the lists are.

#ifndef CORE_PLAYLIST_PLAYLIST_ITEM_H_
#define CORE_PLAYLIST_PLAYLIST_ITEM_H_

#include <stdint.h>

#include <memory>

// Stored as an integer in Playlist.ListType.
enum PlaylistType {
  kPlaylistUser = 0,
  kPlaylistPlaying = 1,
  kPlaylistLocalMusic = 2,
  kPlaylistDownloads = 3,
  kPlaylistFavourites = 4,
  // Collected from the web service; kept in memory only.
  kPlaylistCollected = 5,
};

// Where added songs were taken from; copied into every new item.
struct SongSource {
  long SourceListId = -1;
  long SourceType = 0;
};

struct PlaylistItem {
  long ListId = -1;
  long SongId = -1;
  long SourceListId = 0;
  long SourceType = 0;
  // Written back by the list views; -1 until then.
  long SortId = -1;
  int64_t AddTime = 0;
};

typedef std::shared_ptr<PlaylistItem> PlaylistItemPtr;

// What a view that reads a whole list needs of each item.
struct PlaylistSlot {
  long SongId = -1;
  long SortId = -1;
};

#endif  // CORE_PLAYLIST_PLAYLIST_ITEM_H_
