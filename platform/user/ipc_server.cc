/*
 * Runs one thread that receives window messages from other processes over a Unix-domain socket and
 * collects the answers to this process's own sends. Other threads never touch the connection map:
 * they append to one of the lists under lock_, then signal the eventfd, and the poll loop takes
 * the lists over in its next round. A connection carries exactly one request and one reply, and
 * erasing it from the map closes its socket. Work between two polls is done with busy_ held, which
 * lets the exit handler step in and finish the queued replies itself.
 */
#include "platform/user/ipc_server.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/kernel/futex.h"
#include "platform/user/message_queue.h"
#include "platform/user/remote_window.h"
#include "platform/user/runtime_folder.h"
#include "platform/user/window_directory.h"

namespace platform {
namespace user {

// One socket with what has been read from it so far. The role decides how the loop treats it:
// kIncoming and kOutgoing are polled, while kAnswering is left alone until a reply for its id is
// queued. The destructor closes the descriptor, so dropping the object ends the exchange.
struct IpcServer::Connection {
  enum class Role {
    kIncoming,   // a request from another process, being read
    kAnswering,  // its sent message is queued; waiting for the reply
    kOutgoing,   // our request; waiting for its reply
  };
  Role role = Role::kIncoming;
  int fd = -1;
  // Holds the header first, then is cleared and reused for the payload; for our own request it
  // holds the reply. `filled` counts the bytes that are valid, which may be fewer than its size.
  std::vector<uint8_t> buffer;
  size_t filled = 0;
  bool header_done = false;
  IpcRequest request;
  std::shared_ptr<SentMessage> sent;  // kOutgoing

  ~Connection() {
    if (fd >= 0)
      close(fd);
  }
};

namespace {

// A request's payload is taken in steps of this size as it arrives.
constexpr size_t kPayloadStep = 64 * 1024;

// How long after the first publication a waiting window thread starts the
// server's thread: longer than a player takes to its first sound.
constexpr int64_t kServeDelayNs = 250 * 1000 * 1000;

// The thread published a window while the server was not serving yet.
thread_local bool t_serve_at_wait = false;

// Removes the sockets of processes that have ended (they cannot remove
// their own when killed).
void SweepDeadSockets(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  while (dirent* entry = readdir(dir)) {
    int pid = 0;
    unsigned long long start = 0;
    char tail[8] = {};
    // This pattern has to match the names SocketPath() makes. Reading up to five characters for
    // the tail lets "sockx" fail the comparison, where a limit of four would cut it down to
    // "sock".
    if (sscanf(entry->d_name, "ipc-%d-%llu.%5s", &pid, &start, tail) != 3 ||
        strcmp(tail, "sock") != 0)
      continue;
    // The start time tells a reused pid from the process that made the socket, so a new process
    // with an old number does not keep a dead socket alive.
    if (ProcessStartTime(pid) != start)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Sends the whole buffer on a non-blocking socket; false when the peer is
// gone or it does not drain.
bool SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // The socket's buffer is full: wait up to 1000 ms for room. The limit applies to each wait,
    // not to the whole buffer, so a peer that keeps draining slowly is still served.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) > 0)
        continue;
    }
    return false;
  }
  return true;
}

}  // namespace

// Pid 1200 with start time 5678 gives "ipc-1200-5678.sock" in the runtime folder. Both sides
// derive the name on their own, so no registry of sockets is needed.
std::string IpcServer::SocketPath(pid_t pid, uint64_t start_time) {
  return RuntimeFolder() + "/ipc-" + std::to_string(pid) + "-" +
         std::to_string(start_time) + ".sock";
}

std::string IpcServer::OwnSocketPath() {
  IpcServer* server = Get();
  if (!server)
    return std::string();
  // Whoever asks means to connect, perhaps from a thread that only peeks.
  server->Serve();
  return server->path_;
}

void IpcServer::NoteWindowPublished() {
  IpcServer* server = Get();
  if (!server || server->serving_.load(std::memory_order_acquire))
    return;
  // The flag belongs to the thread, so only threads that published a window take part in starting
  // the server from their message waits.
  t_serve_at_wait = true;
  int64_t unset = 0;
  // Succeeds only while the value is still 0: later publications leave the first deadline in place
  // instead of pushing it back.
  server->serve_at_ns_.compare_exchange_strong(
      unset, kernel::MonotonicNowNs() + kServeDelayNs);
}

int64_t IpcServer::MessageWaitDeadline(int64_t own) {
  if (!t_serve_at_wait)
    return own;
  IpcServer* server = Get();
  if (server && !server->serving_.load(std::memory_order_acquire)) {
    // Before the deadline the wait is cut short to the earlier of the two times: with no deadline
    // of its own (-1) the caller gets `due`, and with one that falls before `due` it keeps its
    // own.
    const int64_t due = server->serve_at_ns_.load(std::memory_order_relaxed);
    if (kernel::MonotonicNowNs() < due)
      return own >= 0 && own < due ? own : due;
    server->Serve();
  }
  // Reached once the server runs or cannot be started from here; later waits of this thread then
  // return at the first test.
  t_serve_at_wait = false;
  return own;
}

void IpcServer::Serve() {
  if (serving_.load(std::memory_order_acquire))
    return;
  // The second test under the lock keeps two threads that both saw serving_ false from each
  // starting a server thread. lock_ is not recursive, so callers must have released it.
  std::lock_guard<std::mutex> hold(lock_);
  if (serving_.load(std::memory_order_relaxed) || getpid() != pid_)
    return;
  std::thread([this] { Run(); }).detach();
  serving_.store(true, std::memory_order_release);
}

IpcServer* IpcServer::Get() {
  // The initializer runs once, even with several threads arriving together, and its result is
  // kept: after a failure each later call returns null without another try.
  static IpcServer* server = []() -> IpcServer* {
    if (RuntimeFolder().empty() || OwnStartTime() == 0)
      return nullptr;
    std::string path = SocketPath(getpid(), OwnStartTime());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path of exactly its size is refused as
    // well.
    if (path.size() >= sizeof(address.sun_path))
      return nullptr;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return nullptr;
    // bind() fails when the name exists, even if nobody listens there any more, so a leftover is
    // removed first.
    unlink(path.c_str());
    // The mode is narrowed before listen(): until then a connection attempt is refused, so nobody
    // gets in under the wider default mode.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 128) != 0) {
      close(fd);
      unlink(path.c_str());
      return nullptr;
    }
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
      close(fd);
      unlink(path.c_str());
      return nullptr;
    }
    auto* s = new IpcServer(fd, wake, path);
    atexit([] {
      if (IpcServer* self = Get())
        self->Flush();
    });
    return s;
  }();
  return server;
}

IpcServer::IpcServer(int listen_fd, int wake_fd, std::string path)
    : listen_fd_(listen_fd),
      wake_fd_(wake_fd),
      path_(std::move(path)),
      pid_(getpid()) {}

// The result can be ignored: a non-blocking eventfd refuses the write only when its counter is
// full, and then it is readable and wakes the loop anyway.
void IpcServer::Wake() {
  uint64_t one = 1;
  ssize_t n = write(wake_fd_, &one, sizeof(one));
  (void)n;
}

void IpcServer::AwaitReply(int fd, std::shared_ptr<SentMessage> sent) {
  auto c = std::make_unique<Connection>();
  c->role = Connection::Role::kOutgoing;
  c->fd = fd;
  c->sent = std::move(sent);
  c->buffer.resize(IpcReply::kSize);
  {
    std::lock_guard<std::mutex> hold(lock_);
    added_.push_back(std::move(c));
  }
  // Called after lock_ is released, as Serve() takes it too. The connection is already listed, so
  // the thread finds it in its first round even if it starts right now.
  Serve();
  Wake();
}

// The connection is only marked here; the server's thread closes it. A reply that is read before
// that round still completes `sent`, which the shared pointer keeps alive.
void IpcServer::Cancel(std::shared_ptr<SentMessage> sent) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_.push_back(std::move(sent));
  }
  Wake();
}

void IpcServer::QueueReply(uint64_t id, const IpcReply& reply) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    replies_.emplace_back(id, reply);
  }
  Wake();
}

void IpcServer::Flush() {
  // The thread lets go of busy_ while it polls, so this normally succeeds at once. After a second
  // without it, the queued replies are given up rather than holding the exit any longer.
  if (busy_.try_lock_for(std::chrono::seconds(1)))
    TakeCommands();  // busy_ stays held: the thread does nothing more
  unlink(path_.c_str());
}

void IpcServer::TakeCommands() {
  uint64_t count;
  // The eventfd is emptied before the lists are taken. The other way round, a command added
  // between the two steps would lose its wake-up and wait for some unrelated event.
  while (read(wake_fd_, &count, sizeof(count)) > 0) {
  }
  std::vector<std::unique_ptr<Connection>> added;
  std::vector<std::shared_ptr<SentMessage>> cancelled;
  std::vector<std::pair<uint64_t, IpcReply>> replies;
  {
    std::lock_guard<std::mutex> hold(lock_);
    added.swap(added_);
    cancelled.swap(cancelled_);
    replies.swap(replies_);
  }
  // Additions go before cancellations, so a send that was started and given up within one round is
  // found and dropped.
  for (auto& c : added)
    connections_[next_id_++] = std::move(c);
  for (const auto& sent : cancelled) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->second->sent == sent) {
        connections_.erase(it);
        break;
      }
    }
  }
  for (auto& r : replies) {
    // Ids are not reused, so a reply whose connection is gone finds nothing instead of reaching a
    // newer one.
    auto it = connections_.find(r.first);
    if (it == connections_.end())
      continue;
    uint8_t bytes[IpcReply::kSize];
    r.second.Encode(bytes);
    SendAll(it->second->fd, bytes,
            sizeof(bytes));  // a sender that left no longer cares
    connections_.erase(it);
  }
}

void IpcServer::AcceptAll() {
  for (;;) {
    int fd =
        accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
      return;
    // Only processes of this user (the folder is private as well).
    ucred cred = {};
    socklen_t size = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        cred.uid != geteuid()) {
      close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->buffer.resize(IpcRequest::kHeaderSize);
    // The new connection is not in this round's poll set; its request is read in the next round,
    // where poll() reports bytes that have already arrived.
    connections_[next_id_++] = std::move(c);
  }
}

// Reads as far as the socket allows, header first, then payload. True means the connection stays,
// either for more bytes or for the window's answer. A request without payload wants 0 bytes after
// its header and is dispatched without another read.
bool IpcServer::ReadRequest(Connection* c) {
  for (;;) {
    const size_t wanted =
        c->header_done ? c->request.payload_size : IpcRequest::kHeaderSize;
    if (c->filled == wanted) {
      if (c->header_done)
        return Dispatch(c);
      if (!c->request.DecodeHeader(c->buffer.data()))
        return false;
      c->header_done = true;
      c->buffer.clear();
      c->filled = 0;
      continue;
    }
    // The payload grows as it arrives: a sender that announces much and
    // sends little does not make this thread fill memory for it.
    if (c->buffer.size() == c->filled)
      c->buffer.resize(std::min(wanted, c->filled + kPayloadStep));
    ssize_t n =
        read(c->fd, c->buffer.data() + c->filled, c->buffer.size() - c->filled);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    if (n <= 0)
      return false;  // the sender left before its request was whole
    c->filled += static_cast<size_t>(n);
  }
}

// Completes the waiting send on every path but the one that needs more bytes. End of file, a read
// error and a malformed reply all count as failure, so the sender is not left waiting for a peer
// that is gone.
bool IpcServer::ReadReply(Connection* c) {
  for (;;) {
    ssize_t n =
        read(c->fd, c->buffer.data() + c->filled, c->buffer.size() - c->filled);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    IpcReply reply;
    if (n > 0) {
      c->filled += static_cast<size_t>(n);
      if (c->filled < c->buffer.size())
        continue;
      if (!reply.Decode(c->buffer.data())) {
        reply.done = false;
        reply.error = ERROR_INVALID_WINDOW_HANDLE;
      }
    } else {
      // The other process went away (or broke the exchange) before
      // answering: its window is gone as far as the sender is concerned.
      reply.done = false;
      reply.error = ERROR_INVALID_WINDOW_HANDLE;
    }
    SentMessage* sent = c->sent.get();
    // The error is stored before CompleteSent(), which wakes the sender to read it. A failure
    // reported with error 0 is given a real code so that it cannot pass for success.
    if (!reply.done)
      sent->error = reply.error ? reply.error : ERROR_INVALID_WINDOW_HANDLE;
    CompleteSent(sent, reply.done ? static_cast<LRESULT>(reply.result) : 0);
    return false;
  }
}

// Checks the request, then posts the message or pushes it on the window thread's queue. Refusals,
// posts and notifications are answered here; a kSend request stays open until its window has
// replied. A missing window outranks the other refusals because its test comes last.
bool IpcServer::Dispatch(Connection* c) {
  const IpcRequest& r = c->request;
  IpcReply reply;
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.hwnd));
  std::shared_ptr<Window> window =
      WindowDirectory::IsDirectoryHandle(hwnd) ? LookupWindow(hwnd) : nullptr;
  DWORD refused = CrossProcessError(r.message, r.kind == IpcKind::kSend);
  if (!refused && (r.message == WM_COPYDATA) != r.has_copy_data)
    refused = ERROR_INVALID_PARAMETER;
  std::shared_ptr<MessageQueue> queue =
      window ? QueueOfThread(window->tid) : nullptr;
  if (!queue)
    refused = ERROR_INVALID_WINDOW_HANDLE;
  if (refused) {
    reply.error = refused;
  } else if (r.kind == IpcKind::kPost) {
    if (PostMessageW(hwnd, r.message, static_cast<WPARAM>(r.wparam),
                     static_cast<LPARAM>(r.lparam)))
      reply.done = true;
    else
      reply.error = GetLastError();
  } else {
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = r.message;
    sent->wparam = static_cast<WPARAM>(r.wparam);
    sent->lparam = static_cast<LPARAM>(r.lparam);
    if (r.has_copy_data) {
      // The bytes move into the sent message, so lpData stays valid for as long as the message
      // exists, even if the connection is dropped first.
      sent->payload.swap(c->buffer);
      sent->copy_data.dwData = static_cast<ULONG_PTR>(r.copy_data_kind);
      sent->copy_data.cbData = r.payload_size;
      sent->copy_data.lpData = r.payload_size ? sent->payload.data() : nullptr;
      sent->lparam = reinterpret_cast<LPARAM>(&sent->copy_data);
    }
    uint64_t id = 0;
    for (auto& entry : connections_) {
      if (entry.second.get() == c)
        id = entry.first;
    }
    if (r.kind == IpcKind::kSend) {
      // The callback keeps the id, not the connection's pointer: the connection may be gone when
      // the window answers, and TakeCommands() looks the id up again.
      sent->on_reply = [this, id](const SentMessage& done) {
        IpcReply answer;
        answer.done = true;
        answer.result = static_cast<int64_t>(done.result);
        QueueReply(id, answer);
      };
    }
    if (!queue->PushSent(sent)) {
      reply.error = ERROR_INVALID_WINDOW_HANDLE;
    } else if (r.kind == IpcKind::kSend) {
      // The window thread may have queued its reply already. That is harmless, as replies are
      // taken up only under busy_, which this thread holds during the call.
      c->role = Connection::Role::kAnswering;
      return true;
    } else {
      reply.done = true;
    }
  }
  uint8_t bytes[IpcReply::kSize];
  reply.Encode(bytes);
  SendAll(c->fd, bytes, sizeof(bytes));
  return false;
}

void IpcServer::Run() {
  pthread_setname_np(pthread_self(), "PlatformIpc");
  // Here rather than before listening: reading every socket owner's
  // process record costs milliseconds the first window's thread would wait.
  SweepDeadSockets(RuntimeFolder());
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  for (;;) {
    fds.clear();
    ids.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    // The set is rebuilt each round, since roles and connections change. The first two entries are
    // fixed, so fds[i] belongs to ids[i - 2].
    for (auto& entry : connections_) {
      if (entry.second->role == Connection::Role::kAnswering)
        continue;  // nothing to read until its window thread answers
      fds.push_back({entry.second->fd, POLLIN, 0});
      ids.push_back(entry.first);
    }
    int n = poll(fds.data(), fds.size(), -1);
    if (n < 0)
      continue;
    // Taken after poll() returns and released at the end of the round. Holding it while polling
    // would keep Flush() out for as long as nothing happens.
    std::lock_guard<std::timed_mutex> hold(busy_);
    if (fds[0].revents)
      TakeCommands();
    if (fds[1].revents)
      AcceptAll();
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents)
        continue;
      auto it = connections_.find(ids[i - 2]);
      if (it == connections_.end())
        continue;  // cancelled meanwhile
      Connection* c = it->second.get();
      bool keep = c->role == Connection::Role::kOutgoing ? ReadReply(c)
                                                         : ReadRequest(c);
      if (!keep)
        connections_.erase(it);
    }
  }
}

}  // namespace user
}  // namespace platform
