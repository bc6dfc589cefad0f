// What another process writes to this one's message socket: a request
// header and its payload, as a second instance of the program sends its
// command line to the first one's window. A header window of 1 stands for
// this process's window, so requests can reach it; the window reads every
// byte of the data a WM_COPYDATA hands it. Under the address sanitizer
// the harness also fails an input that makes the process allocate far more
// than was sent: a header may announce up to 64 MB the sender never sends.

#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/copydata.h"
#include "platform/user.h"
#include "platform/user/ipc_message.h"
#include "platform/user/ipc_server.h"
#include "platform/user/own_socket_test_util.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INSTANCE_MESSAGE_WATCH_ALLOCATIONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define INSTANCE_MESSAGE_WATCH_ALLOCATIONS 1
#endif

#if defined(INSTANCE_MESSAGE_WATCH_ALLOCATIONS)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The largest block any thread allocated since the input began.
std::atomic<size_t> g_largest_allocation{0};

#if defined(INSTANCE_MESSAGE_WATCH_ALLOCATIONS)
void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = g_largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !g_largest_allocation.compare_exchange_weak(
                            seen, size, std::memory_order_relaxed)) {
  }
}

void IgnoreFree(const volatile void*) {}

const bool g_watching =
    __sanitizer_install_malloc_and_free_hooks(&NoteAllocation, &IgnoreFree) !=
    0;
#else
const bool g_watching = false;
#endif

volatile uint8_t g_sink;

LRESULT CALLBACK WindowProc(HWND hwnd,
                            UINT message,
                            WPARAM wparam,
                            LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const auto* bytes = static_cast<const uint8_t*>(copy->lpData);
    for (DWORD i = 0; i < copy->cbData; ++i)
      g_sink = g_sink ^ bytes[i];
    return 1;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND Window() {
  static HWND window = [] {
    WNDCLASSEXW cls = {};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = WindowProc;
    cls.lpszClassName = L"InstanceMessageFuzz";
    RegisterClassExW(&cls);
    return CreateWindowExW(0, L"InstanceMessageFuzz", L"fuzz", 0, 0, 0, 10, 10,
                           nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::user::IpcReply;
  using platform::user::IpcRequest;
  HWND window = Window();
  const int fd = platform::user::ConnectToOwnSocket();
  if (!window || fd < 0)
    __builtin_trap();
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= IpcRequest::kHeaderSize) {
    if (bytes[8] == 1 && !bytes[9] && !bytes[10] && !bytes[11]) {
      const uint32_t hwnd =
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
      memcpy(&bytes[8], &hwnd, 4);
    }
  }
  g_largest_allocation = 0;
  if (!bytes.empty())
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  // Until the server answers or drops the request, this thread serves the
  // window, as the program's window thread would.
  std::vector<uint8_t> reply;
  for (int round = 0; round < 2000; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 1) <= 0)
      continue;
    uint8_t chunk[64];
    const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0)
      break;
    reply.insert(reply.end(), chunk, chunk + n);
  }
  close(fd);
  // The server takes a payload as it arrives: what it holds for an input
  // is bounded by what was sent, whatever the header announced.
  if (g_watching && g_largest_allocation > 2 * size + (1u << 20))
    __builtin_trap();
  // An answer is one whole reply.
  if (!reply.empty() &&
      (reply.size() != IpcReply::kSize || memcmp(reply.data(), "QIPR", 4)))
    __builtin_trap();
  return 0;
}
