#include "platform/audio/wav_capture_output.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_sample_io.h"

namespace platform {
namespace audio {

namespace {
constexpr int kBufferMs = 200;

// RIFF sizes are 32-bit; stop appending before they would wrap.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 4096;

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

// Moves all |size| bytes at |offset| through |io| (pread or pwrite), going
// on after short counts and interruptions.
template <typename Byte, typename Io>
bool AllAt(Io io, int fd, uint64_t offset, Byte* data, size_t size) {
  while (size > 0) {
    ssize_t n = io(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool WriteAll(int fd, uint64_t offset, const uint8_t* data, size_t size) {
  return AllAt(pwrite, fd, offset, data, size);
}

bool ReadAll(int fd, uint64_t offset, uint8_t* data, size_t size) {
  return AllAt(pread, fd, offset, data, size);
}

// Adds |size| bytes of samples of |type| from |data| into |mix|, clipped as
// a device's mixer clips: to the integer range, and floats to full scale.
void MixInto(SampleType type, const uint8_t* data, size_t size, uint8_t* mix) {
  const size_t step = PcmFormat{type, 1, 8000, 0}.BytesPerSample();
  for (size_t at = 0; at + step <= size; at += step) {
    float sum = ReadSample(type, mix + at) + ReadSample(type, data + at);
    WriteSample(type, std::min(1.0f, std::max(-1.0f, sum)), mix + at);
  }
}
}  // namespace

// One capture file and what its open outputs played into it.
class WavCaptureOutput::Writer {
 public:
  Writer(int fd,
         const PcmFormat& format,
         uint32_t data_size_offset,
         uint64_t data_bytes)
      : fd_(fd),
        format_(format),
        data_size_offset_(data_size_offset),
        data_bytes_(data_bytes) {}
  ~Writer() { close(fd_); }

  const PcmFormat& format() const { return format_; }

  // Where an output joining now starts: the end of what was played.
  uint64_t Join() {
    std::lock_guard<std::mutex> hold(lock_);
    ++outputs_;
    return data_bytes_;
  }

  // Puts |size| played bytes at |position| of the data chunk, summed with
  // what another output played there; false on a write error.
  bool Play(uint64_t position, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    const uint64_t start = data_size_offset_ + 4 + position;
    size_t mixed = 0;
    if (position < data_bytes_) {
      mixed =
          static_cast<size_t>(std::min<uint64_t>(size, data_bytes_ - position));
      mix_.resize(mixed);
      if (!ReadAll(fd_, start, mix_.data(), mixed))
        return false;
      MixInto(format_.sample_type, data, mixed, mix_.data());
      if (!WriteAll(fd_, start, mix_.data(), mixed))
        return false;
    }
    if (!WriteAll(fd_, start + mixed, data + mixed, size - mixed))
      return false;
    data_bytes_ = std::max<uint64_t>(data_bytes_, position + size);
    return WriteSizes(false);
  }

  // An output closed; the last one finishes the file. True when it did.
  bool Leave() {
    std::lock_guard<std::mutex> hold(lock_);
    if (--outputs_ > 0)
      return false;
    if (data_bytes_ & 1) {
      // Chunks are padded to an even length; the pad byte is not data.
      uint8_t pad = 0;
      WriteAll(fd_, data_size_offset_ + 4 + data_bytes_, &pad, 1);
    }
    WriteSizes(true);
    return true;
  }

 private:
  bool WriteSizes(bool padded_end) {
    uint8_t field[4];
    // While appending the RIFF size matches the file; the pad byte of an odd
    // data chunk is added, and counted, on the last close.
    uint64_t padded = data_bytes_ + (padded_end ? (data_bytes_ & 1) : 0);
    WriteLe32(field, static_cast<uint32_t>(data_size_offset_ + padded - 4));
    bool ok = WriteAll(fd_, 4, field, 4);
    WriteLe32(field, static_cast<uint32_t>(data_bytes_));
    return WriteAll(fd_, data_size_offset_, field, 4) && ok;
  }

  const int fd_;
  const PcmFormat format_;
  const uint32_t data_size_offset_;
  std::mutex lock_;
  uint64_t data_bytes_;
  int outputs_ = 0;
  std::vector<uint8_t> mix_;
};

namespace {
// The writers of the paths with outputs open, under their lock, which also
// orders opening and finishing a file.
std::mutex& WritersLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}
using WriterMap =
    std::map<std::string, std::shared_ptr<WavCaptureOutput::Writer>>;
WriterMap& Writers() {
  static WriterMap* const writers = new WriterMap;
  return *writers;
}
}  // namespace

WavCaptureOutput::WavCaptureOutput(const std::string& path,
                                   double speed,
                                   bool append)
    : PacedOutput(kBufferMs, speed), path_(path), append_(append) {}

WavCaptureOutput::~WavCaptureOutput() {
  Close();
}

std::shared_ptr<WavCaptureOutput::Writer> WavCaptureOutput::OpenFile(
    const PcmFormat& format) {
  const bool reopened = MarkOpened(path_) && append_;
  uint8_t header[12 + 8 + kWaveFormatExtensibleSize + 8];
  size_t fmt_size = WaveFormatFromPcmFormat(format, header + 20);
  memcpy(header, "RIFF", 4);
  memcpy(header + 8, "WAVE", 4);
  memcpy(header + 12, "fmt ", 4);
  WriteLe32(header + 16, static_cast<uint32_t>(fmt_size));
  memcpy(header + 20 + fmt_size, "data", 4);
  const uint32_t data_size_offset = static_cast<uint32_t>(20 + fmt_size + 4);
  size_t header_size = data_size_offset + 4;
  WriteLe32(header + 4, static_cast<uint32_t>(header_size - 8));
  WriteLe32(header + data_size_offset, 0);
  // An appending capture continues a file this process wrote before in the
  // same format; anything else starts the file over.
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    set_open_error(strerror(errno));
    return nullptr;
  }
  if (reopened) {
    uint8_t existing[sizeof(header)];
    ssize_t got = pread(fd, existing, header_size, 0);
    if (got == static_cast<ssize_t>(header_size) &&
        memcmp(existing, header, 4) == 0 &&
        memcmp(existing + 8, header + 8, data_size_offset - 8) == 0) {
      const uint32_t size = ReadLe32(existing + data_size_offset);
      return std::make_shared<Writer>(
          fd, format, data_size_offset,
          size - size % static_cast<uint32_t>(frame_bytes_));
    }
    // One file holds one format: what the process played there before is
    // kept beside it rather than written over.
    const bool moved = MoveAside(path_);
    close(fd);
    fd = moved ? open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
      set_open_error(strerror(errno));
      return nullptr;
    }
  }
  if (ftruncate(fd, 0) != 0 || !WriteAll(fd, 0, header, header_size)) {
    set_open_error(strerror(errno));
    close(fd);
    return nullptr;
  }
  return std::make_shared<Writer>(fd, format, data_size_offset, 0);
}

bool WavCaptureOutput::OnOpen(const PcmFormat& format) {
  frame_bytes_ = format.BytesPerFrame();
  committed_frames_ = 0;
  pending_.clear();
  pending_start_ = 0;
  failed_ = false;
  std::lock_guard<std::mutex> hold(WritersLock());
  auto found = Writers().find(path_);
  if (found != Writers().end() && found->second->format() == format) {
    writer_ = found->second;
  } else {
    // In another format the playing output keeps the file it has open
    // (moved aside when appending); the path is the new one's.
    writer_ = OpenFile(format);
    if (!writer_)
      return false;
    Writers()[path_] = writer_;
  }
  position_ = writer_->Join();
  return true;
}

void WavCaptureOutput::OnQueued(const uint8_t* data, size_t frames) {
  pending_.insert(pending_.end(), data, data + frames * frame_bytes_);
}

void WavCaptureOutput::OnPlayed(int64_t played) {
  if (played <= committed_frames_ || !writer_)
    return;
  size_t bytes = static_cast<size_t>(played - committed_frames_) * frame_bytes_;
  bytes = std::min(bytes, pending_.size() - pending_start_);
  committed_frames_ = played;
  if (!failed_ && position_ + bytes <= kMaxDataBytes) {
    if (writer_->Play(position_, pending_.data() + pending_start_, bytes))
      position_ += bytes;
    else
      failed_ = true;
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
  if (!writer_)
    return;
  // A file is finished before another output may open it again.
  std::lock_guard<std::mutex> hold(WritersLock());
  auto found = Writers().find(path_);
  if (writer_->Leave() && found != Writers().end() && found->second == writer_)
    Writers().erase(found);
  writer_.reset();
}

}  // namespace audio
}  // namespace platform
