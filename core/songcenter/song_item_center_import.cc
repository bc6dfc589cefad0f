// The center's imports of files and CUE sheets: the parts of the class that
// make songs of paths, kept apart from its lookups and tag reading.

#include "core/songcenter/song_item_center.h"

#include <limits>
#include <utility>

#include "base/file_path.h"
#include "base/message_loop.h"
#include "common/audio_file_type.h"
#include "common/path_util.h"
#include "core/database/command_batch.h"
#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/dao_song_item.h"

namespace {

// Sizes of 2 GiB and more do not fit the record; they are kept at the
// largest value it holds.
int32_t ClampedFileSize(const std::wstring& path) {
  uint64_t size = GetFileSize64(path);
  // The comparison is made in 64 bits, before the narrowing cast: 3221225472 bytes (3 GiB) cast
  // straight to int32_t would come out negative, while here it is stored as 2147483647.
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(size);
}

}  // namespace

size_t SongItemCenter::AddCueSheet(const CueSheet& sheet,
                                   std::vector<long>* ids,
                                   bool check_track_files) {
  // This return comes before the thread check in RunAndWaitOffUi, so a call that already has ids
  // is answered on any thread, the main loop included.
  if (!ids->empty())
    return ids->size();
  RunAndWaitOffUi(FROM_HERE, [&] {
    // The stored songs must be in memory before the search for existing ones, or known files would
    // be added a second time.
    EnsureLoaded();
    // Declared inside the task so that the batch ends before the waiting caller goes on.
    CommandBatch rows(dao_->database_manager());
    InnerAddCueSheet(sheet, ids, check_track_files, &rows);
  });
  return ids->size();
}

size_t SongItemCenter::AddLocalFile(const std::wstring& path,
                                    std::vector<long>* ids,
                                    bool check_track_files) {
  if (!ids->empty())
    return ids->size();
  RunAndWaitOffUi(FROM_HERE, [&] {
    EnsureLoaded();
    CommandBatch rows(dao_->database_manager());
    InnerAddLocalFile(path, ids, check_track_files, &rows);
  });
  return ids->size();
}

void SongItemCenter::AddLocalFileAndReply(
    const std::wstring& path,
    bool check_track_files,
    std::function<void(std::vector<long> ids)> reply) {
  // The caller does not wait, so path, flag and reply are captured by value, unlike the
  // by-reference captures of the waiting imports.
  PostToSelf(FROM_HERE,
             baseutils::NewFunctionTask([this, path, check_track_files, reply] {
               auto ids = std::make_shared<std::vector<long>>();
               AddLocalFile(path, ids.get(), check_track_files);
               // Posted whatever the import gave: a path that yields no song still gets its reply,
               // with an empty vector.
               baseutils::PostToMainLoop(
                   FROM_HERE,
                   baseutils::NewFunctionTask([ids, reply] { reply(*ids); }));
             }));
}

std::vector<std::vector<long>> SongItemCenter::AddLocalFiles(
    const std::vector<std::wstring>& paths,
    bool check_track_files) {
  // Sized up front so that each path has its own empty vector; an entry stays empty when its path
  // gives no song.
  std::vector<std::vector<long>> ids(paths.size());
  RunAndWaitOffUi(FROM_HERE, [&] {
    EnsureLoaded();
    // The rows reach the database thread a batch at a time, all of them
    // before the caller goes on: a read it makes next sees them.
    CommandBatch rows(dao_->database_manager());
    for (size_t i = 0; i < paths.size(); ++i)
      InnerAddLocalFile(paths[i], &ids[i], check_track_files, &rows);
  });
  return ids;
}

void SongItemCenter::InnerAddLocalFile(const std::wstring& path,
                                       std::vector<long>* ids,
                                       bool check_track_files,
                                       CommandBatch* rows) {
  // Imports all run on this one thread, so no other import can add the same path between the
  // search below and the creation, although the lock is released in between.
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (IsCueSheetFile(path)) {
    CueSheet sheet;
    sheet.Read(path);
    InnerAddCueSheet(sheet, ids, check_track_files, rows);
    return;
  }
  {
    base::AutoLock lock(record_lock_);
    // With false, only a whole-file song counts: tracks of a CUE sheet over the same audio file do
    // not stop it from being added as a song of its own.
    InnerFindSongItemsOfFile(path, false, ids);
  }
  if (!ids->empty())
    return;
  // A provisional title until the tags are read: "Tagged.Song.flac" gives "Tagged.Song", as only
  // the last extension is removed.
  const std::wstring title =
      FilePath(path).BaseName().RemoveExtension().value();
  const std::wstring format = GetExtensionWithoutDot(path);
  const int32_t size = ClampedFileSize(path);
  // The cast in each case must match the field's type, std::wstring for texts and int32_t for
  // numbers, because the void pointer carries no type to check.
  const SongItemFiller fill = [&](SongUpdateField field, void* value) {
    switch (field) {
      case kSongFieldTitle:
        *static_cast<std::wstring*>(value) = title;
        break;
      case kSongFieldFileName:
        *static_cast<std::wstring*>(value) = path;
        break;
      case kSongFieldFileFormat:
        *static_cast<std::wstring*>(value) = format;
        break;
      case kSongFieldFileSize:
        *static_cast<int32_t*>(value) = size;
        break;
      default:
        break;
    }
  };
  ids->push_back(CreateSongItem(fill, rows));
  // The vector was empty before the creation, so the batch holds just the new song; known songs
  // returned earlier and are not queued again.
  PostTagBatch(*ids);
}

void SongItemCenter::InnerAddCueSheet(const CueSheet& sheet,
                                      std::vector<long>* ids,
                                      bool check_track_files,
                                      CommandBatch* rows) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  {
    base::AutoLock lock(record_lock_);
    // The search goes by the audio file the sheet names, not by the sheet's own path, so a second
    // sheet over the same image gets the stored tracks. One stored track is enough to keep the
    // rest of the sheet from being added.
    InnerFindSongItemsOfFile(sheet.sheet().FilePath, true, ids);
  }
  if (!ids->empty() || sheet.tracks().empty())
    return;
  for (const CueTrack& track : sheet.tracks()) {
    // Skipped tracks leave no gap in the ids, so a position there need not match the position in
    // the sheet. Unchecked, tracks of absent files become songs too.
    if (check_track_files &&
        (!FileExists(track.FilePath) ||
         !IsSupportedAudioExtension(GetExtensionWithoutDot(track.FilePath)))) {
      continue;
    }
    const std::wstring format = GetExtensionWithoutDot(track.FilePath);
    // Taken per track, since each track carries its own file path; tracks sharing one image all
    // record the size of the whole image.
    const int32_t size = ClampedFileSize(track.FilePath);
    const SongItemFiller fill = [&](SongUpdateField field, void* value) {
      switch (field) {
        case kSongFieldTitle:
          *static_cast<std::wstring*>(value) = track.Title;
          break;
        case kSongFieldSinger:
          *static_cast<std::wstring*>(value) = track.Performer;
          break;
        case kSongFieldAlbum:
          *static_cast<std::wstring*>(value) = track.Album;
          break;
        case kSongFieldFileName:
          *static_cast<std::wstring*>(value) = track.FilePath;
          break;
        case kSongFieldFileFormat:
          *static_cast<std::wstring*>(value) = format;
          break;
        case kSongFieldStartTime:
          *static_cast<int32_t*>(value) = track.StartTime;
          break;
        // An end of 0 means unknown and is stored as the start, making the length zero: start
        // 240000 with end 0 becomes 240000 to 240000. The test after the creation relies on this
        // to tell which tracks still need the file's duration.
        case kSongFieldEndTime:
          *static_cast<int32_t*>(value) =
              track.EndTime != 0 ? track.EndTime : track.StartTime;
          break;
        case kSongFieldFileSize:
          *static_cast<int32_t*>(value) = size;
          break;
        case kSongFieldTrackIndex:
          *static_cast<int32_t*>(value) = track.TrackNumber;
          break;
        default:
          break;
      }
    };
    long id = CreateSongItem(fill, rows);
    SongItemPtr item = GetSongItem(id);
    if (item && item->EndTime != item->StartTime) {
      // Its length is known: no tags to wait for.
      {
        base::AutoLock lock(record_lock_);
        // The record is already visible to other threads, hence the lock; the bit is or-ed in to
        // keep any others.
        item->UpdateStatus |= kSongTagsRead;
      }
      // The row was added to the batch before the flag was set, so it is saved again; otherwise
      // the next start would find the tags unread.
      SaveSongItem(*item, rows);
    }
    ids->push_back(id);
  }
  // Finished tracks are handed over as well, and the tag task passes over those marked as read.
  PostTagBatch(*ids);
}
