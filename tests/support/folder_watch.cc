/*
 * Waits for names to leave a folder: the constructor starts an inotify watch for deletions and
 * moves out, and AwaitGone reads its events into gone_ until the name turns up or time runs out.
 */
#include "support/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

namespace test_support {

FolderWatch::FolderWatch(const std::string& folder) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ >= 0 &&
      inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0)
    close(fd_);
}

bool FolderWatch::AwaitGone(const std::string& name, int bound_ms) {
  if (fd_ < 0)
    return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!gone_.count(name)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd ready = {fd_, POLLIN, 0};
    // A timeout or an interrupted poll returns to the deadline test, which ends the wait.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      continue;
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = read(fd_, buffer, sizeof(buffer));
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Other names are kept too, so a later wait for one of them succeeds at once.
      if (event->len > 0)
        gone_.insert(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  return true;
}

}  // namespace test_support
