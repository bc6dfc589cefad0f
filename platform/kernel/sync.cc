// Events, mutexes and semaphores; named ones in shared memory (see sync.h).

#include "platform/kernel/sync.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/kernel/text.h"
#include "platform/kernel/thread_data.h"

namespace platform {
namespace kernel {

namespace {

constexpr uint32_t kMagic = 0x4E595351;  // "QSYN"
constexpr int kMaxOpeners = 64;
// The kernel's robust-futex bits in a robust pthread mutex's lock word.
constexpr uint32_t kFutexWaiters = 0x80000000u;
// Set by the kernel when a thread ends while holding a robust mutex. Reading this bit shows a dead
// owner without trying to take the token.
constexpr uint32_t kFutexOwnerDied = 0x40000000u;
// Thread id of the holder; zero means that nobody holds the lock.
constexpr uint32_t kFutexTidMask = 0x3fffffffu;

}  // namespace

// One entry per process. The count passes one when a process opens a name again while its previous
// SyncObject for that name is still in its destructor.
struct SegmentOpener {
  int32_t pid;
  uint32_t count;  // mappings of the segment in that process
};

// Content of one file in /dev/shm. The lock is held briefly around a state change, while the token
// stays locked for as long as a thread owns the mutex, so the kernel flags the token if that
// thread dies. Magic and layout are checked before the lock is touched, since in a file of another
// layout the lock could lie elsewhere.
struct SharedSegment {
  uint32_t magic;
  uint32_t layout;
  uint32_t kind;
  uint32_t dead;  // set (under lock) by the process that removes the file
  pthread_mutex_t lock;   // robust, process-shared: guards everything below
  pthread_mutex_t token;  // robust, process-shared: held by a mutex's owner
  uint32_t opener_count;
  SegmentOpener openers[kMaxOpeners];
  SyncState state;
};

namespace {

// Puts a constant in the top byte and the struct size below it, so a segment whose struct has
// another size is refused instead of misread.
constexpr uint32_t kLayout =
    (1u << 24) | static_cast<uint32_t>(sizeof(SharedSegment));

// Recursive because a SyncObject can be destroyed while its thread already holds this lock:
// OpenImpl drops its reference to an existing object under it, and the destructor locks again.
// Both this and the registry are allocated and never freed, so they still work during exit.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}
// Maps a key to the live object in this process, so opening a name twice shares one mapping. Weak
// pointers keep the registry from holding objects open.
std::map<std::string, std::weak_ptr<SyncObject>>& Registry() {
  static auto* registry =
      new std::map<std::string, std::weak_ptr<SyncObject>>();
  return *registry;
}

void InitRobustMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Returns true when the previous holder died (the mutex is made consistent).
bool LockRobust(pthread_mutex_t* m) {
  int rc = pthread_mutex_lock(m);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    return true;
  }
  return false;
}

// Signal 0 only tests for existence, and EPERM means that the process exists but belongs to
// someone else. Ids of zero or below are rejected first because kill would take them as process
// groups.
bool ProcessAlive(int32_t pid) {
  if (pid <= 0)
    return false;
  if (pid == getpid())
    return true;
  return kill(pid, 0) == 0 || errno == EPERM;
}

// Fills in the fields but takes no token and leaves change and waiters alone, so callers lock the
// token themselves when this names the current thread as owner.
void InitState(SyncState* s, SyncKind kind, const SyncParams& p) {
  s->manual_reset = p.manual_reset ? 1 : 0;
  s->signaled = p.initial_state ? 1 : 0;
  s->count = p.initial_count;
  s->maximum = p.maximum_count;
  s->owner_tid = 0;
  s->owner_pid = 0;
  s->recursion = 0;
  s->abandoned = 0;
  if (kind == SyncKind::kMutex && p.initial_owner) {
    s->owner_tid = CurrentTid();
    s->owner_pid = static_cast<uint32_t>(getpid());
    s->recursion = 1;
  }
}

std::string ShmPrefix() {
  return ShmPrefixOf(getenv(kShmPrefixVariable), geteuid());
}

// key: "<ns>:<utf8 name>"; path: /dev/shm/<prefix><ns>-<encoded name>.
void ParseName(const std::wstring& name, std::string* key, std::string* path) {
  char ns = 'L';
  std::wstring rest = name;
  if (rest.compare(0, 7, L"Global\\") == 0) {
    ns = 'G';
    rest = rest.substr(7);
  } else if (rest.compare(0, 6, L"Local\\") == 0) {
    rest = rest.substr(6);
  }
  std::string utf8 = WideToUtf8(rest);
  std::string enc;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-') {
      enc += static_cast<char>(c);
    } else {
      enc += '%';
      enc += kHex[c >> 4];
      enc += kHex[c & 15];
    }
  }
  // Keeps long names within the file name limit: 120 encoded characters, a tilde and 16 hex digits
  // make 137. The hash covers the whole name, so names that differ only in the cut part still get
  // different tails. A tilde in a name is itself encoded as %7E, so a shortened name cannot equal
  // a full one.
  if (enc.size() > 180) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : utf8) {
      h ^= c;
      h *= 1099511628211ull;
    }
    char tail[24];
    snprintf(tail, sizeof(tail), "~%016llx",
             static_cast<unsigned long long>(h));
    enc = enc.substr(0, 120) + tail;
  }
  *key = std::string(1, ns) + ":" + utf8;
  *path = "/dev/shm/" + ShmPrefix() + ns + "-" + enc;
}

}  // namespace

void NamedObjectPath(const std::wstring& name,
                     std::string* key,
                     std::string* path) {
  ParseName(name, key, path);
}

// A set, non-empty variable is used as it is; otherwise the user id becomes part of the prefix,
// which keeps users apart in the shared directory.
std::string ShmPrefixOf(const char* variable, unsigned uid) {
  if (variable && *variable)
    return variable;
  char buf[64];
  snprintf(buf, sizeof(buf), "qirvo-%u-", uid);
  return buf;
}

namespace {

// Needs the segment lock, or a segment that no other process can see yet.
void AddOpener(SharedSegment* seg) {
  int32_t me = getpid();
  for (uint32_t i = 0; i < seg->opener_count; ++i) {
    if (seg->openers[i].pid == me) {
      ++seg->openers[i].count;
      return;
    }
  }
  if (seg->opener_count < kMaxOpeners) {
    seg->openers[seg->opener_count].pid = me;
    seg->openers[seg->opener_count].count = 1;
    ++seg->opener_count;
  }
}

// Returns the number of openers left after removing one of ours.
uint32_t RemoveOpener(SharedSegment* seg) {
  int32_t me = getpid();
  for (uint32_t i = 0; i < seg->opener_count; ++i) {
    if (seg->openers[i].pid == me) {
      if (--seg->openers[i].count == 0) {
        // Fills the gap with the last entry, so the table stays dense and its order carries no
        // meaning.
        seg->openers[i] = seg->openers[seg->opener_count - 1];
        --seg->opener_count;
      }
      break;
    }
  }
  return seg->opener_count;
}

// Drops entries of ended processes and those whose count was set to zero by ReleaseAllAtExit. The
// index stays put after a removal because the last entry has moved into that slot and must be
// checked too. Needs the segment lock.
void PruneDeadOpeners(SharedSegment* seg) {
  uint32_t i = 0;
  while (i < seg->opener_count) {
    if (seg->openers[i].count == 0 || !ProcessAlive(seg->openers[i].pid)) {
      seg->openers[i] = seg->openers[seg->opener_count - 1];
      --seg->opener_count;
    } else {
      ++i;
    }
  }
}

// Runs before the file has its final name, so no other process can see a half-built segment, and
// the creator is already listed as an opener when it appears.
void InitSegment(SharedSegment* seg, SyncKind kind, const SyncParams& params) {
  memset(static_cast<void*>(seg), 0, sizeof(*seg));
  seg->magic = kMagic;
  seg->layout = kLayout;
  seg->kind = static_cast<uint32_t>(kind);
  InitRobustMutex(&seg->lock);
  InitRobustMutex(&seg->token);
  InitState(&seg->state, kind, params);
  // The token belongs to the calling thread from here on, so that thread has to be the one that
  // unlocks it.
  if (seg->state.owner_tid != 0)
    pthread_mutex_lock(&seg->token);
  AddOpener(seg);
}

SharedSegment* MapSegment(int fd) {
  void* p = mmap(nullptr, sizeof(SharedSegment), PROT_READ | PROT_WRITE,
                 MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<SharedSegment*>(p);
}

enum class CreateResult { kCreated, kExists, kFailed };

// Creates the segment under a temporary name, initialises it and links it
// into place.
CreateResult CreateSegmentFile(const std::string& path,
                               SyncKind kind,
                               const SyncParams& params,
                               SharedSegment** out) {
  static std::atomic<uint32_t> counter{0};
  char suffix[64];
  // Process id, thread id and counter together keep concurrent creations from choosing the same
  // temporary name.
  snprintf(suffix, sizeof(suffix), ".tmp.%d.%u.%u", static_cast<int>(getpid()),
           CurrentTid(), counter.fetch_add(1));
  std::string tmp = path + suffix;
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    return CreateResult::kFailed;
  }
  if (ftruncate(fd, sizeof(SharedSegment)) != 0) {
    close(fd);
    unlink(tmp.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return CreateResult::kFailed;
  }
  SharedSegment* seg = MapSegment(fd);
  close(fd);
  if (!seg) {
    unlink(tmp.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return CreateResult::kFailed;
  }
  InitSegment(seg, kind, params);
  // link fails with EEXIST instead of replacing a file, so when several processes create the same
  // name one wins and the others go back to open its segment.
  int rc = link(tmp.c_str(), path.c_str());
  // Saved because the following unlink may overwrite errno.
  int err = errno;
  unlink(tmp.c_str());
  if (rc != 0) {
    // A held robust mutex sits in this thread's robust list, so it must be released before its
    // memory is unmapped.
    if (seg->state.owner_tid != 0)
      pthread_mutex_unlock(&seg->token);
    munmap(seg, sizeof(SharedSegment));
    if (err == EEXIST)
      return CreateResult::kExists;
    SetLastError(err == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    return CreateResult::kFailed;
  }
  *out = seg;
  return CreateResult::kCreated;
}

// Removes segments of this user's prefix that no live process has open
// (left behind by processes that were killed), and temporary files of
// creations that never finished. Runs once per process, at the first named
// object.
void SweepStaleSegments() {
  std::string prefix = ShmPrefix();
  DIR* dir = opendir("/dev/shm");
  if (!dir)
    return;
  time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string path = "/dev/shm/" + file;
    // Another process may still be filling a young temporary file, so only one untouched for more
    // than 60 seconds is removed.
    if (file.find(".tmp.") != std::string::npos) {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && st.st_uid == geteuid() &&
          now - st.st_mtime > 60)
        unlink(path.c_str());
      continue;
    }
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    struct stat st;
    // The size is checked before mapping because touching pages past the end of a shorter file
    // raises SIGBUS.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
        st.st_size != static_cast<off_t>(sizeof(SharedSegment))) {
      close(fd);
      continue;
    }
    SharedSegment* seg = MapSegment(fd);
    close(fd);
    if (!seg)
      continue;
    if (seg->magic == kMagic && seg->layout == kLayout) {
      LockRobust(&seg->lock);
      if (!seg->dead) {
        PruneDeadOpeners(seg);
        if (seg->opener_count == 0) {
          // Marked while the lock is held, so a process that opened the file just before the
          // unlink sees the flag and starts again instead of using a segment without a name.
          seg->dead = 1;
          unlink(path.c_str());
        }
      }
      pthread_mutex_unlock(&seg->lock);
    }
    munmap(seg, sizeof(SharedSegment));
  }
  closedir(dir);
}

}  // namespace

// At exit the process gives up its openings of named objects (the platform
// closes every handle of an ending process), so names not held elsewhere are
// removed. The mappings stay until the process is gone.
void SyncObject::ReleaseAllAtExit() {
  std::lock_guard<std::recursive_mutex> hold(RegistryLock());
  int32_t me = getpid();
  for (auto& entry : Registry()) {
    std::shared_ptr<SyncObject> object = entry.second.lock();
    // The exchange lets one caller release the object and tells the destructor not to remove its
    // opening a second time.
    if (!object || object->released_at_exit_.exchange(true))
      continue;
    SharedSegment* seg = object->segment_;
    LockRobust(&seg->lock);
    for (uint32_t i = 0; i < seg->opener_count; ++i) {
      // Gives up every mapping of this process at once; the prune below then removes the zeroed
      // entry.
      if (seg->openers[i].pid == me)
        seg->openers[i].count = 0;
    }
    PruneDeadOpeners(seg);
    if (seg->opener_count == 0) {
      seg->dead = 1;
      unlink(object->path_.c_str());
    }
    pthread_mutex_unlock(&seg->lock);
  }
}

namespace {

void AtExit() {
  SyncObject::ReleaseAllAtExit();
}

// Later callers wait until the sweep has finished, so none opens a name while this process is
// still cleaning up.
void FirstNamedUse() {
  static std::once_flag once;
  std::call_once(once, [] {
    SweepStaleSegments();
    atexit(AtExit);
  });
}

}  // namespace

// ---------------------------------------------------------------------------

SyncObject::SyncObject(SyncKind kind)
    : WaitableObject(kind == SyncKind::kEvent   ? ObjectType::kEvent
                     : kind == SyncKind::kMutex ? ObjectType::kMutex
                                                : ObjectType::kSemaphore),
      kind_(kind) {
  // Initialised even for named objects, which lock their segment instead, so the destructor can
  // destroy it unconditionally.
  pthread_mutex_init(&own_lock_, nullptr);
}

SyncObject::~SyncObject() {
  if (segment_) {
    {
      std::lock_guard<std::recursive_mutex> hold(RegistryLock());
      auto it = Registry().find(key_);
      // The entry may already belong to a newer object opened under the same key after this one
      // expired; then it must stay.
      if (it != Registry().end() && it->second.expired())
        Registry().erase(it);
    }
    if (!released_at_exit_.load()) {
      LockRobust(&segment_->lock);
      RemoveOpener(segment_);
      PruneDeadOpeners(segment_);
      if (segment_->opener_count == 0) {
        segment_->dead = 1;
        unlink(path_.c_str());
      }
      pthread_mutex_unlock(&segment_->lock);
    }
    munmap(segment_, sizeof(SharedSegment));
  }
  pthread_mutex_destroy(&own_lock_);
}

// Unnamed objects keep their state inside the object and have no segment or token. An initially
// owned mutex goes on the thread's list of owned mutexes, which also keeps it alive until it is
// released.
std::shared_ptr<SyncObject> SyncObject::Create(SyncKind kind,
                                               const SyncParams& params) {
  std::shared_ptr<SyncObject> object(new SyncObject(kind));
  object->state_ = &object->own_state_;
  InitState(object->state_, kind, params);
  if (object->state_->owner_tid != 0) {
    ThreadData* data = CurrentThreadData();
    if (data)
      data->owned_mutexes.push_back(object);
  }
  return object;
}

// Looks in this process first, then in shared memory, and creates the segment if allowed. The
// registry lock is held throughout, so two threads cannot map the same name side by side. Creating
// an object that exists returns it with ERROR_ALREADY_EXISTS and ignores the parameters.
std::shared_ptr<SyncObject> SyncObject::OpenImpl(SyncKind kind,
                                                 const std::wstring& name,
                                                 const SyncParams& params,
                                                 bool create) {
  std::string key, path;
  ParseName(name, &key, &path);
  FirstNamedUse();
  std::lock_guard<std::recursive_mutex> hold(RegistryLock());
  auto it = Registry().find(key);
  if (it != Registry().end()) {
    std::shared_ptr<SyncObject> existing = it->second.lock();
    if (existing) {
      if (existing->kind_ != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
      return existing;
    }
  }

  // A pass repeats when another process creates the file between the open and the link, or removes
  // it between the open and the lock. The limit ends the loop if that keeps happening.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    SharedSegment* seg = nullptr;
    bool existed = true;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      // O_NOFOLLOW makes a symbolic link fail with ELOOP, which is reported as access denied.
      if (errno != ENOENT) {
        SetLastError(errno == EACCES || errno == ELOOP ? ERROR_ACCESS_DENIED
                                                       : ERROR_INVALID_NAME);
        return nullptr;
      }
      if (!create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      CreateResult result = CreateSegmentFile(path, kind, params, &seg);
      if (result == CreateResult::kFailed)
        return nullptr;
      if (result == CreateResult::kExists)
        continue;
      existed = false;
    } else {
      struct stat st;
      if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (st.st_size != static_cast<off_t>(sizeof(SharedSegment))) {
        close(fd);
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      seg = MapSegment(fd);
      close(fd);
      if (!seg) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (seg->magic != kMagic || seg->layout != kLayout) {
        munmap(seg, sizeof(SharedSegment));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      // From here to the unlock no other process can remove the segment, because removal needs the
      // same lock.
      LockRobust(&seg->lock);
      if (seg->dead) {
        pthread_mutex_unlock(&seg->lock);
        munmap(seg, sizeof(SharedSegment));
        continue;  // removed meanwhile: open or create again
      }
      PruneDeadOpeners(seg);
      if (seg->opener_count == 0) {
        // Every process that had it open is gone: the object no longer exists.
        if (!create) {
          seg->dead = 1;
          unlink(path.c_str());
          pthread_mutex_unlock(&seg->lock);
          munmap(seg, sizeof(SharedSegment));
          SetLastError(ERROR_FILE_NOT_FOUND);
          return nullptr;
        }
        // With no live opener left, the segment is reused in place as if it were new: the kind and
        // parameters of this call apply, and no ERROR_ALREADY_EXISTS is reported.
        existed = false;
        seg->kind = static_cast<uint32_t>(kind);
        // The last owner may have died holding the token, so it starts afresh. The segment lock is
        // not reinitialised because this thread holds it.
        InitRobustMutex(&seg->token);
        uint32_t change = seg->state.change.load();
        InitState(&seg->state, kind, params);
        // Moves the counter on instead of resetting it, so a value read before the reuse does not
        // match the new state.
        seg->state.change.store(change + 1);
        seg->state.waiters.store(0);
        if (seg->state.owner_tid != 0)
          pthread_mutex_lock(&seg->token);
      } else if (seg->kind != static_cast<uint32_t>(kind)) {
        pthread_mutex_unlock(&seg->lock);
        munmap(seg, sizeof(SharedSegment));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      AddOpener(seg);
      pthread_mutex_unlock(&seg->lock);
    }

    std::shared_ptr<SyncObject> object(new SyncObject(kind));
    object->segment_ = seg;
    object->state_ = &seg->state;
    object->key_ = key;
    object->path_ = path;
    Registry()[key] = object;
    // Reached with this thread as a new owner only if initial ownership was asked for; an object
    // that already existed adds nothing to the list.
    if (!existed && seg->state.owner_tid == CurrentTid() &&
        kind == SyncKind::kMutex) {
      ThreadData* data = CurrentThreadData();
      if (data)
        data->owned_mutexes.push_back(object);
    }
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<SyncObject> SyncObject::CreateNamed(SyncKind kind,
                                                    const std::wstring& name,
                                                    const SyncParams& params) {
  return OpenImpl(kind, name, params, true);
}

std::shared_ptr<SyncObject> SyncObject::OpenNamed(SyncKind kind,
                                                  const std::wstring& name) {
  return OpenImpl(kind, name, SyncParams(), false);
}

// Reads the lock word inside the glibc mutex, the same word in which the kernel sets the
// owner-died bit. Valid only with a segment.
std::atomic<uint32_t>* SyncObject::token_word() const {
  return reinterpret_cast<std::atomic<uint32_t>*>(
      &segment_->token.__data.__lock);
}

void SyncObject::LockState() {
  if (!segment_) {
    pthread_mutex_lock(&own_lock_);
    return;
  }
  // True means that the previous holder of the lock died, perhaps midway through an update, so
  // mutex ownership is checked before the state is used.
  if (LockRobust(&segment_->lock)) {
    // A process died inside a state change; a mutex it owned is abandoned.
    if (kind_ == SyncKind::kMutex)
      ReapDeadOwner();
  }
}

void SyncObject::UnlockState() {
  pthread_mutex_unlock(segment_ ? &segment_->lock : &own_lock_);
}

// Clears a mutex whose owner in another process has died and marks it abandoned. Needs the state
// lock. EBUSY means that the owner still lives. Success without EOWNERDEAD also counts, since
// Acquire records the owner before it takes the token and may have died in between.
bool SyncObject::ReapDeadOwner() {
  if (!segment_ || kind_ != SyncKind::kMutex || state_->owner_tid == 0)
    return false;
  if (state_->owner_pid == static_cast<uint32_t>(getpid()))
    return false;  // our own threads abandon their mutexes themselves
  int rc = pthread_mutex_trylock(&segment_->token);
  if (rc == EBUSY)
    return false;
  if (rc == EOWNERDEAD)
    pthread_mutex_consistent(&segment_->token);
  state_->owner_tid = 0;
  state_->owner_pid = 0;
  state_->recursion = 0;
  state_->abandoned = 1;
  pthread_mutex_unlock(&segment_->token);
  return true;
}

// Tests the bit without a lock so the usual case stays cheap, then lets ReapDeadOwner decide again
// under the lock, as another process may have reaped the mutex first.
void SyncObject::Refresh() {
  if (!segment_ || kind_ != SyncKind::kMutex)
    return;
  if ((token_word()->load(std::memory_order_acquire) & kFutexOwnerDied) == 0)
    return;
  LockState();
  bool reaped = ReapDeadOwner();
  UnlockState();
  if (reaped)
    NotifyChanged();
}

// Supplies the token's lock word as a second futex to wait on, so that the death of an owner in
// another process ends the wait. Returns false if the token is free or held by the given thread.
bool SyncObject::ExtraWaitWord(uint32_t tid, FutexWaitEntry* entry) {
  if (!segment_ || kind_ != SyncKind::kMutex)
    return false;
  std::atomic<uint32_t>* word = token_word();
  uint32_t w = word->load(std::memory_order_acquire);
  for (;;) {
    uint32_t owner = w & kFutexTidMask;
    if (w & kFutexOwnerDied) {
      // The owner died: make the wait return at once so the caller reaps it.
      entry->word = word;
      // The expected value differs from the word on purpose: a word of 0x40000000 gives 0, so the
      // futex wait sees a mismatch and does not sleep.
      entry->expected = w ^ kFutexOwnerDied;
      entry->shared = true;
      return true;
    }
    if (owner == 0 || owner == tid)
      return false;
    if (w & kFutexWaiters)
      break;
    // The kernel wakes a waiter on owner death only if this bit is set. A failed exchange reloads
    // w, and the loop examines the new owner from the start.
    if (word->compare_exchange_weak(w, w | kFutexWaiters)) {
      w |= kFutexWaiters;
      break;
    }
  }
  entry->word = word;
  entry->expected = w;
  entry->shared = true;  // the kernel wakes robust futexes with a shared wake
  return true;
}

// Takes no lock itself: the caller holds the state lock and keeps it through Acquire, or another
// thread could take the object between the two.
bool SyncObject::CanAcquire(uint32_t tid) {
  switch (kind_) {
    case SyncKind::kEvent:
      return state_->signaled != 0;
    case SyncKind::kSemaphore:
      return state_->count > 0;
    case SyncKind::kMutex:
      if (state_->owner_tid == 0 || state_->owner_tid == tid)
        return true;
      if (segment_ &&
          (token_word()->load(std::memory_order_acquire) & kFutexOwnerDied) &&
          ReapDeadOwner()) {
        NotifyChanged();
        return true;
      }
      return false;
  }
  return false;
}

// Requires that CanAcquire has just returned true, as nothing is checked again here. The result is
// true only for a mutex whose previous owner abandoned it, and that mark is cleared so it is
// reported once.
bool SyncObject::Acquire(uint32_t tid) {
  switch (kind_) {
    case SyncKind::kEvent:
      if (!state_->manual_reset)
        state_->signaled = 0;
      return false;
    case SyncKind::kSemaphore:
      --state_->count;
      return false;
    case SyncKind::kMutex: {
      if (state_->owner_tid == tid) {
        // Nested acquisition only raises the count, so the token is locked once and the mutex is
        // listed once however deep it goes.
        ++state_->recursion;
        return false;
      }
      state_->owner_tid = tid;
      state_->owner_pid = static_cast<uint32_t>(getpid());
      state_->recursion = 1;
      if (segment_) {
        int rc = pthread_mutex_trylock(&segment_->token);
        // Happens when an owner died in ReleaseMutex after clearing the state but before unlocking
        // the token.
        if (rc == EOWNERDEAD)
          pthread_mutex_consistent(&segment_->token);
      }
      ThreadData* data = CurrentThreadData();
      if (data)
        data->owned_mutexes.push_back(shared_from_this());
      bool abandoned = state_->abandoned != 0;
      state_->abandoned = 0;
      return abandoned;
    }
  }
  return false;
}

BOOL SyncObject::SetEvent() {
  LockState();
  state_->signaled = 1;
  UnlockState();
  NotifyChanged();
  return TRUE;
}

// Sends no notification, since a reset cannot let a waiter through.
BOOL SyncObject::ResetEvent() {
  LockState();
  state_->signaled = 0;
  UnlockState();
  return TRUE;
}

BOOL SyncObject::ReleaseSemaphore(LONG count, LONG* previous) {
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockState();
  // Added in 64 bits so that a large count cannot wrap. With a count of 3, a maximum of 4 and a
  // release of 2, next is 5, so the call fails and both the count and previous stay untouched.
  int64_t next = static_cast<int64_t>(state_->count) + count;
  if (next > state_->maximum) {
    UnlockState();
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previous)
    *previous = state_->count;
  state_->count = static_cast<int32_t>(next);
  UnlockState();
  NotifyChanged();
  return TRUE;
}

// After two acquisitions the first call lowers recursion from 2 to 1 and wakes nobody; the second
// reaches 0, frees the token and notifies. A thread that is not the owner gets ERROR_NOT_OWNER.
BOOL SyncObject::ReleaseMutex() {
  uint32_t tid = CurrentTid();
  LockState();
  if (state_->owner_tid != tid || state_->recursion == 0) {
    UnlockState();
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  bool released = --state_->recursion == 0;
  if (released) {
    state_->owner_tid = 0;
    state_->owner_pid = 0;
    // Unlocked while the state lock is still held, so the next thread to see the mutex as free
    // also finds the token free.
    if (segment_)
      pthread_mutex_unlock(&segment_->token);
  }
  UnlockState();
  if (released) {
    ThreadData* data = CurrentThreadData();
    if (data) {
      auto& owned = data->owned_mutexes;
      for (size_t i = 0; i < owned.size(); ++i) {
        if (owned[i].get() == this) {
          owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
    NotifyChanged();
  }
  return TRUE;
}

// Must run on the owning thread, since only that thread may unlock the token. It drops ownership
// at any recursion depth and leaves the abandoned mark for the next Acquire to report. The
// thread's list of owned mutexes is not changed here.
void SyncObject::AbandonByCurrentThread() {
  uint32_t tid = CurrentTid();
  LockState();
  bool abandoned = false;
  if (state_->owner_tid == tid) {
    state_->owner_tid = 0;
    state_->owner_pid = 0;
    state_->recursion = 0;
    state_->abandoned = 1;
    if (segment_)
      pthread_mutex_unlock(&segment_->token);
    abandoned = true;
  }
  UnlockState();
  if (abandoned)
    NotifyChanged();
}

}  // namespace kernel
}  // namespace platform
