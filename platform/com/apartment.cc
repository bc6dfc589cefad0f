// Per-thread COM initialisation counts. Objects of the layer are free
// threaded, so an apartment is bookkeeping only: the first successful call
// of a thread answers S_OK, the next ones S_FALSE, and a call asking for the
// other model RPC_E_CHANGED_MODE.

#include <atomic>

#include "platform/com.h"
#include "platform/com/apartment.h"

namespace {

struct ThreadState {
  int com_count = 0;
  DWORD model = 0;
  int ole_count = 0;
};

thread_local ThreadState g_thread;

// Threads that entered the multithreaded model; while one does, every thread
// of the process may use COM (the platform's implicit multithreaded
// apartment).
std::atomic<int> g_multithreaded_threads{0};

}  // namespace

namespace platform {
namespace com {

bool IsComUsableOnThisThread() {
  return g_thread.com_count > 0 || g_multithreaded_threads.load() > 0;
}

bool IsOleInitializedOnThisThread() {
  return g_thread.ole_count > 0;
}

}  // namespace com
}  // namespace platform

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init) {
  if (reserved)
    return E_INVALIDARG;
  DWORD model = co_init & COINIT_APARTMENTTHREADED;
  ThreadState& state = g_thread;
  if (state.com_count > 0) {
    if (state.model != model)
      return RPC_E_CHANGED_MODE;
    ++state.com_count;
    return S_FALSE;
  }
  state.com_count = 1;
  state.model = model;
  if (model == COINIT_MULTITHREADED)
    ++g_multithreaded_threads;
  return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize(void) {
  ThreadState& state = g_thread;
  if (state.com_count == 0)
    return;  // Unbalanced: ignored, as on the platform.
  if (--state.com_count != 0)
    return;
  if (state.model == COINIT_MULTITHREADED)
    --g_multithreaded_threads;
  platform::com::WaitForClassPreparations();
}

HRESULT WINAPI OleInitialize(LPVOID reserved) {
  if (reserved)
    return E_INVALIDARG;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr))
    return hr;
  ThreadState& state = g_thread;
  if (state.ole_count++ > 0)
    return S_FALSE;
  return hr;
}

void WINAPI OleUninitialize(void) {
  ThreadState& state = g_thread;
  if (state.ole_count == 0)
    return;
  --state.ole_count;
  CoUninitialize();
}

}  // extern "C"
