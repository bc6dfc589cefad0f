// An ini file shared between threads and written back on its own: either
// at once after every change (immediate mode) or by a timer on the
// constructing thread's message loop, one second after the first change by
// default, which coalesces any number of changes into one write. The timer
// runs only while changes wait, so an idle program is not woken for it.
// Writes happen outside the lock on a snapshot, so writers never wait for
// the disk.
//
//   scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path, false));
//   file->Lock();
//   file->GetIniFile()->Load();
//   file->Unlock();
//   file->WriteInt(L"QirvoConfig", L"Volume", 80);

#ifndef COMMON_AUTO_SAVE_FILE_H_
#define COMMON_AUTO_SAVE_FILE_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "base/timer.h"
#include "common/ini_file.h"

// The settings section, shared by the configuration model and WriteBool.
extern const wchar_t kQirvoConfigSection[];

class AutoSaveFile : public base::RefCountedThreadSafe<AutoSaveFile> {
 public:
  // The ini over |path|, not loaded. Without |save_immediately| the save
  // timer runs on the current thread's message loop, which must exist (a
  // change on another thread starts it there); that thread must also drop
  // the last reference.
  AutoSaveFile(const std::wstring& path, bool save_immediately);
  // Timer mode with another period (tests).
  AutoSaveFile(const std::wstring& path, base::TimeDelta save_period);

  // Held by the owner around Load and around groups of direct reads.
  void Lock();
  void Unlock();
  CIniFile* GetIniFile() { return ini_.get(); }

  std::wstring ReadString(const std::wstring& section,
                          const std::wstring& key,
                          const std::wstring& default_value);
  // The caller holds the lock. |default_value| unless the whole stored
  // text is a decimal number.
  int64_t ReadInt64(const std::wstring& section,
                    const std::wstring& key,
                    int64_t default_value);
  bool IsValueUnchanged(const std::wstring& section,
                        const std::wstring& key,
                        const std::wstring& value);

  // Always true. A value equal to the stored one changes nothing.
  bool WriteString(const std::wstring& section,
                   const std::wstring& key,
                   const std::wstring& value);
  bool WriteInt(const std::wstring& section,
                const std::wstring& key,
                int value);
  // "1" or "0" in the settings section.
  bool WriteBool(const std::wstring& key, bool value);

  // Whether a save is due: changes wait for the timer.
  bool IsSaveTimerArmed();

  // Writes a snapshot when something changed since the last one. When
  // several threads save at once the newest snapshot is the one left on
  // disk; a failed write leaves the file dirty, to be tried again.
  void SaveIfDirty();

  // Tests: called on the timer's thread after every tick with whether the
  // tick wrote the file.
  void SetTimerTickCallbackForTesting(std::function<void(bool)> callback);

 private:
  friend class base::RefCountedThreadSafe<AutoSaveFile>;

  enum SaveResult { kNothingToSave, kSaved, kSaveFailed };

  AutoSaveFile(const std::wstring& path,
               bool save_immediately,
               base::TimeDelta save_period);
  ~AutoSaveFile();

  SaveResult SaveSnapshotIfDirty();
  // On the timer's thread.
  void StartSaveTimer();
  void OnSaveTimer();

  const bool save_immediately_;
  const base::TimeDelta save_period_;
  // Guards dirty_, timer_armed_, ini_ and snapshot_sequence_.
  base::Lock lock_;
  bool dirty_;
  // A change started the timer (or asked its thread to): later changes
  // ride on that tick.
  bool timer_armed_ = false;
  std::unique_ptr<CIniFile> ini_;
  // Snapshots are numbered as they are taken; a save that finds a newer
  // one already written skips its own.
  uint64_t snapshot_sequence_;
  // Held around each disk write; taken before |lock_| when both are held.
  base::Lock save_lock_;
  uint64_t saved_sequence_;
  scoped_refptr<base::MessageLoopProxy> timer_loop_;
  base::OneShotTimer<AutoSaveFile> save_timer_;
  std::function<void(bool)> timer_tick_callback_;

  DISALLOW_COPY_AND_ASSIGN(AutoSaveFile);
};

#endif  // COMMON_AUTO_SAVE_FILE_H_
