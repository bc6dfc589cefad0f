/*
 * Sends one window message per connection to another process over a nonblocking Unix stream
 * socket. SendRequest is the common path: it refuses messages that may not cross, encodes the
 * header, connects, and writes header and payload. After that the two senders differ:
 * StartRemoteSend passes the connected descriptor to the IPC server, which waits for the answer,
 * while PostToRemoteWindow reads the fixed-size reply itself and closes the descriptor. One
 * absolute deadline bounds the steps of a call, and a failed send or post leaves its reason in the
 * last error.
 */
#include "platform/user/remote_window.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/futex.h"
#include "platform/user/ipc_server.h"
#include "platform/user/message_queue.h"

namespace platform {
namespace user {

namespace {

// A post waits this long at most for the other process to say it queued it
// (its IPC thread answers at once unless the process is stopped).
constexpr int kPostAnswerMs = 5000;

// Milliseconds left until the deadline for poll (-1: none).
int PollTimeout(int64_t deadline_ns) {
  if (deadline_ns < 0)
    return -1;
  int64_t left = deadline_ns - kernel::MonotonicNowNs();
  if (left <= 0)
    return 0;
  // Rounds up, so 1 ns left still gives 1 ms and 0 means only that the deadline has passed, which
  // is how the callers read it. The cap keeps the cast within int.
  return static_cast<int>(
      std::min<int64_t>((left + 999999) / 1000000, 1 << 30));
}

// Connects to the process's socket; -1 with the last error set.
int Connect(const RemoteWindow& remote, int64_t deadline_ns) {
  std::string path = IpcServer::SocketPath(remote.pid, remote.start_time);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL, which the memcpy below copies too.
  if (path.size() >= sizeof(address.sun_path)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Nonblocking, so that a full backlog or send buffer comes back as EAGAIN and the deadline can
  // be checked instead of hanging in the call.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
        0)
      return fd;
    if (errno == EINTR)
      continue;
    // A Unix socket that got EAGAIN from connect has nothing pending to poll for, so the call is
    // repeated every millisecond. Without a deadline PollTimeout gives -1 and this goes on until
    // the answer changes.
    if (errno == EAGAIN && PollTimeout(deadline_ns) != 0) {
      usleep(1000);  // its backlog is full: the other side is accepting
      continue;
    }
    // Picked before close(), which may overwrite errno. EAGAIN gets here only once the deadline
    // has passed.
    DWORD error = errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    close(fd);
    SetLastError(error);
    return -1;
  }
}

// Loops because a stream socket may take only part of the data. On failure the descriptor stays
// open and the caller closes it.
bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t deadline_ns) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would by default end
    // this process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int timeout = PollTimeout(deadline_ns);
      pollfd p = {fd, POLLOUT, 0};
      if (timeout != 0 && poll(&p, 1, timeout) > 0)
        continue;
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the other process has gone
    return false;
  }
  return true;
}

// Builds the request, connects and writes it; the connected socket or -1
// with the last error set.
int SendRequest(HWND hwnd,
                const RemoteWindow& remote,
                UINT message,
                WPARAM wparam,
                LPARAM lparam,
                IpcKind kind,
                int64_t deadline_ns) {
  // Checked before connecting, so a refused message never reaches the other process. Both kPost
  // and kNotify count as not synchronous.
  DWORD refused = CrossProcessError(message, kind == IpcKind::kSend);
  if (refused) {
    SetLastError(refused);
    return -1;
  }
  IpcRequest request;
  request.kind = kind;
  request.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  request.message = message;
  request.wparam = static_cast<uint64_t>(wparam);
  request.sender_pid = static_cast<uint32_t>(getpid());
  const uint8_t* payload = nullptr;
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // A null lpData is accepted only with cbData 0. The size limit is checked here, before
    // anything is sent.
    if (!copy || (copy->cbData && !copy->lpData) ||
        copy->cbData > IpcRequest::kMaxPayload) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    // lparam is left unset for WM_COPYDATA, since it is a pointer that means nothing in the other
    // process; the bytes it leads to follow the header instead.
    request.has_copy_data = true;
    request.copy_data_kind = static_cast<uint64_t>(copy->dwData);
    request.payload_size = copy->cbData;
    payload = static_cast<const uint8_t*>(copy->lpData);
  } else {
    request.lparam = static_cast<uint64_t>(lparam);
  }
  // StartRemoteSend uses IpcServer::Get() without a check of its own and relies on this one.
  if (!IpcServer::Get()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  int fd = Connect(remote, deadline_ns);
  if (fd < 0)
    return -1;
  uint8_t header[IpcRequest::kHeaderSize];
  request.EncodeHeader(header);
  if (!WriteAll(fd, header, sizeof(header), deadline_ns) ||
      (request.payload_size &&
       !WriteAll(fd, payload, request.payload_size, deadline_ns))) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The order matters: WM_COPYDATA lies below WM_USER and has its own rule, so it is tested first.
// From WM_USER on, everything up to 0xFFFF passes and 0x10000 is an invalid parameter. Key and
// mouse ranges pass whole; other system messages must be in the table.
DWORD CrossProcessError(UINT message, bool synchronous) {
  if (message == WM_COPYDATA)
    return synchronous ? 0 : ERROR_MESSAGE_SYNC_ONLY;
  if (message >= WM_USER)
    return message <= 0xFFFF ? 0 : ERROR_INVALID_PARAMETER;
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
      (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST))
    return 0;
  // A message belongs here only if neither parameter is a pointer: WM_GETTEXTLENGTH passes, while
  // WM_GETTEXT, which carries a buffer address, falls through to the refusal.
  switch (message) {
    case WM_NULL:
    case WM_ENABLE:
    case WM_GETTEXTLENGTH:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_ENDSESSION:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HOTKEY:
      return 0;
  }
  return synchronous ? ERROR_ACCESS_DENIED : ERROR_MESSAGE_SYNC_ONLY;
}

bool LookupRemoteWindow(HWND hwnd, RemoteWindow* out) {
  if (!WindowDirectory::IsDirectoryHandle(hwnd))
    return false;
  WindowDirectory* directory = WindowDirectory::Get();
  return directory && directory->Lookup(hwnd, out);
}

bool StartRemoteSend(HWND hwnd,
                     const RemoteWindow& remote,
                     UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     int64_t deadline_ns,
                     const std::shared_ptr<SentMessage>& sent) {
  int fd = SendRequest(hwnd, remote, message, wparam, lparam, IpcKind::kSend,
                       deadline_ns);
  if (fd < 0)
    return false;
  // The descriptor now belongs to the IPC server, so it must not be closed or read here.
  IpcServer::Get()->AwaitReply(fd, sent);
  return true;
}

BOOL PostToRemoteWindow(HWND hwnd,
                        const RemoteWindow& remote,
                        UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        IpcKind kind) {
  // One budget for connecting, writing and waiting for the reply together, not for each step.
  int64_t deadline = kernel::DeadlineFromTimeout(kPostAnswerMs);
  int fd = SendRequest(hwnd, remote, message, wparam, lparam, kind, deadline);
  if (fd < 0)
    return FALSE;
  uint8_t bytes[IpcReply::kSize];
  size_t filled = 0;
  DWORD error = 0;
  // The reply may arrive in pieces, so bytes are gathered until kSize is reached. A timeout here
  // does not prove that the message was not queued, because the request has already been written
  // in full.
  while (filled < sizeof(bytes)) {
    int timeout = PollTimeout(deadline);
    pollfd p = {fd, POLLIN, 0};
    if (timeout == 0 || poll(&p, 1, timeout) <= 0) {
      error = ERROR_TIMEOUT;
      break;
    }
    ssize_t n = read(fd, bytes + filled, sizeof(bytes) - filled);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    // Zero means the other side closed the connection before the reply was complete.
    if (n <= 0) {
      error = ERROR_INVALID_WINDOW_HANDLE;
      break;
    }
    filled += static_cast<size_t>(n);
  }
  close(fd);
  IpcReply reply;
  // Decoded only without an earlier error, as the buffer is otherwise not completely filled.
  if (!error && !reply.Decode(bytes))
    error = ERROR_INVALID_WINDOW_HANDLE;
  // A reply that is not done but names no error still fails, so FALSE always comes with a nonzero
  // last error.
  if (!error && !reply.done)
    error = reply.error ? reply.error : ERROR_INVALID_WINDOW_HANDLE;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace user
}  // namespace platform
