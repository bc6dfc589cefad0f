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
#include <deque>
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

// Waits for |fd| to have bytes until |deadline|; true at once without one.
bool WaitReadable(int fd,
                  const std::chrono::steady_clock::time_point* deadline) {
  if (!deadline)
    return true;
  for (;;) {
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
    return ready > 0;
  }
}

// Reads |size| bytes; with a deadline, gives up once it has passed. With
// |carry|, takes what an earlier read fetched beyond its own bytes first and
// reads as much as has arrived, keeping the rest there: an answer then costs
// a read or two, not one per field.
bool ReadAll(int fd,
             void* data,
             size_t size,
             const std::chrono::steady_clock::time_point* deadline,
             std::string* carry = nullptr) {
  char* bytes = static_cast<char*>(data);
  if (carry) {
    char chunk[16384];
    while (carry->size() < size) {
      if (!WaitReadable(fd, deadline))
        return false;
      ssize_t got = read(fd, chunk, sizeof(chunk));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return false;
      carry->append(chunk, static_cast<size_t>(got));
    }
    std::copy(carry->begin(), carry->begin() + size, bytes);
    carry->erase(0, size);
    return true;
  }
  while (size > 0) {
    if (!WaitReadable(fd, deadline))
      return false;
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

void AppendText(const std::string& text, std::string* out) {
  const uint32_t size = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>(size >> (8 * i)));
  out->append(text);
}

// The length and the text in one write: a write each woke the other side
// twice.
bool WriteText(int fd, const std::string& text) {
  std::string message;
  message.reserve(4 + text.size());
  AppendText(text, &message);
  return WriteAll(fd, message.data(), message.size());
}

bool ReadText(int fd,
              std::string* text,
              const std::chrono::steady_clock::time_point* deadline,
              std::string* carry = nullptr) {
  uint8_t length[4];
  if (!ReadAll(fd, length, 4, deadline, carry))
    return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(length[i]) << (8 * i);
  if (size > kMaxText)
    return false;
  text->resize(size);
  return size == 0 || ReadAll(fd, &(*text)[0], size, deadline, carry);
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
    // Reading is parsing, one file per processor at a time; one processor
    // stays with the program itself.
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    helpers = static_cast<int>(std::min(8L, std::max(1L, processors - 1)));
  }
  helpers_.resize(helpers);
}

TagReaderProcess::~TagReaderProcess() {
  for (Helper& helper : helpers_)
    Stop(&helper);
}

bool TagReaderProcess::Spawn(Helper* helper) {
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
  return true;
}

bool TagReaderProcess::Start(Helper* helper) {
  if (helper->pid <= 0 && !Spawn(helper))
    return false;
  if (helper->ready)
    return true;
  // Loading the helper does not count against its first file: it says
  // when it is ready.
  const auto ready_by = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(start_limit_ms_);
  uint8_t ready = 0;
  if (!ReadAll(helper->socket, &ready, 1, &ready_by) || ready != kReady) {
    Stop(helper);
    return false;
  }
  helper->ready = true;
  return true;
}

void TagReaderProcess::Stop(Helper* helper) {
  if (helper->socket >= 0) {
    close(helper->socket);
    helper->socket = -1;
  }
  helper->ready = false;
  helper->received.clear();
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
  if (!helper->ready && !Start(helper))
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
  if (!ReadTagReaderAnswer(helper->socket, deadline, &result, tags,
                           &helper->received)) {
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

// A batch being read: each helper has the paths it was sent, answered in
// that order. A helper takes several paths at once, so that it goes from
// file to file without waiting for the reader to hand it the next one.
struct TagReaderProcess::Batch {
  Batch(const std::vector<std::wstring>& paths, size_t helpers)
      : paths(paths),
        sent(helpers),
        deadlines(helpers),
        head_since(helpers),
        answered(paths.size(), false),
        copies(paths.size(), 0) {
    for (size_t i = 0; i < paths.size(); ++i)
      unsent.push_back(i);
  }

  bool Done() const {
    if (!unsent.empty())
      return false;
    for (const std::deque<size_t>& queue : sent) {
      if (!queue.empty())
        return false;
    }
    return true;
  }

  const std::vector<std::wstring>& paths;
  std::deque<size_t> unsent;
  // By helper: the paths sent, oldest (being read) first, and when its
  // answer is due and since when it is awaited.
  std::vector<std::deque<size_t>> sent;
  std::vector<std::chrono::steady_clock::time_point> deadlines;
  std::vector<std::chrono::steady_clock::time_point> head_since;
  std::vector<bool> answered;
  // How many helpers a path was sent to: a path waiting behind a slow one
  // is sent to an idle helper too, and the first answer counts.
  std::vector<int> copies;
};

void TagReaderProcess::ReadTagsBatch(const std::vector<std::wstring>& paths,
                                     const std::function<bool()>& cancelled,
                                     const BatchCallback& done) {
  Batch batch(paths, helpers_.size());
  // The helpers the batch needs load side by side: one after the other,
  // each load held up the files of the helpers after it.
  for (size_t h = 0; h < std::min(paths.size(), helpers_.size()); ++h) {
    if (helpers_[h].pid <= 0)
      Spawn(&helpers_[h]);
  }
  while (!batch.Done()) {
    if (cancelled && cancelled()) {
      for (size_t h = 0; h < helpers_.size(); ++h) {
        if (!batch.sent[h].empty())
          Stop(&helpers_[h]);
      }
      return;
    }
    // One path to each helper in turn, so that a short batch is shared.
    for (bool fed = true; fed;) {
      fed = false;
      for (size_t h = 0; h < helpers_.size(); ++h)
        fed = Feed(h, &batch, done) || fed;
    }
    // Wait for the first answer, or the first deadline, and no longer than
    // a moment, so that a cancel is seen.
    std::vector<pollfd> polled;
    std::vector<size_t> owners;
    auto nearest = std::chrono::steady_clock::time_point::max();
    for (size_t h = 0; h < helpers_.size(); ++h) {
      if (batch.sent[h].empty())
        continue;
      polled.push_back({helpers_[h].socket, POLLIN, 0});
      owners.push_back(h);
      nearest = std::min(nearest, batch.deadlines[h]);
    }
    if (polled.empty())
      continue;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    nearest - std::chrono::steady_clock::now())
                    .count();
    wait = std::max<long long>(0, std::min<long long>(wait, 100));
    int ready = poll(polled.data(), polled.size(), static_cast<int>(wait));
    if (ready < 0 && errno != EINTR)
      ready = 0;
    const auto now = std::chrono::steady_clock::now();
    for (size_t k = 0; k < polled.size(); ++k) {
      const size_t h = owners[k];
      if ((polled[k].revents & (POLLIN | POLLHUP | POLLERR)) ||
          now >= batch.deadlines[h]) {
        Collect(h, cancelled, &batch, done);
      }
    }
  }
}

bool TagReaderProcess::Feed(size_t h, Batch* batch, const BatchCallback& done) {
  Helper* helper = &helpers_[h];
  std::deque<size_t>& queue = batch->sent[h];
  if (queue.size() >= kPathsAhead)
    return false;
  size_t index;
  if (!batch->unsent.empty()) {
    index = batch->unsent.front();
    batch->unsent.pop_front();
  } else if (!queue.empty() || !Steal(*batch, &index)) {
    // A stolen path is read again here: its first helper is held up by
    // another file.
    return false;
  }
  if (queue.empty()) {
    if (!Send(helper, batch->paths[index], &batch->deadlines[h])) {
      if (!batch->answered[index]) {
        batch->answered[index] = true;
        done(index, kOpenFailed, FileTags());
      }
      return true;
    }
    batch->head_since[h] = std::chrono::steady_clock::now();
  } else if (!WriteText(helper->socket,
                        sql::WideToStoredText(batch->paths[index]))) {
    // The helper died: what it answered before is still read, then the
    // file it died on costs its tags and the rest go to another.
    batch->unsent.push_front(index);
    return false;
  }
  ++batch->copies[index];
  queue.push_back(index);
  return true;
}

bool TagReaderProcess::Steal(const Batch& batch, size_t* index) {
  const auto held =
      std::chrono::steady_clock::now() - std::chrono::milliseconds(kHeldUpMs);
  for (size_t h = 0; h < batch.sent.size(); ++h) {
    const std::deque<size_t>& queue = batch.sent[h];
    if (queue.size() < 2 || batch.head_since[h] > held)
      continue;
    for (size_t k = queue.size() - 1; k > 0; --k) {
      if (!batch.answered[queue[k]] && batch.copies[queue[k]] == 1) {
        *index = queue[k];
        return true;
      }
    }
  }
  return false;
}

void TagReaderProcess::Collect(size_t h,
                               const std::function<bool()>& cancelled,
                               Batch* batch,
                               const BatchCallback& done) {
  Helper* helper = &helpers_[h];
  std::deque<size_t>& queue = batch->sent[h];
  // Every answer that has arrived; the first one is awaited until its
  // deadline.
  bool first = true;
  while (!queue.empty()) {
    if (!first) {
      // No answer is given once the batch is cancelled.
      if (cancelled && cancelled())
        return;
      // The next answer may have come with the last one's read.
      pollfd poll_fd = {helper->socket, POLLIN, 0};
      if (helper->received.empty() && poll(&poll_fd, 1, 0) <= 0)
        return;
    }
    first = false;
    const size_t index = queue.front();
    queue.pop_front();
    FileTags tags;
    const Result result = Receive(helper, batch->deadlines[h], &tags);
    if (!batch->answered[index]) {
      batch->answered[index] = true;
      done(index, result, tags);
    }
    const auto now = std::chrono::steady_clock::now();
    batch->deadlines[h] = now + std::chrono::milliseconds(time_limit_ms_);
    batch->head_since[h] = now;
    if (result == kReaderFailed) {
      // The helper was stopped: the paths sent after the one it failed on
      // are sent again, to a new one.
      while (!queue.empty()) {
        const size_t rest = queue.back();
        queue.pop_back();
        --batch->copies[rest];
        if (!batch->answered[rest])
          batch->unsent.push_front(rest);
      }
      return;
    }
  }
}

bool ReadTagReaderAnswer(int fd,
                         const std::chrono::steady_clock::time_point& deadline,
                         TagReader::Result* result,
                         FileTags* tags,
                         std::string* carry) {
  uint8_t code = 0;
  std::string texts[std::size(kFileTagTexts)];
  bool answered = ReadAll(fd, &code, 1, &deadline, carry);
  for (size_t i = 0; answered && i < std::size(kFileTagTexts); ++i)
    answered = ReadText(fd, &texts[i], &deadline, carry);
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
  std::string requests;
  std::string answer;
  while (ReadText(in_fd, &path, nullptr, &requests)) {
    FileTags tags;
    answer.assign(1,
                  static_cast<char>(reader->ReadTags(
                      sql::StoredTextToWide(path.data(), path.size()), &tags)));
    for (std::wstring FileTags::*text : kFileTagTexts)
      AppendText(WideToUTF8(tags.*text), &answer);
    // The whole answer at once: the program reads it in one go.
    if (!WriteAll(out_fd, answer.data(), answer.size()))
      return 1;
  }
  return 0;
}
