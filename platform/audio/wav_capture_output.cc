#include "platform/audio/wav_capture_output.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/audio/le_bytes.h"

namespace platform {
namespace audio {

namespace {
constexpr int kBufferMs = 200;

// True when this process opened a capture at |path| before.
bool MarkOpened(const std::string& path) {
  static std::mutex lock;
  static std::set<std::string>* const opened = new std::set<std::string>;
  std::lock_guard<std::mutex> hold(lock);
  return !opened->insert(path).second;
}

// Renames the file at |path| to the first free "PATH.N" (N from 1); true
// when done.
bool MoveAside(const std::string& path) {
  for (int n = 1; n < 10000; ++n) {
    const std::string aside = path + "." + std::to_string(n);
    struct stat info;
    if (lstat(aside.c_str(), &info) == 0)
      continue;
    return rename(path.c_str(), aside.c_str()) == 0;
  }
  errno = EEXIST;
  return false;
}

// RIFF sizes are 32-bit; stop appending before they would wrap.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 4096;
}  // namespace

WavCaptureOutput::WavCaptureOutput(const std::string& path,
                                   double speed,
                                   bool append)
    : PacedOutput(kBufferMs, speed), path_(path), append_(append) {}

WavCaptureOutput::~WavCaptureOutput() {
  Close();
}

bool WavCaptureOutput::WriteAt(uint64_t offset,
                               const uint8_t* data,
                               size_t size) {
  while (size > 0) {
    ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool WavCaptureOutput::OnOpen(const PcmFormat& format) {
  const bool reopened = MarkOpened(path_) && append_;
  uint8_t header[12 + 8 + kWaveFormatExtensibleSize + 8];
  size_t fmt_size = WaveFormatFromPcmFormat(format, header + 20);
  memcpy(header, "RIFF", 4);
  memcpy(header + 8, "WAVE", 4);
  memcpy(header + 12, "fmt ", 4);
  WriteLe32(header + 16, static_cast<uint32_t>(fmt_size));
  memcpy(header + 20 + fmt_size, "data", 4);
  data_size_offset_ = static_cast<uint32_t>(20 + fmt_size + 4);
  size_t header_size = data_size_offset_ + 4;
  WriteLe32(header + 4, static_cast<uint32_t>(header_size - 8));
  WriteLe32(header + data_size_offset_, 0);
  frame_bytes_ = format.BytesPerFrame();
  data_bytes_ = 0;
  committed_frames_ = 0;
  pending_.clear();
  pending_start_ = 0;
  failed_ = false;
  // An appending capture continues a file this process wrote before in the
  // same format; anything else starts the file over.
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    set_open_error(strerror(errno));
    return false;
  }
  if (reopened) {
    uint8_t existing[sizeof(header)];
    ssize_t got = pread(fd_, existing, header_size, 0);
    if (got == static_cast<ssize_t>(header_size) &&
        memcmp(existing, header, 4) == 0 &&
        memcmp(existing + 8, header + 8, data_size_offset_ - 8) == 0) {
      const uint32_t size = ReadLe32(existing + data_size_offset_);
      data_bytes_ = size - size % static_cast<uint32_t>(frame_bytes_);
      return true;
    }
    // One file holds one format: what the process played there before is
    // kept beside it rather than written over.
    const bool moved = MoveAside(path_);
    close(fd_);
    fd_ = moved ? open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
    if (fd_ < 0) {
      set_open_error(strerror(errno));
      return false;
    }
  }
  if (ftruncate(fd_, 0) != 0 || !WriteAt(0, header, header_size)) {
    set_open_error(strerror(errno));
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void WavCaptureOutput::OnQueued(const uint8_t* data, size_t frames) {
  pending_.insert(pending_.end(), data, data + frames * frame_bytes_);
}

void WavCaptureOutput::OnPlayed(int64_t played) {
  if (played <= committed_frames_ || fd_ < 0)
    return;
  size_t bytes = static_cast<size_t>(played - committed_frames_) * frame_bytes_;
  bytes = std::min(bytes, pending_.size() - pending_start_);
  committed_frames_ = played;
  if (!failed_ && data_bytes_ + bytes <= kMaxDataBytes) {
    uint64_t offset = data_size_offset_ + 4 + data_bytes_;
    if (WriteAt(offset, pending_.data() + pending_start_, bytes)) {
      data_bytes_ += bytes;
      WriteSizes(false);
    }
  } else {
    failed_ = true;
  }
  pending_start_ += bytes;
  // Compact once the consumed part dominates.
  if (pending_start_ > 65536 && pending_start_ * 2 > pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + pending_start_);
    pending_start_ = 0;
  }
}

void WavCaptureOutput::WriteSizes(bool padded_end) {
  uint8_t field[4];
  // While appending the RIFF size matches the file; the pad byte of an odd
  // data chunk is added, and counted, on Close.
  uint64_t padded = data_bytes_ + (padded_end ? (data_bytes_ & 1) : 0);
  WriteLe32(field, static_cast<uint32_t>(data_size_offset_ + padded - 4));
  WriteAt(4, field, 4);
  WriteLe32(field, static_cast<uint32_t>(data_bytes_));
  WriteAt(data_size_offset_, field, 4);
}

void WavCaptureOutput::OnDropQueued() {
  pending_.clear();
  pending_start_ = 0;
}

void WavCaptureOutput::OnTakenBack(int64_t frames) {
  const size_t bytes = std::min(pending_.size() - pending_start_,
                                static_cast<size_t>(frames) * frame_bytes_);
  pending_.resize(pending_.size() - bytes);
}

void WavCaptureOutput::OnClose() {
  if (fd_ < 0)
    return;
  if (data_bytes_ & 1) {
    // Chunks are padded to an even length; the pad byte is not data.
    uint8_t pad = 0;
    WriteAt(data_size_offset_ + 4 + data_bytes_, &pad, 1);
  }
  WriteSizes(true);
  close(fd_);
  fd_ = -1;
}

}  // namespace audio
}  // namespace platform
