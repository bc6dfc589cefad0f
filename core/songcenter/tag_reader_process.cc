#include "core/songcenter/tag_reader_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "base/utf_string_conversions.h"
#include "sql/stored_text.h"

extern char** environ;

namespace {

// Requests and answers are length-prefixed UTF-8 texts. A request is one
// path; an answer is a result byte and the five tag texts.
const uint32_t kMaxText = 1 << 20;
// The byte a helper sends once it has loaded.
const uint8_t kReady = 'R';

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == ENOTSOCK)
      written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Reads |size| bytes; with a deadline, gives up once it has passed.
bool ReadAll(int fd,
             void* data,
             size_t size,
             const std::chrono::steady_clock::time_point* deadline) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      *deadline - std::chrono::steady_clock::now())
                      .count();
      // Bytes that arrived in time count even when the reader looks late
      // (while it waited for another helper to start, say): only waiting
      // ends at the deadline.
      if (left < 0)
        left = 0;
      pollfd poll_fd = {fd, POLLIN, 0};
      int ready = poll(&poll_fd, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        return false;
    }
    ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteText(int fd, const std::string& text) {
  uint8_t length[4];
  uint32_t size = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i)
    length[i] = static_cast<uint8_t>(size >> (8 * i));
  return WriteAll(fd, length, 4) && WriteAll(fd, text.data(), text.size());
}

bool ReadText(int fd,
              std::string* text,
              const std::chrono::steady_clock::time_point* deadline) {
  uint8_t length[4];
  if (!ReadAll(fd, length, 4, deadline))
    return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(length[i]) << (8 * i);
  if (size > kMaxText)
    return false;
  text->resize(size);
  return size == 0 || ReadAll(fd, &(*text)[0], size, deadline);
}

}  // namespace

TagReaderProcess::TagReaderProcess(const std::wstring& helper_path,
                                   int time_limit_ms,
                                   int helpers)
    : TagReaderProcess(std::vector<std::string>{WideToUTF8(helper_path)},
                       time_limit_ms,
                       helpers) {}

TagReaderProcess::TagReaderProcess(const std::vector<std::string>& command,
                                   int time_limit_ms,
                                   int helpers)
    : command_(command), time_limit_ms_(time_limit_ms) {
  if (helpers <= 0) {
    // Reading is mostly parsing: a few helpers keep the song list busy
    // without taking the machine.
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    helpers = static_cast<int>(std::min(4L, std::max(1L, processors / 2)));
  }
  helpers_.resize(helpers);
}

TagReaderProcess::~TagReaderProcess() {
  for (Helper& helper : helpers_)
    Stop(&helper);
}

bool TagReaderProcess::Start(Helper* helper) {
  if (command_.empty())
    return false;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& part : command_)
    argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    return false;
  }
  helper->pid = pid;
  helper->socket = fds[0];
  ++started_count_;
  // Loading the helper does not count against its first file: it says
  // when it is ready.
  const auto ready_by = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(start_limit_ms_);
  uint8_t ready = 0;
  if (!ReadAll(helper->socket, &ready, 1, &ready_by) || ready != kReady) {
    Stop(helper);
    return false;
  }
  return true;
}

void TagReaderProcess::Stop(Helper* helper) {
  if (helper->socket >= 0) {
    close(helper->socket);
    helper->socket = -1;
  }
  if (helper->pid > 0) {
    // A helper stuck in a file does not see its input end.
    kill(helper->pid, SIGKILL);
    waitpid(helper->pid, nullptr, 0);
    helper->pid = -1;
  }
}

bool TagReaderProcess::Send(Helper* helper,
                            const std::wstring& path,
                            std::chrono::steady_clock::time_point* deadline) {
  if (helper->pid <= 0 && !Start(helper))
    return false;
  if (!WriteText(helper->socket, sql::WideToStoredText(path))) {
    // The helper died since its last file; one more try with a new one.
    Stop(helper);
    if (!Start(helper) ||
        !WriteText(helper->socket, sql::WideToStoredText(path)))
      return false;
  }
  *deadline = std::chrono::steady_clock::now() +
              std::chrono::milliseconds(time_limit_ms_);
  return true;
}

TagReader::Result TagReaderProcess::Receive(
    Helper* helper,
    const std::chrono::steady_clock::time_point& deadline,
    FileTags* tags) {
  Result result = kReaderFailed;
  if (!ReadTagReaderAnswer(helper->socket, deadline, &result, tags)) {
    Stop(helper);
    return kReaderFailed;
  }
  return result;
}

TagReader::Result TagReaderProcess::ReadTags(const std::wstring& path,
                                             FileTags* tags) {
  Helper* helper = &helpers_[0];
  std::chrono::steady_clock::time_point deadline;
  if (!Send(helper, path, &deadline))
    return kOpenFailed;
  return Receive(helper, deadline, tags);
}

void TagReaderProcess::ReadTagsBatch(const std::vector<std::wstring>& paths,
                                     const std::function<bool()>& cancelled,
                                     const BatchCallback& done) {
  struct Job {
    size_t index;
    std::chrono::steady_clock::time_point deadline;
  };
  // The path each helper reads, by helper.
  std::vector<Job> jobs(helpers_.size());
  std::vector<bool> busy(helpers_.size(), false);
  size_t next = 0;
  size_t running = 0;
  FileTags no_tags;
  while (next < paths.size() || running > 0) {
    if (cancelled && cancelled()) {
      for (size_t h = 0; h < helpers_.size(); ++h) {
        if (busy[h])
          Stop(&helpers_[h]);
      }
      return;
    }
    for (size_t h = 0; h < helpers_.size() && next < paths.size(); ++h) {
      if (busy[h])
        continue;
      size_t index = next++;
      jobs[h].index = index;
      if (!Send(&helpers_[h], paths[index], &jobs[h].deadline)) {
        done(index, kOpenFailed, no_tags);
        continue;
      }
      busy[h] = true;
      ++running;
    }
    if (running == 0)
      continue;
    // Wait for the first answer, or the first deadline, and no longer than
    // a moment, so that a cancel is seen.
    std::vector<pollfd> polled;
    std::vector<size_t> owners;
    auto nearest = std::chrono::steady_clock::time_point::max();
    for (size_t h = 0; h < helpers_.size(); ++h) {
      if (!busy[h])
        continue;
      polled.push_back({helpers_[h].socket, POLLIN, 0});
      owners.push_back(h);
      nearest = std::min(nearest, jobs[h].deadline);
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    nearest - std::chrono::steady_clock::now())
                    .count();
    wait = std::max<long long>(0, std::min<long long>(wait, 100));
    int ready = poll(polled.data(), polled.size(), static_cast<int>(wait));
    if (ready < 0 && errno != EINTR)
      ready = 0;
    const auto now = std::chrono::steady_clock::now();
    for (size_t k = 0; k < polled.size(); ++k) {
      size_t h = owners[k];
      if (!(polled[k].revents & (POLLIN | POLLHUP | POLLERR)) &&
          now < jobs[h].deadline) {
        continue;
      }
      FileTags tags;
      Result result = Receive(&helpers_[h], jobs[h].deadline, &tags);
      busy[h] = false;
      --running;
      done(jobs[h].index, result, tags);
    }
  }
}

bool ReadTagReaderAnswer(int fd,
                         const std::chrono::steady_clock::time_point& deadline,
                         TagReader::Result* result,
                         FileTags* tags) {
  uint8_t code = 0;
  std::string texts[std::size(kFileTagTexts)];
  bool answered = ReadAll(fd, &code, 1, &deadline);
  for (size_t i = 0; answered && i < std::size(kFileTagTexts); ++i)
    answered = ReadText(fd, &texts[i], &deadline);
  if (!answered || code > TagReader::kReaderFailed)
    return false;
  for (size_t i = 0; i < std::size(kFileTagTexts); ++i)
    tags->*kFileTagTexts[i] = UTF8ToWide(texts[i]);
  *result = static_cast<TagReader::Result>(code);
  return true;
}

int RunTagReaderHelper(int in_fd, int out_fd, TagReader* reader) {
  const uint8_t ready = kReady;
  if (!WriteAll(out_fd, &ready, 1))
    return 1;
  std::string path;
  while (ReadText(in_fd, &path, nullptr)) {
    FileTags tags;
    uint8_t result = static_cast<uint8_t>(reader->ReadTags(
        sql::StoredTextToWide(path.data(), path.size()), &tags));
    if (!WriteAll(out_fd, &result, 1))
      return 1;
    for (std::wstring FileTags::*text : kFileTagTexts) {
      if (!WriteText(out_fd, WideToUTF8(tags.*text)))
        return 1;
    }
  }
  return 0;
}
