/*
 * Keeps an ini in memory and writes its changes to disk, at once or on a timer tick. A change
 * marks the ini dirty under lock_; a save clones it under that lock, then writes the clone holding
 * only save_lock_. Sequence numbers keep an older clone from replacing a newer one. A tick starts
 * the one-shot timer again only if changes remain.
 */
#include "common/auto_save_file.h"

#include <utility>

#include "base/logging.h"
#include "base/string_number_conversions.h"

const wchar_t kQirvoConfigSection[] = L"QirvoConfig";

namespace {

const int64_t kDefaultSavePeriodMs = 1000;

}  // namespace

AutoSaveFile::AutoSaveFile(const std::wstring& path, bool save_immediately)
    : AutoSaveFile(path,
                   save_immediately,
                   base::TimeDelta::FromMilliseconds(kDefaultSavePeriodMs)) {}

AutoSaveFile::AutoSaveFile(const std::wstring& path,
                           base::TimeDelta save_period)
    : AutoSaveFile(path, false, save_period) {}

AutoSaveFile::AutoSaveFile(const std::wstring& path,
                           bool save_immediately,
                           base::TimeDelta save_period)
    : save_immediately_(save_immediately),
      save_period_(save_period),
      dirty_(false),
      ini_(new CIniFile(path)),
      snapshot_sequence_(0),
      saved_sequence_(0) {
  // Immediate mode needs no message loop, so timer_loop_ stays null there.
  if (!save_immediately_)
    timer_loop_ = base::MessageLoopProxy::CreateForCurrentThread();
}

AutoSaveFile::~AutoSaveFile() {
  // First, so no tick reaches a half-destroyed object.
  save_timer_.Stop();
  SaveIfDirty();
}

void AutoSaveFile::Lock() {
  lock_.Acquire();
}

void AutoSaveFile::Unlock() {
  lock_.Release();
}

std::wstring AutoSaveFile::ReadString(const std::wstring& section,
                                      const std::wstring& key,
                                      const std::wstring& default_value) {
  base::AutoLock lock(lock_);
  return ini_->GetString(section, key, default_value);
}

int64_t AutoSaveFile::ReadInt64(const std::wstring& section,
                                const std::wstring& key,
                                int64_t default_value) {
  // Takes no lock itself: lock_ is not recursive, so acquiring it again under the caller's Lock()
  // would deadlock.
  std::wstring text = ini_->GetString(section, key, std::wstring());
  if (text.empty())
    return default_value;
  int64 value = 0;
  if (!base::StringToInt64Range16(text.begin(), text.end(), &value))
    return default_value;
  return value;
}

bool AutoSaveFile::IsValueUnchanged(const std::wstring& section,
                                    const std::wstring& key,
                                    const std::wstring& value) {
  base::AutoLock lock(lock_);
  // GetString gives an empty text for a missing key too. Without HasKey, writing an empty value to
  // a new key would pass as unchanged and be dropped.
  return ini_->HasKey(section, key) &&
         ini_->GetString(section, key, std::wstring()) == value;
}

bool AutoSaveFile::WriteString(const std::wstring& section,
                               const std::wstring& key,
                               const std::wstring& value) {
  if (IsValueUnchanged(section, key, value))
    return true;
  bool arm = false;
  {
    base::AutoLock lock(lock_);
    dirty_ = true;
    ini_->SetValue(section, key, value);
    // Of 50 quick changes in timer mode, the first finds the timer unarmed and starts it; the
    // other 49 only update the ini.
    arm = !save_immediately_ && !timer_armed_;
    timer_armed_ = timer_armed_ || arm;
  }
  if (save_immediately_) {
    SaveIfDirty();
  } else if (arm && timer_loop_) {
    if (timer_loop_->BelongsToCurrentThread()) {
      StartSaveTimer();
    } else {
      // The task's reference keeps the file until the timer's thread had it.
      timer_loop_->PostTask(
          FROM_HERE,
          base::Bind(
              [](scoped_refptr<AutoSaveFile> file) { file->StartSaveTimer(); },
              scoped_refptr<AutoSaveFile>(this)));
    }
  }
  return true;
}

bool AutoSaveFile::WriteInt(const std::wstring& section,
                            const std::wstring& key,
                            int value) {
  return WriteString(section, key, base::IntToString16(value));
}

bool AutoSaveFile::WriteBool(const std::wstring& key, bool value) {
  return WriteString(kQirvoConfigSection, key, value ? L"1" : L"0");
}

void AutoSaveFile::SaveIfDirty() {
  SaveSnapshotIfDirty();
}

AutoSaveFile::SaveResult AutoSaveFile::SaveSnapshotIfDirty() {
  try {
    std::unique_ptr<CIniFile> snapshot;
    uint64_t sequence = 0;
    {
      base::AutoLock lock(lock_);
      if (!dirty_)
        return kNothingToSave;
      // Cleared together with the cloning, not after the write, so a change made during the write
      // sets it again and is not lost.
      dirty_ = false;
      snapshot = ini_->Clone();
      sequence = ++snapshot_sequence_;
    }
    // Threads may arrive here out of order. If snapshot 2 is written first, saved_sequence_ is 2
    // and snapshot 1 is dropped; clones are whole, so 2 already holds its changes. If writing 2
    // fails, saved_sequence_ stays lower and 1 is still written.
    base::AutoLock save_lock(save_lock_);
    // A snapshot taken after ours is already on disk: ours is stale.
    if (sequence < saved_sequence_)
      return kNothingToSave;
    if (snapshot->Save()) {
      saved_sequence_ = sequence;
      return kSaved;
    }
    base::AutoLock lock(lock_);
    dirty_ = true;
    return kSaveFailed;
  } catch (...) {
    // An allocation failure here must not take down the caller; the
    // changes stay in memory.
    base::AutoLock lock(lock_);
    // The flag may have been cleared before the exception, so it is set again for the next save.
    dirty_ = true;
    return kSaveFailed;
  }
}

bool AutoSaveFile::IsSaveTimerArmed() {
  base::AutoLock lock(lock_);
  return timer_armed_;
}

void AutoSaveFile::StartSaveTimer() {
  if (!save_timer_.IsRunning())
    save_timer_.Start(FROM_HERE, save_period_, this,
                      &AutoSaveFile::OnSaveTimer);
}

void AutoSaveFile::OnSaveTimer() {
  const bool saved = SaveSnapshotIfDirty() == kSaved;
  // A change since the snapshot, or a failed write, waits for another tick.
  bool again = false;
  {
    base::AutoLock lock(lock_);
    // Reading dirty_ and setting timer_armed_ under one lock leaves no gap: an earlier change is
    // seen here, and a later one finds the timer either due again or free to arm.
    again = dirty_;
    timer_armed_ = again;
  }
  if (again)
    StartSaveTimer();
  // Runs without lock_ held, so the callback may write to the file itself.
  if (timer_tick_callback_)
    timer_tick_callback_(saved);
}

void AutoSaveFile::SetTimerTickCallbackForTesting(
    std::function<void(bool)> callback) {
  timer_tick_callback_ = std::move(callback);
}
