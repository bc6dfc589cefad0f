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

#include <chrono>

#include "base/utf_string_conversions.h"
#include "core/songcenter/media_info_tag_reader.h"

extern char** environ;

namespace {

// Requests and answers are length-prefixed UTF-8 texts. A request is one
// path; an answer is a result byte and the five tag texts.
const uint32_t kMaxText = 1 << 20;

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
      if (left <= 0)
        return false;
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
                                   int time_limit_ms)
    : TagReaderProcess(std::vector<std::string>{WideToUTF8(helper_path)},
                       time_limit_ms) {}

TagReaderProcess::TagReaderProcess(const std::vector<std::string>& command,
                                   int time_limit_ms)
    : command_(command), time_limit_ms_(time_limit_ms) {}

TagReaderProcess::~TagReaderProcess() {
  Stop();
}

bool TagReaderProcess::Start() {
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
  pid_ = pid;
  socket_ = fds[0];
  ++started_count_;
  return true;
}

void TagReaderProcess::Stop() {
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
  if (pid_ > 0) {
    // A helper stuck in a file does not see its input end.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

TagReader::Result TagReaderProcess::ReadTags(const std::wstring& path,
                                             FileTags* tags) {
  if (pid_ <= 0 && !Start())
    return kOpenFailed;
  if (!WriteText(socket_, WideToUTF8(path))) {
    // The helper died since the last file; one more try with a new one.
    Stop();
    if (!Start() || !WriteText(socket_, WideToUTF8(path)))
      return kOpenFailed;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(time_limit_ms_);
  uint8_t result = 0;
  std::string texts[5];
  bool answered = ReadAll(socket_, &result, 1, &deadline);
  for (int i = 0; answered && i < 5; ++i)
    answered = ReadText(socket_, &texts[i], &deadline);
  if (!answered || result > kReaderFailed) {
    Stop();
    return kReaderFailed;
  }
  tags->title = UTF8ToWide(texts[0]);
  tags->performer = UTF8ToWide(texts[1]);
  tags->album = UTF8ToWide(texts[2]);
  tags->duration = UTF8ToWide(texts[3]);
  tags->bit_rate = UTF8ToWide(texts[4]);
  return static_cast<Result>(result);
}

int RunTagReaderHelper(int in_fd, int out_fd) {
  MediaInfoTagReader reader;
  std::string path;
  while (ReadText(in_fd, &path, nullptr)) {
    FileTags tags;
    uint8_t result =
        static_cast<uint8_t>(reader.ReadTags(UTF8ToWide(path), &tags));
    if (!WriteAll(out_fd, &result, 1) ||
        !WriteText(out_fd, WideToUTF8(tags.title)) ||
        !WriteText(out_fd, WideToUTF8(tags.performer)) ||
        !WriteText(out_fd, WideToUTF8(tags.album)) ||
        !WriteText(out_fd, WideToUTF8(tags.duration)) ||
        !WriteText(out_fd, WideToUTF8(tags.bit_rate))) {
      return 1;
    }
  }
  return 0;
}
