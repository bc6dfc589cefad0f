// The observer interfaces of the song model. Both are called on the main
// (UI) message loop.

#ifndef CORE_SONGCENTER_SONG_OBSERVERS_H_
#define CORE_SONGCENTER_SONG_OBSERVERS_H_

#include "core/songcenter/song_item.h"

// A field of a song changed (kSongFieldAll after its tags were read).
class SongInfoChangedObserver {
 public:
  virtual ~SongInfoChangedObserver() {}
  virtual void OnSongItemUpdated(long song_id, SongUpdateField field) = 0;
};

// Marks the batches of list notifications: kOperationBegin and
// kOperationEnd come with song id -1, one kOperationItem per song between.
// kOperationCleared (song id -1, no batch around it) says the whole list was
// emptied.
enum OperationStep {
  kOperationBegin = 0,
  kOperationItem = 1,
  kOperationEnd = 2,
  kOperationCleared = 3,
};

// Songs loaded into, added to or deleted from a list (told by the playlist
// manager).
class SongItemChangedObserver {
 public:
  virtual ~SongItemChangedObserver() {}
  virtual void OnSongItemLoaded(long list_id,
                                long song_id,
                                OperationStep step) {}
  virtual void OnSongItemAdded(long list_id, long song_id, OperationStep step) {
  }
  virtual void OnSongItemDeleted(long list_id,
                                 long song_id,
                                 OperationStep step) {}
};

#endif  // CORE_SONGCENTER_SONG_OBSERVERS_H_
