/*
 * Keeps at most one server connection in a process-wide slot guarded by a mutex. Prepare() fills
 * the slot without waiting for the server to answer, and Take() empties it, so the caller then
 * owns the running loop and the context. Until that caller installs its own state callback,
 * SignalLoop() stays in place and only wakes waiters. HeldLock() guards the slot, while the loop's
 * own lock guards calls on the context.
 */
#include "platform/audio/prepared_pulse_connection.h"

#include <memory>
#include <mutex>

#include "platform/start_trace.h"
#include "pulse_library.h"

namespace platform {
namespace audio {

namespace {

struct Held {
  std::string server;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
};

std::mutex& HeldLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Under HeldLock(). Never freed: a connection nobody took ends with the
// process.
Held*& HeldConnection() {
  static Held* held = nullptr;
  return held;
}

// Until an output takes the context, its state changes only wake whoever
// waits on the loop.
void SignalLoop(pa_context* context, void* loop) {
  // Not null here: the context this is called for was made through the same table.
  const PulseLibrary* pa = PulseLibrary::Get();
  if (pa->pa_context_get_state(context) == PA_CONTEXT_READY)
    PlatformMarkStartStageOnce("sound_server_connected");
  pa->pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

// static
void PreparedPulseConnection::Prepare(const std::string& server) {
  std::lock_guard<std::mutex> lock(HeldLock());
  if (HeldConnection())
    return;
  const PulseLibrary* pa = PulseLibrary::Get();
  if (!pa)
    return;
  pa_threaded_mainloop* loop = pa->pa_threaded_mainloop_new();
  if (!loop)
    return;
  if (pa->pa_threaded_mainloop_start(loop) < 0) {
    pa->pa_threaded_mainloop_free(loop);
    return;
  }
  // The loop's thread already runs, so its lock keeps it off the context until the callback is set
  // and the connect has begun.
  pa->pa_threaded_mainloop_lock(loop);
  pa_context* context =
      pa->pa_context_new(pa->pa_threaded_mainloop_get_api(loop), "Qirvo");
  bool connecting = false;
  if (context) {
    pa->pa_context_set_state_callback(context, &SignalLoop, loop);
    // Success means only that the attempt has started; a refusal by the server can still come
    // later, through the context's state.
    connecting = pa->pa_context_connect(
                     context, server.empty() ? nullptr : server.c_str(),
                     PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    if (!connecting) {
      pa->pa_context_set_state_callback(context, nullptr, nullptr);
      pa->pa_context_unref(context);
    }
  }
  pa->pa_threaded_mainloop_unlock(loop);
  if (!connecting) {
    // Stopping joins the loop's thread, which needs the loop's lock to finish, so the lock is
    // released first.
    pa->pa_threaded_mainloop_stop(loop);
    pa->pa_threaded_mainloop_free(loop);
    return;
  }
  HeldConnection() = new Held{server, loop, context};
}

// static
bool PreparedPulseConnection::Take(const std::string& server,
                                   pa_threaded_mainloop** loop,
                                   pa_context** context) {
  std::unique_ptr<Held> held;
  {
    std::lock_guard<std::mutex> lock(HeldLock());
    // Names are compared as text: "" does not match the default server's explicit address. On a
    // mismatch the connection stays held.
    if (!HeldConnection() || HeldConnection()->server != server)
      return false;
    // Deleting the Held on return frees only the struct; the loop and context live on with the
    // caller.
    held.reset(HeldConnection());
    HeldConnection() = nullptr;
  }
  *loop = held->loop;
  *context = held->context;
  return true;
}

// static
void PreparedPulseConnection::DropForTesting() {
  std::unique_ptr<Held> held;
  {
    std::lock_guard<std::mutex> lock(HeldLock());
    held.reset(HeldConnection());
    HeldConnection() = nullptr;
  }
  // The slot is already empty, so the teardown runs without HeldLock().
  if (!held)
    return;
  const PulseLibrary* pa = PulseLibrary::Get();
  pa->pa_threaded_mainloop_lock(held->loop);
  pa->pa_context_set_state_callback(held->context, nullptr, nullptr);
  pa->pa_context_disconnect(held->context);
  pa->pa_context_unref(held->context);
  pa->pa_threaded_mainloop_unlock(held->loop);
  pa->pa_threaded_mainloop_stop(held->loop);
  pa->pa_threaded_mainloop_free(held->loop);
}

// static
bool PreparedPulseConnection::IsHeldForTesting(const std::string& server) {
  std::lock_guard<std::mutex> lock(HeldLock());
  return HeldConnection() && HeldConnection()->server == server;
}

}  // namespace audio
}  // namespace platform
