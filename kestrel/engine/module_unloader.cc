#include "kestrel/engine/module_unloader.h"

#include "base/message_loop.h"
#include "base/singleton.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/se_translated_thread.h"
#include "kestrel/engine/dll_root_obj.h"
#include "platform/com.h"
#include "platform/modules.h"

namespace {

class UnloadTask : public Task {
 public:
  explicit UnloadTask(HMODULE module) : module_(module) {}
  void Run() override { UnloadModuleIfUnused(module_); }

 private:
  const HMODULE module_;
};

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

 private:
  friend struct base::DefaultSingletonTraits<UnloadThread>;
  UnloadThread() : thread_("UnloadThread") {
    thread_.Start();
    started_instance_ = this;
  }
  ~UnloadThread() {
    started_instance_ = nullptr;
    thread_.Stop();
  }

  static UnloadThread* started_instance_;
  SETranslatedThread thread_;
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
  // With the library idle there is no at-exit manager to stop the thread
  // again: the module stays loaded rather than gain a thread nobody ends.
  if (!loop && !DllRootObj::at_exit_manager())
    return;
  if (!loop)
    loop = UnloadThread::GetInstance()->message_loop();
  if (loop)
    loop->PostTask(FROM_HERE, new UnloadTask(module));
}

bool FlushUnloadThreadForTesting() {
  UnloadThread* thread = UnloadThread::GetIfStarted();
  if (!thread || !thread->message_loop())
    return false;
  base::WaitableEvent done(false, false);
  thread->message_loop()->PostTask(FROM_HERE, new SignalTask(&done));
  done.Wait();
  return true;
}
