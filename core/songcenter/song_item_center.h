// The owner of every song record. It loads the table "SongItem" once, keeps
// all records in memory for the whole run, finds them by song id, file path
// and online ids, makes new songs, applies and saves field changes and tells
// observers on the main loop which field of which song changed. Local files
// and CUE sheets become songs through AddLocalFile; their tags are read in
// the background on "Velk_UpdateTagInfoThread".
//
// Threads: the center's state lives on its own thread "SongItemCenter",
// where LoadData hops. Lookups, AddSongItem and the field updates run on
// the caller's thread under the records' lock, which is held only for work
// in memory, so the UI reads and changes songs without waiting for an
// import that keeps the center's thread busy; rows are saved from the
// center's thread. AddLocalFile and AddCueSheet run there while the caller
// waits, so never on the main loop, the UI's (checked): it takes
// AddLocalFileAndReply. The table is loaded before the first lookup or new
// song, whether or not LoadData came first (a lookup before the load waits
// for it, once).
//
// Records are shared and changed in place under the lock, so holders see
// changes at once; a reader that needs a consistent view of several fields
// while others may change them takes GetSongItemCopy.
//
//   std::vector<long> ids;
//   SongItemCenter::GetInstance()->AddLocalFile(path, &ids, true);
//   SongItemPtr song = SongItemCenter::GetInstance()->FindSongItem(ids[0]);

#ifndef CORE_SONGCENTER_SONG_ITEM_CENTER_H_
#define CORE_SONGCENTER_SONG_ITEM_CENTER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/songcenter/song_item.h"
#include "core/songcenter/song_item_holder.h"
#include "core/songcenter/song_observers.h"
#include "core/songcenter/tag_reader.h"

class CommandBatch;
class CueSheet;
class DAOSongItem;
class DatabaseManager;
class IdGenerater;

namespace base {
class Thread;
}

class SongItemCenter : public SingletonAdapter<SongItemCenter>,
                       public baseutils::ThreadInSelf {
 public:
  // Called once per field bit of a new record, in bit order (0x1 up to
  // 0x1000, then 0x4000), with a pointer to that field: std::wstring* for
  // the texts, int32_t* for the numbers. Sets what it knows, ignores the
  // rest.
  typedef std::function<void(SongUpdateField field, void* value)>
      SongItemFiller;

  // The program's center uses the program's database and reads tags in a
  // helper process. Tests and tools give their own.
  SongItemCenter(DatabaseManager* database,
                 std::unique_ptr<TagReader> tag_reader);
  ~SongItemCenter() override;

  // Loads the table (once). Returns at once off the center's thread.
  void LoadData();

  // Empty when no song has the id.
  SongItemPtr FindSongItem(long song_id);
  // FindSongItem for each id, in one trip to the center's thread (empty
  // where no song has the id).
  std::vector<SongItemPtr> FindSongItems(const std::vector<long>& song_ids);
  // One answer per id, in one trip: whether a song has it. Costs no record
  // handle per id where only presence matters.
  std::vector<bool> HasSongItems(const std::vector<long>& song_ids);
  // A consistent copy; false when no song has the id.
  bool GetSongItemCopy(long song_id, SongItem* copy);
  // Copies of many songs under one hold of the lock, one per id in order;
  // an id no song has gives a record whose SongId is -1.
  std::vector<SongItem> GetSongItemCopies(const std::vector<long>& song_ids);
  // Shows |visit| the songs of |song_ids| under one hold of the lock, in
  // order, null for an id no song has: reading a field or two of a whole
  // library costs no copy of every record. |visit| runs on the caller's
  // thread with the records locked, so it takes no other lock and calls
  // nothing back here.
  void VisitSongItems(const std::vector<long>& song_ids,
                      const std::function<void(const SongItem* song)>& visit);
  // Appends the ids stored for |path| (compared exactly): the whole-file
  // song of an audio file, or every track of a CUE sheet's audio file.
  // True when |ids| is non-empty afterwards.
  bool FindSongItem(const std::wstring& path, std::vector<long>* ids);
  // By MusicId; |song_id| (optional) gets the id, or -1.
  bool FindSongItem(long music_id, long* song_id);
  bool FindSongItemByMusicId2(long music_id2, long* song_id);

  // A new song with the next id, filled by |filler| on the caller's thread,
  // found at once and saved on the center's thread. Never looks for an
  // existing song with the same ids or path.
  long AddSongItem(const SongItemFiller& filler);

  // Change one field at once (the caller's next lookup sees it), tell the
  // observers on the main loop's next turn and save the row on the center's
  // thread, which an import may keep busy. Text fields: Title,
  // Singer, Album, FileName, FileFormat, LyricFile. Numbers: Bitrate, EndTime,
  // FileSize, Playable (non-zero = true). Other bits are ignored.
  void UpdateSongItemStringValue(long song_id,
                                 SongUpdateField field,
                                 const std::wstring& value);
  void UpdateSongItemIntegerValue(long song_id,
                                  SongUpdateField field,
                                  int value);

  // Tells the observers, on the main loop (posts itself there from other
  // threads).
  void NotifySongItemUpdated(long song_id, SongUpdateField field);
  // On the main loop only.
  void AddObserver(SongInfoChangedObserver* observer);
  void RemoveObserver(SongInfoChangedObserver* observer);

  // Turns a local path into songs: the ids already stored for it, or a new
  // whole-file song, or one song per track of a CUE sheet (with
  // |check_track_files|, only tracks whose audio file exists and is of a
  // supported type). New songs' tags are read in the background. Returns
  // the number of ids in |ids| (nothing is added when |ids| is not empty on
  // entry).
  size_t AddLocalFile(const std::wstring& path,
                      std::vector<long>* ids,
                      bool check_track_files);
  // AddLocalFile on the center's thread; |reply| gets the ids on the main
  // loop (never, when there is none). For the UI thread.
  void AddLocalFileAndReply(const std::wstring& path,
                            bool check_track_files,
                            std::function<void(std::vector<long> ids)> reply);
  // AddLocalFile of each of |paths| in one visit to the center's thread:
  // the ids of |paths|[i] are the i-th entry of the result.
  std::vector<std::vector<long>> AddLocalFiles(
      const std::vector<std::wstring>& paths,
      bool check_track_files);
  // AddLocalFile of a CUE sheet the caller has already read.
  size_t AddCueSheet(const CueSheet& sheet,
                     std::vector<long>* ids,
                     bool check_track_files);

  // The tag task, on "Velk_UpdateTagInfoThread": reads the tags of every
  // song of the batch whose file exists and whose tags were never read.
  void UpdateTagInfo(std::vector<long> song_ids);
  // Reads one file's tags into its song; false when the file could not be
  // read.
  bool ReadFileTags(const SongItem& item);
  // Reads |path|'s tags with the center's reader (in its helper processes,
  // with their time limit) on the calling thread, which a reader's wait
  // may hold up: never the UI thread. Waits for a batch being read.
  TagReader::Result ReadTagsOfFile(const std::wstring& path, FileTags* tags);

  // Runs every task posted so far to the center's and the tag thread (the
  // table writes they queued commit with the database's next batch); for
  // tests and tools.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<SongItemCenter>;

  SongItemCenter();

  // Loads the table on the center's thread, or waits for its load from
  // another thread.
  void WaitUntilLoaded();
  // RunAndWait for a caller that is not the UI thread (checked): the
  // center's thread may be busy with an import for a long time.
  void RunAndWaitOffUi(const tracked_objects::Location& from_here,
                       const std::function<void()>& body);
  // Null when unknown; any thread, after the load.
  SongItemPtr LookUpLoaded(long song_id);
  // Saves the song's row on the center's thread (posts itself there),
  // after the rows posted before.
  void SaveLater(long song_id);
  // Tells the observers on a later turn of the main loop, also when called
  // there: an update's caller is not re-entered.
  void PostNotification(long song_id, SongUpdateField field);
  // Song and field, in the order the observers hear them.
  typedef std::vector<std::pair<long, SongUpdateField>> Notifications;
  // PostNotification of each, in one task.
  void PostNotifications(Notifications notifications);

  // On the center's thread.
  void EnsureLoaded();
  SongItemPtr GetSongItem(long song_id);
  // The row goes into |rows|, which the task that made the song posts.
  void InsertSongItem(const SongItemPtr& item, CommandBatch* rows);
  long CreateSongItem(const SongItemFiller& filler, CommandBatch* rows);
  // The songs stored for an audio file: its tracks when |cue|, else the
  // whole-file song. With |record_lock_| held, on any thread.
  void InnerFindSongItemsOfFile(const std::wstring& file,
                                bool cue,
                                std::vector<long>* ids);
  void InnerAddLocalFile(const std::wstring& path,
                         std::vector<long>* ids,
                         bool check_track_files,
                         CommandBatch* rows);
  void InnerAddCueSheet(const CueSheet& sheet,
                        std::vector<long>* ids,
                        bool check_track_files,
                        CommandBatch* rows);
  // Assigns a field under the record lock; false for a bit the operation
  // does not handle.
  bool SetStringField(SongItem* item,
                      SongUpdateField field,
                      const std::wstring& value);
  bool SetIntegerField(SongItem* item, SongUpdateField field, int value);
  void SaveSongItem(const SongItem& item, CommandBatch* rows);
  void PostFileTags(long song_id,
                    TagReader::Result result,
                    const FileTags& tags);
  // The result of one file's tag reading, applied on the center's thread;
  // the observers are to hear |notifications| added.
  void ApplyFileTags(long song_id,
                     TagReader::Result result,
                     const FileTags& tags,
                     Notifications* notifications,
                     CommandBatch* rows);
  struct ReadFileTagsResult {
    long song_id;
    TagReader::Result result;
    FileTags tags;
  };
  // Results of a batch, applied in one task on the center's thread.
  void ApplyFileTagsBatch(const std::vector<ReadFileTagsResult>& results);

  void PostTagBatch(const std::vector<long>& song_ids);
  // On the tag thread: reads the batches posted so far, joined.
  void RunPendingTagBatches();

  // Taken in the constructor, so that the process-wide id source is made
  // before the center and, at exit, goes after it: adds still queued on the
  // center's thread when the program ends draw their ids from it.
  IdGenerater* const ids_;
  std::shared_ptr<DAOSongItem> dao_;
  // Guarded by |record_lock_|: written on the center's thread and by
  // AddSongItem, read from any thread.
  SongItemHolder holder_;
  bool loaded_ = false;
  // Held by the notification tasks weakly, so a task that outlives the
  // center does nothing. Touched on the main loop only.
  std::shared_ptr<ObserverList<SongInfoChangedObserver>> observers_;
  // Guards |holder_| and the fields of every record while they are
  // written and while a reader looks them up or copies them. Held only
  // for work in memory, never across a file or the database.
  base::Lock record_lock_;
  // Guards the reader's use: the tag thread's batches and any caller of
  // ReadTagsOfFile. Taken alone.
  base::Lock tag_reader_lock_;
  std::unique_ptr<TagReader> tag_reader_;
  // Set first thing in the destructor: the tag task stops at the next song.
  std::atomic<bool> closing_{false};
  // Guards the tag thread (started with the first batch) and the batches
  // waiting for it. Taken after |record_lock_| when both are held.
  base::Lock tag_thread_lock_;
  std::unique_ptr<base::Thread> tag_thread_;
  std::vector<long> pending_tag_ids_;
  bool tag_task_posted_ = false;
};

#endif  // CORE_SONGCENTER_SONG_ITEM_CENTER_H_
