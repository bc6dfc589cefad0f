// The process's "PlatformIpc" thread (internal): serves the Unix-domain
// socket through which other processes of the user send and post messages
// to this process's published windows, and waits for the replies to this
// process's own cross-process sends.
//
// The socket listens from the first window's publication; the thread starts
// at this process's first cross-process send, which needs it for the reply,
// or when a thread that published a window waits for messages a quarter
// second or more after that publication (nothing sent to a window is
// delivered before its thread looks for messages anyway). Until then a
// connection waits in the listen backlog. A player's start to its first
// sound, whose window thread waits for its graph meanwhile, thus makes one
// thread fewer; a message from another process to a window just published
// may wait that quarter second.
//
// A request for a window here is turned into what a cross-thread call would
// have made: a sent message pushed on the window thread's queue (delivered
// when that thread gets, peeks or waits, its LRESULT written back when it
// completes) or a posted message. WM_COPYDATA's bytes are copied into the
// sent message, and lParam points at a COPYDATASTRUCT whose lpData points
// at them. The thread itself never waits for a window thread: all sockets
// are non-blocking and served from one poll loop.

#ifndef PLATFORM_USER_IPC_SERVER_H_
#define PLATFORM_USER_IPC_SERVER_H_

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/user/ipc_message.h"

namespace platform {
namespace user {

struct SentMessage;

class IpcServer {
 public:
  // The process's server, listening from its first use; null when the
  // runtime folder or the socket cannot be had.
  static IpcServer* Get();

  // The calling thread published a window: its waits for messages start
  // the thread when its time has come.
  static void NoteWindowPublished();
  // For a wait for messages of the calling thread, as it goes to sleep:
  // starts the thread when this thread published a window and the time
  // has come. Returns when the wait is to test again (absolute
  // MonotonicNowNs): |own| (-1 for none), or earlier while the thread is
  // still to start.
  static int64_t MessageWaitDeadline(int64_t own);

  // Where the process (pid and start time) listens.
  static std::string SocketPath(pid_t pid, uint64_t start_time);
  // Where this process listens (its server then serves); empty without
  // one.
  PLATFORM_EXPORT_FOR_TESTING static std::string OwnSocketPath();

  // Sender side: `fd` is connected and the request is written. The reply
  // completes `sent` (its result, or its error when the request failed or
  // the other process went away first) and wakes its sender.
  void AwaitReply(int fd, std::shared_ptr<SentMessage> sent);
  // The sender stopped waiting (time-out): the connection is dropped.
  void Cancel(std::shared_ptr<SentMessage> sent);

 private:
  struct Connection;

  IpcServer(int listen_fd, int wake_fd, std::string path);
  ~IpcServer() = delete;  // lives as long as the process

  // Starts the thread once (never in a forked child, which shares the
  // listening socket with its parent).
  void Serve();
  void Run();
  void Wake();
  void TakeCommands();
  void AcceptAll();
  // Returns false when the connection is finished (to be closed).
  bool ReadRequest(Connection* c);
  bool ReadReply(Connection* c);
  // Acts on a complete request; false when it was answered at once.
  bool Dispatch(Connection* c);
  void QueueReply(uint64_t id, const IpcReply& reply);
  // At exit: writes the replies already made (a window thread may answer,
  // or take a post in, and end the process before this thread runs again),
  // then stops the thread.
  void Flush();

  const int listen_fd_;
  const int wake_fd_;  // eventfd: commands are waiting
  const std::string path_;
  const pid_t pid_;  // the process that made the socket

  std::atomic<bool> serving_{false};
  // When a waiting window thread starts the thread (MonotonicNowNs); 0
  // until the first publication.
  std::atomic<int64_t> serve_at_ns_{0};
  std::mutex lock_;  // guards the three command lists and the start
  std::vector<std::unique_ptr<Connection>> added_;
  std::vector<std::shared_ptr<SentMessage>> cancelled_;
  std::vector<std::pair<uint64_t, IpcReply>> replies_;

  // Held by the thread while it works, and by Flush() for good.
  std::timed_mutex busy_;

  // The thread's own (or Flush()'s once it holds busy_).
  std::map<uint64_t, std::unique_ptr<Connection>> connections_;
  uint64_t next_id_ = 1;
};

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_IPC_SERVER_H_
