// Events, mutexes and semaphores (internal). One class for the three: their
// state is a SyncState guarded by a lock, kept in the process's memory for
// unnamed objects and in a shared-memory segment for named ones.
//
// Named objects: a segment per name in /dev/shm, called
// "<prefix><namespace>-<encoded name>" where the prefix is per user
// ("qirvo-<uid>-", or $PLATFORM_SHM_PREFIX) and the namespace is "L" for
// unprefixed and "Local\" names, "G" for "Global\" names. Segments are
// created mode 0600 under a temporary name, initialised, then linked into
// place, so nobody sees a half-made object. The segment records which
// processes have it open; the last one to close it removes it, and an opener
// that finds only dead processes recorded treats the name as free (as the
// platform destroys an object with its last handle).
//
// The segment's layout holds pthread mutexes and atomics: it is shared only
// between processes of this build on this machine and is checked by a magic
// number and a layout word that includes its size (never written to disk).
//
// A named mutex's owner also holds a robust pthread mutex (the token) in the
// segment; when the owning process dies, the kernel marks the token's word
// OWNER_DIED and wakes a waiter, which then releases the mutex as abandoned.
// A thread that ends while owning mutexes abandons them itself (thread_data).

#ifndef PLATFORM_KERNEL_SYNC_H_
#define PLATFORM_KERNEL_SYNC_H_

#include <pthread.h>

#include <memory>
#include <string>

#include "platform/kernel/wait.h"

namespace platform {
namespace kernel {

enum class SyncKind : uint32_t { kEvent = 1, kMutex = 2, kSemaphore = 3 };

struct SyncState {
  std::atomic<uint32_t> change;
  std::atomic<uint32_t> waiters;
  uint32_t manual_reset;
  uint32_t signaled;
  int32_t count;
  int32_t maximum;
  uint32_t owner_tid;
  uint32_t owner_pid;
  uint32_t recursion;
  uint32_t abandoned;
};

struct SharedSegment;

// The variable that sets the prefix of a process's named objects, and the
// prefix it makes for a process of user |uid| (|variable| null or empty:
// the user's own). Processes of one prefix share their named objects: they
// are one session.
constexpr char kShmPrefixVariable[] = "PLATFORM_SHM_PREFIX";
std::string ShmPrefixOf(const char* variable, unsigned uid);

// The key ("<namespace>:<UTF-8 name>") and the /dev/shm file of a named
// object (see above); other kinds of named objects add a suffix of their own.
void NamedObjectPath(const std::wstring& name,
                     std::string* key,
                     std::string* path);

struct SyncParams {
  // Events.
  bool manual_reset = false;
  bool initial_state = false;
  // Mutexes.
  bool initial_owner = false;
  // Semaphores.
  LONG initial_count = 0;
  LONG maximum_count = 1;
};

class SyncObject : public WaitableObject,
                   public std::enable_shared_from_this<SyncObject> {
 public:
  ~SyncObject() override;

  // An unnamed object.
  static std::shared_ptr<SyncObject> Create(SyncKind kind,
                                            const SyncParams& params);
  // A named object: the existing one of that name (last error
  // ERROR_ALREADY_EXISTS, params ignored) or a new one (ERROR_SUCCESS).
  // Null on failure with the last error set (ERROR_INVALID_HANDLE when the
  // name belongs to an object of another kind).
  static std::shared_ptr<SyncObject> CreateNamed(SyncKind kind,
                                                 const std::wstring& name,
                                                 const SyncParams& params);
  // The existing named object, or null with ERROR_FILE_NOT_FOUND.
  static std::shared_ptr<SyncObject> OpenNamed(SyncKind kind,
                                               const std::wstring& name);

  SyncKind kind() const { return kind_; }

  const std::atomic<uint32_t>* change_word() const override {
    return &state_->change;
  }
  bool change_word_shared() const override { return segment_ != nullptr; }
  std::atomic<uint32_t>* waiter_count() override { return &state_->waiters; }
  void LockState() override;
  void UnlockState() override;
  bool named() const override { return segment_ != nullptr; }
  const std::string& order_name() const override { return key_; }
  bool CanAcquire(uint32_t tid) override;
  bool Acquire(uint32_t tid) override;
  void Refresh() override;
  bool ExtraWaitWord(uint32_t tid, FutexWaitEntry* entry) override;

  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL ReleaseMutex();
  BOOL ReleaseSemaphore(LONG count, LONG* previous);

  // The calling thread ends owning this mutex: release it as abandoned.
  void AbandonByCurrentThread();

  // Process exit: give up this process's openings of every named object.
  static void ReleaseAllAtExit();

 private:
  explicit SyncObject(SyncKind kind);
  static std::shared_ptr<SyncObject> OpenImpl(SyncKind kind,
                                              const std::wstring& name,
                                              const SyncParams& params,
                                              bool create);
  // With the state lock held: a named mutex whose owner died is released as
  // abandoned. Returns true when it did so.
  bool ReapDeadOwner();
  std::atomic<uint32_t>* token_word() const;

  const SyncKind kind_;
  SyncState* state_ = nullptr;
  // Unnamed objects.
  SyncState own_state_{};
  pthread_mutex_t own_lock_;
  // Named objects.
  SharedSegment* segment_ = nullptr;
  std::string key_;   // namespace + name, UTF-8
  std::string path_;  // the segment file
  std::atomic<bool> released_at_exit_{false};
};

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_SYNC_H_
