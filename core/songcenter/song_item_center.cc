#include "core/songcenter/song_item_center.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/file_path.h"
#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread.h"
#include "base/utf_string_conversions.h"
#include "common/audio_file_type.h"
#include "common/id_generater.h"
#include "common/path_util.h"
#include "core/database/command_batch.h"
#include "core/database/database_manager.h"
#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/dao_song_item.h"
#include "core/songcenter/tag_reader_process.h"

namespace {

const char kTagThreadName[] = "Velk_UpdateTagInfoThread";

// The fields AddSongItem fills, in the order the filler sees them.
const SongUpdateField kFilledFields[] = {
    kSongFieldTitle,     kSongFieldSinger,     kSongFieldAlbum,
    kSongFieldFileName,  kSongFieldFileFormat, kSongFieldBitrate,
    kSongFieldLyricFile, kSongFieldStartTime,  kSongFieldEndTime,
    kSongFieldFileSize,  kSongFieldMusicId,    kSongFieldMusicId2,
    kSongFieldSingerId,  kSongFieldTrackIndex,
};

void* FieldPointer(SongItem* item, SongUpdateField field) {
  switch (field) {
    case kSongFieldTitle:
      return &item->Title;
    case kSongFieldSinger:
      return &item->Singer;
    case kSongFieldAlbum:
      return &item->Album;
    case kSongFieldFileName:
      return &item->FileName;
    case kSongFieldFileFormat:
      return &item->FileFormat;
    case kSongFieldBitrate:
      return &item->Bitrate;
    case kSongFieldLyricFile:
      return &item->LyricFile;
    case kSongFieldStartTime:
      return &item->StartTime;
    case kSongFieldEndTime:
      return &item->EndTime;
    case kSongFieldFileSize:
      return &item->FileSize;
    case kSongFieldMusicId:
      return &item->MusicId;
    case kSongFieldMusicId2:
      return &item->MusicId2;
    case kSongFieldSingerId:
      return &item->SingerId;
    case kSongFieldTrackIndex:
      return &item->TrackIndex;
    default:
      return nullptr;
  }
}

// A regular file at an absolute path: what the tag reader may open (a pipe
// or device would block it).
bool IsReadableAudioFile(const std::wstring& path) {
  if (!FileExists(path))
    return false;
  struct stat info;
  return stat(WideToUTF8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The leading decimal digits of |text| (tags may give "1234.5"); false when
// there are none.
bool ParseLeadingInt(const std::wstring& text, int64_t* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
    ++i;
  int64_t result = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (result < std::numeric_limits<int32_t>::max())
      result = result * 10 + (text[i] - L'0');
    ++digits;
  }
  if (digits == 0)
    return false;
  *value = std::min<int64_t>(result, std::numeric_limits<int32_t>::max());
  return true;
}

std::wstring HelperPath() {
  return GetModuleDirectory() + L"/qirvo_tag_reader";
}

}  // namespace

SongItemCenter::SongItemCenter()
    : SongItemCenter(DatabaseManager::GetInstance(),
                     std::make_unique<TagReaderProcess>(HelperPath())) {}

SongItemCenter::SongItemCenter(DatabaseManager* database,
                               std::unique_ptr<TagReader> tag_reader)
    : baseutils::ThreadInSelf("SongItemCenter"),
      ids_(IdGenerater::GetInstance()),
      dao_(std::make_shared<DAOSongItem>()),
      observers_(std::make_shared<ObserverList<SongInfoChangedObserver>>()),
      tag_reader_(std::move(tag_reader)) {
  database->InitTable(dao_);
}

SongItemCenter::~SongItemCenter() {
  closing_ = true;
  std::unique_ptr<base::Thread> tag_thread;
  {
    base::AutoLock lock(tag_thread_lock_);
    tag_thread = std::move(tag_thread_);
  }
  // The running batch ends after the song it is reading; it still reaches
  // the center's thread, which runs until after this.
  tag_thread.reset();
  StopThread();
}

void SongItemCenter::LoadData() {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(this, &SongItemCenter::LoadData));
    return;
  }
  EnsureLoaded();
}

void SongItemCenter::EnsureLoaded() {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (loaded_)
    return;
  loaded_ = true;
  dao_->loaded_event().Reset();
  DAOSongItem::ItemList items;
  dao_->LoadAllItems(
      [&items](const DAOSongItem::ItemList& loaded) { items = loaded; });
  std::vector<long> batch;
  batch.reserve(items.size());
  {
    base::AutoLock lock(record_lock_);
    for (const SongItemPtr& item : items) {
      holder_.AddItem(item);
      // Only songs the tag task would read: with none, its thread is not
      // started at all.
      if (!item->FileName.empty() && !(item->UpdateStatus & kSongTagsRead))
        batch.push_back(item->SongId);
      ids_->UpdateSongId(item->SongId);
    }
  }
  dao_->loaded_event().Signal();
  PostTagBatch(batch);
}

SongItemPtr SongItemCenter::GetSongItem(long song_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  EnsureLoaded();
  base::AutoLock lock(record_lock_);
  return holder_.Find(song_id);
}

void SongItemCenter::WaitUntilLoaded() {
  if (BelongsToSelfThread()) {
    EnsureLoaded();
    return;
  }
  if (dao_->loaded_event().IsSignaled())
    return;
  // Once per run: every task of the center's thread loads the table before
  // its own work, so this waits for the load and never for an import.
  LoadData();
  dao_->loaded_event().Wait();
}

void SongItemCenter::RunAndWaitOffUi(const tracked_objects::Location& from_here,
                                     const std::function<void()>& body) {
  DCHECK(!baseutils::IsOnMainLoop())
      << "the UI thread waits on the song center's thread";
  RunAndWait(from_here, body);
}

SongItemPtr SongItemCenter::FindSongItem(long song_id) {
  return LookUpLoaded(song_id);
}

std::vector<SongItemPtr> SongItemCenter::FindSongItems(
    const std::vector<long>& song_ids) {
  WaitUntilLoaded();
  std::vector<SongItemPtr> items;
  items.reserve(song_ids.size());
  base::AutoLock lock(record_lock_);
  for (long song_id : song_ids)
    items.push_back(holder_.Find(song_id));
  return items;
}

std::vector<bool> SongItemCenter::HasSongItems(
    const std::vector<long>& song_ids) {
  WaitUntilLoaded();
  std::vector<bool> known(song_ids.size(), false);
  base::AutoLock lock(record_lock_);
  for (size_t i = 0; i < song_ids.size(); ++i)
    known[i] = holder_.Contains(song_ids[i]);
  return known;
}

bool SongItemCenter::GetSongItemCopy(long song_id, SongItem* copy) {
  WaitUntilLoaded();
  base::AutoLock lock(record_lock_);
  SongItemPtr item = holder_.Find(song_id);
  if (!item)
    return false;
  *copy = *item;
  return true;
}

std::vector<SongItem> SongItemCenter::GetSongItemCopies(
    const std::vector<long>& song_ids) {
  std::vector<SongItem> copies(song_ids.size());
  size_t next = 0;
  VisitSongItems(song_ids, [&](const SongItem* song) {
    if (song)
      copies[next] = *song;
    ++next;
  });
  return copies;
}

void SongItemCenter::VisitSongItems(
    const std::vector<long>& song_ids,
    const std::function<void(const SongItem* song)>& visit) {
  WaitUntilLoaded();
  base::AutoLock lock(record_lock_);
  for (long song_id : song_ids)
    visit(holder_.Find(song_id).get());
}

bool SongItemCenter::FindSongItem(const std::wstring& path,
                                  std::vector<long>* ids) {
  WaitUntilLoaded();
  // A sheet is read before the lock: the records wait for no file.
  const bool cue = IsCueSheetFile(path);
  const std::wstring file = cue ? GetCueSheetAudioFile(path) : path;
  base::AutoLock lock(record_lock_);
  InnerFindSongItemsOfFile(file, cue, ids);
  return !ids->empty();
}

bool SongItemCenter::FindSongItem(long music_id, long* song_id) {
  WaitUntilLoaded();
  base::AutoLock lock(record_lock_);
  const long found = holder_.FindMusicId(music_id);
  if (song_id)
    *song_id = found;
  return found != -1;
}

bool SongItemCenter::FindSongItemByMusicId2(long music_id2, long* song_id) {
  WaitUntilLoaded();
  base::AutoLock lock(record_lock_);
  const long found = holder_.FindMusicId2(music_id2);
  if (song_id)
    *song_id = found;
  return found != -1;
}

void SongItemCenter::InnerFindSongItemsOfFile(const std::wstring& file,
                                              bool cue,
                                              std::vector<long>* ids) {
  record_lock_.AssertAcquired();
  const std::vector<long>* stored = holder_.FindFile(file);
  if (!stored)
    return;
  for (long id : *stored) {
    SongItemPtr item = holder_.Find(id);
    if (!item)
      continue;
    if (cue && item->TrackIndex != 0) {
      ids->push_back(id);
    } else if (!cue && item->TrackIndex == 0) {
      ids->push_back(id);
      return;
    }
  }
}

long SongItemCenter::AddSongItem(const SongItemFiller& filler) {
  auto item = std::make_shared<SongItem>();
  if (filler) {
    for (SongUpdateField field : kFilledFields)
      filler(field, FieldPointer(item.get(), field));
  }
  // Known at once on the caller's thread (ids come from the process-wide
  // source, which the load has moved past the stored ones); the row is
  // written on the center's thread, before any change posted after this.
  WaitUntilLoaded();
  item->SongId = ids_->NewSongId();
  {
    base::AutoLock lock(record_lock_);
    holder_.AddItem(item);
  }
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, row = *item] { dao_->InsertItem(row); }));
  return item->SongId;
}

long SongItemCenter::CreateSongItem(const SongItemFiller& filler,
                                    CommandBatch* rows) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  auto item = std::make_shared<SongItem>();
  if (filler) {
    for (SongUpdateField field : kFilledFields)
      filler(field, FieldPointer(item.get(), field));
  }
  item->SongId = ids_->NewSongId();
  InsertSongItem(item, rows);
  return item->SongId;
}

void SongItemCenter::InsertSongItem(const SongItemPtr& item,
                                    CommandBatch* rows) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  {
    base::AutoLock lock(record_lock_);
    if (holder_.Contains(item->SongId))
      return;
  }
  // The record is known in memory even when the table cannot take it; the
  // database layer reports its own failures.
  dao_->InsertItem(*item, rows);
  base::AutoLock lock(record_lock_);
  holder_.AddItem(item);
}

bool SongItemCenter::SetStringField(SongItem* item,
                                    SongUpdateField field,
                                    const std::wstring& value) {
  base::AutoLock lock(record_lock_);
  switch (field) {
    case kSongFieldTitle:
      item->Title = value;
      return true;
    case kSongFieldSinger:
      item->Singer = value;
      return true;
    case kSongFieldAlbum:
      item->Album = value;
      return true;
    case kSongFieldFileFormat:
      item->FileFormat = value;
      return true;
    case kSongFieldLyricFile:
      item->LyricFile = value;
      return true;
    case kSongFieldFileName:
      holder_.MoveFile(item->SongId, item->FileName, value);
      item->FileName = value;
      return true;
    default:
      return false;
  }
}

bool SongItemCenter::SetIntegerField(SongItem* item,
                                     SongUpdateField field,
                                     int value) {
  base::AutoLock lock(record_lock_);
  switch (field) {
    case kSongFieldBitrate:
      item->Bitrate = value;
      return true;
    case kSongFieldEndTime:
      item->EndTime = value;
      return true;
    case kSongFieldFileSize:
      item->FileSize = value;
      return true;
    case kSongFieldPlayable:
      item->Playable = value != 0;
      return true;
    default:
      return false;
  }
}

void SongItemCenter::SaveSongItem(const SongItem& item, CommandBatch* rows) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  SongItem copy;
  {
    // Another thread's update may be changing the record.
    base::AutoLock lock(record_lock_);
    copy = item;
  }
  dao_->UpdateItem(copy, rows);
}

SongItemPtr SongItemCenter::LookUpLoaded(long song_id) {
  WaitUntilLoaded();
  base::AutoLock lock(record_lock_);
  return holder_.Find(song_id);
}

void SongItemCenter::SaveLater(long song_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &SongItemCenter::SaveLater, song_id));
    return;
  }
  if (SongItemPtr item = GetSongItem(song_id)) {
    CommandBatch rows(dao_->database_manager());
    SaveSongItem(*item, &rows);
  }
}

void SongItemCenter::UpdateSongItemStringValue(long song_id,
                                               SongUpdateField field,
                                               const std::wstring& value) {
  SongItemPtr item = LookUpLoaded(song_id);
  if (!item || !SetStringField(item.get(), field, value))
    return;
  SaveLater(song_id);
  PostNotification(song_id, field);
}

void SongItemCenter::UpdateSongItemIntegerValue(long song_id,
                                                SongUpdateField field,
                                                int value) {
  SongItemPtr item = LookUpLoaded(song_id);
  if (!item || !SetIntegerField(item.get(), field, value))
    return;
  SaveLater(song_id);
  PostNotification(song_id, field);
}

void SongItemCenter::NotifySongItemUpdated(long song_id,
                                           SongUpdateField field) {
  if (baseutils::IsOnMainLoop()) {
    FOR_EACH_OBSERVER(SongInfoChangedObserver, *observers_,
                      OnSongItemUpdated(song_id, field));
    return;
  }
  PostNotification(song_id, field);
}

void SongItemCenter::PostNotification(long song_id, SongUpdateField field) {
  PostNotifications({{song_id, field}});
}

void SongItemCenter::PostNotifications(Notifications notifications) {
  if (notifications.empty())
    return;
  std::weak_ptr<ObserverList<SongInfoChangedObserver>> weak = observers_;
  auto notify = [weak, notifications = std::move(notifications)] {
    auto observers = weak.lock();
    for (size_t i = 0; observers && i < notifications.size(); ++i) {
      FOR_EACH_OBSERVER(
          SongInfoChangedObserver, *observers,
          OnSongItemUpdated(notifications[i].first, notifications[i].second));
    }
  };
  baseutils::PostToMainLoop(FROM_HERE, baseutils::NewFunctionTask(notify));
}

void SongItemCenter::AddObserver(SongInfoChangedObserver* observer) {
  observers_->AddObserver(observer);
}

void SongItemCenter::RemoveObserver(SongInfoChangedObserver* observer) {
  observers_->RemoveObserver(observer);
}

void SongItemCenter::PostTagBatch(const std::vector<long>& song_ids) {
  base::AutoLock lock(tag_thread_lock_);
  if (closing_ || song_ids.empty())
    return;
  if (!tag_thread_) {
    tag_thread_ = std::make_unique<base::Thread>(kTagThreadName);
    if (!tag_thread_->StartWithOptions(base::Thread::Options())) {
      tag_thread_.reset();
      return;
    }
  }
  // Batches that arrive while the tag thread is busy join into one, which
  // its helpers can read in parallel (an import adds one file at a time).
  pending_tag_ids_.insert(pending_tag_ids_.end(), song_ids.begin(),
                          song_ids.end());
  if (tag_task_posted_)
    return;
  tag_task_posted_ = true;
  tag_thread_->message_loop()->PostTask(
      FROM_HERE,
      NewRunnableMethod(this, &SongItemCenter::RunPendingTagBatches));
}

void SongItemCenter::RunPendingTagBatches() {
  for (;;) {
    std::vector<long> song_ids;
    {
      base::AutoLock lock(tag_thread_lock_);
      if (pending_tag_ids_.empty()) {
        tag_task_posted_ = false;
        return;
      }
      song_ids.swap(pending_tag_ids_);
    }
    UpdateTagInfo(std::move(song_ids));
  }
}

void SongItemCenter::UpdateTagInfo(std::vector<long> song_ids) {
  // Every file to read is looked up before the first is read, a slice at
  // a time in a short visit to the center's thread each: a visit between
  // reads waited behind the results being applied there, with the helpers
  // idle.
  const size_t kSlice = 256;
  std::vector<std::pair<long, std::wstring>> files;
  for (size_t first = 0; first < song_ids.size(); first += kSlice) {
    if (closing_)
      return;
    const size_t last = std::min(song_ids.size(), first + kSlice);
    RunAndWait(FROM_HERE, [&] {
      EnsureLoaded();
      base::AutoLock lock(record_lock_);
      for (size_t i = first; i < last; ++i) {
        SongItemPtr item = holder_.Find(song_ids[i]);
        if (item && !item->FileName.empty() &&
            !(item->UpdateStatus & kSongTagsRead)) {
          files.emplace_back(item->SongId, item->FileName);
        }
      }
    });
  }
  // The reader is taken a slice at a time, so that a file read on its own
  // (for the song's information) waits for a slice, not the whole batch.
  for (size_t first = 0; first < files.size(); first += kSlice) {
    if (closing_)
      return;
    const size_t last = std::min(files.size(), first + kSlice);
    std::vector<long> ids;
    std::vector<std::wstring> paths;
    for (size_t i = first; i < last; ++i) {
      if (!IsReadableAudioFile(files[i].second))
        continue;
      ids.push_back(files[i].first);
      paths.push_back(std::move(files[i].second));
    }
    if (paths.empty())
      continue;
    if (!tag_reader_) {
      for (long id : ids)
        PostFileTags(id, TagReader::kOpenFailed, FileTags());
      continue;
    }
    // Results go to the center's thread a handful at a time: one task per
    // file kept that thread waking for each.
    const size_t kResultsPerTask = 32;
    std::vector<ReadFileTagsResult> results;
    auto post = [this, &results] {
      if (results.empty())
        return;
      PostToSelf(FROM_HERE,
                 NewRunnableMethod(this, &SongItemCenter::ApplyFileTagsBatch,
                                   std::move(results)));
      results.clear();
    };
    base::AutoLock reading(tag_reader_lock_);
    tag_reader_->ReadTagsBatch(
        paths, [this] { return closing_.load(); },
        [&](size_t index, TagReader::Result result, const FileTags& tags) {
          results.push_back({ids[index], result, tags});
          if (results.size() >= kResultsPerTask)
            post();
        });
    post();
  }
}

void SongItemCenter::ApplyFileTagsBatch(
    const std::vector<ReadFileTagsResult>& results) {
  // The batch's changes reach the main loop in one task, in order: a task
  // per field kept the UI waking six times for each song of an import.
  // Their rows go the same way, in one task to the database thread.
  Notifications notifications;
  {
    CommandBatch rows(dao_->database_manager());
    for (const ReadFileTagsResult& read : results) {
      ApplyFileTags(read.song_id, read.result, read.tags, &notifications,
                    &rows);
    }
  }
  PostNotifications(std::move(notifications));
}

void SongItemCenter::PostFileTags(long song_id,
                                  TagReader::Result result,
                                  const FileTags& tags) {
  PostToSelf(FROM_HERE,
             NewRunnableMethod(
                 this, &SongItemCenter::ApplyFileTagsBatch,
                 std::vector<ReadFileTagsResult>{{song_id, result, tags}}));
}

bool SongItemCenter::ReadFileTags(const SongItem& item) {
  FileTags tags;
  TagReader::Result result = ReadTagsOfFile(item.FileName, &tags);
  PostFileTags(item.SongId, result, tags);
  return result == TagReader::kRead;
}

TagReader::Result SongItemCenter::ReadTagsOfFile(const std::wstring& path,
                                                 FileTags* tags) {
  base::AutoLock reading(tag_reader_lock_);
  return tag_reader_ ? tag_reader_->ReadTags(path, tags)
                     : TagReader::kOpenFailed;
}

void SongItemCenter::ApplyFileTags(long song_id,
                                   TagReader::Result result,
                                   const FileTags& tags,
                                   Notifications* notifications,
                                   CommandBatch* rows) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  SongItemPtr item = GetSongItem(song_id);
  if (!item)
    return;
  auto notify = [&](SongUpdateField field) {
    notifications->emplace_back(song_id, field);
  };
  bool whole_file = false;
  bool no_length = false;
  {
    // An update on another thread may be changing the record.
    base::AutoLock lock(record_lock_);
    whole_file = item->TrackIndex == 0;
    no_length = item->EndTime == item->StartTime;
  }
  if (result == TagReader::kRead) {
    const std::pair<SongUpdateField, const std::wstring*> texts[] = {
        {kSongFieldTitle, &tags.title},
        {kSongFieldSinger, &tags.performer},
        {kSongFieldAlbum, &tags.album},
    };
    for (const auto& text : texts) {
      // A blank tag never erases what the song has, and a CUE track keeps
      // the sheet's texts: the image's tags name the whole album.
      if (whole_file && !text.second->empty() &&
          SetStringField(item.get(), text.first, *text.second)) {
        notify(text.first);
      }
    }
    int64_t value = 0;
    if ((whole_file || no_length) && ParseLeadingInt(tags.duration, &value)) {
      SetIntegerField(item.get(), kSongFieldEndTime, static_cast<int>(value));
      notify(kSongFieldEndTime);
    }
    if (ParseLeadingInt(tags.bit_rate, &value)) {
      SetIntegerField(item.get(), kSongFieldBitrate,
                      static_cast<int>(value / 1000));
      notify(kSongFieldBitrate);
    }
  }
  // A file that could not be opened is tried again at the next start; one
  // that broke the reader is not, since it would break it again.
  if (result != TagReader::kOpenFailed) {
    base::AutoLock lock(record_lock_);
    item->UpdateStatus |= kSongTagsRead;
  }
  SaveSongItem(*item, rows);
  notify(kSongFieldAll);
}

void SongItemCenter::WaitForIdle() {
  // The tag thread may post to the center's thread and back; two rounds
  // drain a batch that was running when this began.
  for (int round = 0; round < 2; ++round) {
    RunAndWait(FROM_HERE, [] {});
    base::WaitableEvent done(true, false);
    bool posted = false;
    {
      base::AutoLock lock(tag_thread_lock_);
      if (tag_thread_ && tag_thread_->message_loop()) {
        tag_thread_->message_loop()->PostTask(
            FROM_HERE, baseutils::NewFunctionTask([&done] { done.Signal(); }));
        posted = true;
      }
    }
    if (posted)
      done.Wait();
  }
  RunAndWait(FROM_HERE, [] {});
}
