// What another process writes to this one's message socket: a request
// header and its payload, as a second instance of the program sends its
// command line to the first one's window. A header window of 1 stands for
// this process's window, so requests can reach it; the window reads every
// byte of the data a WM_COPYDATA hands it.

#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/copydata.h"
#include "platform/user.h"
#include "platform/user/ipc_message.h"
#include "platform/user/ipc_server.h"

namespace {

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

int Connect(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    return -1;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address),
                         sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::user::IpcReply;
  using platform::user::IpcRequest;
  HWND window = Window();
  static const std::string path = platform::user::IpcServer::OwnSocketPath();
  const int fd = Connect(path);
  if (!window || fd < 0)
    __builtin_trap();
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= IpcRequest::kHeaderSize) {
    if (bytes[8] == 1 && !bytes[9] && !bytes[10] && !bytes[11]) {
      const uint32_t hwnd =
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
      memcpy(&bytes[8], &hwnd, 4);
    }
    // A payload announced far beyond what follows only makes the server
    // fill memory it never gets: a little beyond is as good a test.
    uint32_t announced = 0;
    memcpy(&announced, &bytes[44], 4);
    const uint32_t sent =
        static_cast<uint32_t>(bytes.size() - IpcRequest::kHeaderSize);
    if (announced > sent + 64) {
      announced = sent + 64;
      memcpy(&bytes[44], &announced, 4);
    }
  }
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
  // An answer is one whole reply.
  if (!reply.empty() &&
      (reply.size() != IpcReply::kSize || memcmp(reply.data(), "QIPR", 4)))
    __builtin_trap();
  return 0;
}
