#include "kestrel/engine/modules/module_unloader.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/singleton.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/se_translated_thread.h"
#include "kestrel/engine/modules/dll_root_obj.h"
#include "platform/com.h"
#include "platform/modules.h"

namespace {

// A release made on a thread without a loop returns through the module's own
// code (an aggregated object's Release is the module's thunk to ours) after
// the unload has been handed to "UnloadThread". The unload waits this long so
// that return has long left the module before its code is unmapped.
constexpr int64 kUnloadGraceMs = 500;

// The unloads posted to one thread's loop. A loop drops its immediate tasks
// unrun and undeleted when it ends, and a release made while it ends (a
// dropped task letting go of the last reference to a filter) posts to that
// very loop; so the unloads it has not run yet are run, and their tasks
// deleted, here once the loop is gone. Lives on the loop's thread only, from
// its first unload until the loop ends.
class LoopUnloads : public MessageLoop::DestructionObserver {
 public:
  // Posts the unload of |module| to the calling thread's |loop|.
  static void Post(MessageLoop* loop, HMODULE module) {
    LoopUnloads* unloads = current_;
    if (!unloads) {
      unloads = new LoopUnloads(loop);
      current_ = unloads;
    }
    DCHECK_EQ(loop, unloads->loop_);
    UnloadTask* task = new UnloadTask(unloads, module);
    unloads->queued_.push_back(task);
    loop->PostTask(FROM_HERE, task);
  }

 private:
  class UnloadTask : public Task {
   public:
    UnloadTask(LoopUnloads* owner, HMODULE module)
        : owner_(owner), module_(module) {}
    ~UnloadTask() override {
      if (owner_)
        owner_->Forget(this);
    }
    void Run() override {
      owner_->Forget(this);
      owner_ = nullptr;
      UnloadModuleIfUnused(module_);
    }
    // The loop ended without running it.
    void RunOrphaned() {
      owner_ = nullptr;
      UnloadModuleIfUnused(module_);
    }

   private:
    LoopUnloads* owner_;
    const HMODULE module_;
  };

  explicit LoopUnloads(MessageLoop* loop) : loop_(loop) {
    loop_->AddDestructionObserver(this);
  }
  ~LoopUnloads() override = default;

  void Forget(UnloadTask* task) {
    queued_.erase(std::remove(queued_.begin(), queued_.end(), task),
                  queued_.end());
  }

  // MessageLoop::DestructionObserver: the loop has dropped every task it
  // held, and the release that posted each unload has returned long since.
  void WillDestroyCurrentMessageLoop() override {
    // An unload posted from here on (by a module's own teardown, or by an
    // observer told after this one) finds no registry and makes a new one,
    // which the loop still tells in this same round.
    current_ = nullptr;
    std::vector<UnloadTask*> left;
    left.swap(queued_);
    for (UnloadTask* task : left) {
      task->RunOrphaned();
      delete task;
    }
    loop_->RemoveDestructionObserver(this);
    delete this;
  }

  static thread_local LoopUnloads* current_;
  MessageLoop* const loop_;
  // Posted and not run yet: the loop's until it ends, then this registry's.
  std::vector<UnloadTask*> queued_;
};

thread_local LoopUnloads* LoopUnloads::current_ = nullptr;

class SignalTask : public Task {
 public:
  explicit SignalTask(base::WaitableEvent* event) : event_(event) {}
  void Run() override { event_->Signal(); }

 private:
  base::WaitableEvent* const event_;
};

// The process-wide thread for releases made on threads without a loop.
class UnloadThread {
 public:
  static UnloadThread* GetInstance() {
    return base::Singleton<UnloadThread>::get();
  }
  // Null before the first unload has asked for the thread.
  static UnloadThread* GetIfStarted() { return started_instance_; }

  MessageLoop* message_loop() { return thread_.message_loop(); }

  void PostUnload(HMODULE module) {
    MessageLoop* loop = thread_.message_loop();
    if (!loop)
      return;
    {
      base::AutoLock hold(lock_);
      pending_.push_back(module);
    }
    loop->PostDelayedTask(FROM_HERE, new PendingUnloadTask(this, module),
                          kUnloadGraceMs);
  }

 private:
  friend struct base::DefaultSingletonTraits<UnloadThread>;

  class PendingUnloadTask : public Task {
   public:
    PendingUnloadTask(UnloadThread* owner, HMODULE module)
        : owner_(owner), module_(module) {}
    void Run() override {
      if (owner_->TakePending(module_))
        UnloadModuleIfUnused(module_);
    }

   private:
    UnloadThread* const owner_;
    const HMODULE module_;
  };

  UnloadThread() : thread_("UnloadThread") {
    thread_.Start();
    started_instance_ = this;
  }
  ~UnloadThread() {
    started_instance_ = nullptr;
    thread_.Stop();
    // The library is ending: no release is under way any more, so the
    // unloads still waiting out their grace run now.
    std::vector<HMODULE> left;
    {
      base::AutoLock hold(lock_);
      left.swap(pending_);
    }
    for (HMODULE module : left)
      UnloadModuleIfUnused(module);
  }

  bool TakePending(HMODULE module) {
    base::AutoLock hold(lock_);
    auto it = std::find(pending_.begin(), pending_.end(), module);
    if (it == pending_.end())
      return false;
    pending_.erase(it);
    return true;
  }

  static UnloadThread* started_instance_;
  SETranslatedThread thread_;
  base::Lock lock_;
  std::vector<HMODULE> pending_;
};

UnloadThread* UnloadThread::started_instance_ = nullptr;

}  // namespace

void UnloadModuleIfUnused(HMODULE module) {
  auto can_unload_now = reinterpret_cast<LPFNCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  if (can_unload_now && can_unload_now() == S_OK)
    FreeLibrary(module);
}

void PostModuleUnload(HMODULE module) {
  MessageLoop* loop = MessageLoop::current();
  if (loop) {
    LoopUnloads::Post(loop, module);
    return;
  }
  // With the library idle there is no at-exit manager to stop the thread
  // again: the module stays loaded rather than gain a thread nobody ends.
  if (!DllRootObj::at_exit_manager())
    return;
  UnloadThread::GetInstance()->PostUnload(module);
}

bool FlushUnloadThreadForTesting() {
  UnloadThread* thread = UnloadThread::GetIfStarted();
  if (!thread || !thread->message_loop())
    return false;
  base::WaitableEvent done(false, false);
  // Due with (and so after) every unload posted before it.
  thread->message_loop()->PostDelayedTask(FROM_HERE, new SignalTask(&done),
                                          kUnloadGraceMs);
  done.Wait();
  return true;
}
