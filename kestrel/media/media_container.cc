/*
 * Implements the read-ahead queue and the helpers that step over leading data. SkipToTime fills
 * the queue through ReadPacket, NextPacket empties it before reading again, and Seek discards it.
 * The skip helpers share one pattern: remember the position, test the bytes there, then let
 * FinishSkip move the source or put it back.
 */
#include "kestrel/media/media_container.h"

#include <string.h>

namespace {

// A leading run of zero bytes longer than this is not padding before audio;
// without a bound an endless zero source would be read for ever.
constexpr int64_t kMaxZeroRun = 16 << 20;

}  // namespace

MediaContainer::MediaContainer(StartBufferTimeProvider* provider,
                               ISourceStream* source)
    : provider_(provider), source_(source) {
  if (source_)
    source_->AddRef();
}

MediaContainer::~MediaContainer() {
  pending_.clear();
  if (source_)
    source_->Release();
}

bool MediaContainer::NextPacket(PacketList* out) {
  // The whole queue goes out in one call, ahead of any new read, which keeps the packets in
  // reading order.
  if (!pending_.empty()) {
    for (PacketRef& packet : pending_)
      out->push_back(std::move(packet));
    pending_.clear();
    return true;
  }
  return ReadPacket(out);
}

// The base only forgets what was read ahead; `time` is not used here, so moving the read position
// is left to an override.
bool MediaContainer::Seek(int64_t time) {
  DropPending();
  return true;
}

void MediaContainer::DropPending() {
  pending_.clear();
  pre_read_amount_ = 0;
}

bool MediaContainer::SkipToTime(int64_t target) {
  pre_read_amount_ = 0;
  bool result = true;
  for (;;) {
    // Worked out again in each round, so a change in the provider's answer takes effect while the
    // loop is running.
    int64_t limit = (first_start_buffer_ && provider_)
                        ? provider_->GetStartBufferTime()
                        : start_buffer_span_;
    // The comparison is strict, so even a limit of 0 reads at least one packet. With a limit of
    // 50, a target of 0 and packets starting at 0, 25, 50 and 75, the loop stops after the fourth.
    if (limit < pre_read_amount_)
      break;
    PacketList read;
    if (!ReadPacket(&read)) {
      result = false;
      break;
    }
    if (read.empty())
      break;
    for (PacketRef& packet : read)
      pending_.push_back(std::move(packet));
    pre_read_amount_ = pending_.back()->start() - target;
  }
  // Reached after errors and end of data too, so the provider's time governs one call only.
  first_start_buffer_ = false;
  return result;
}

bool MediaContainer::ReadExact(void* buffer, int32_t length) {
  int32_t got = 0;
  return source_->Read(buffer, length, &got) == S_OK && got == length;
}

bool MediaContainer::FinishSkip(int64_t start,
                                int64_t target,
                                int64_t* new_position) {
  int64_t size = 0;
  // The target must lie strictly below the size: a skip that would leave nothing to read is
  // refused and the source goes back to `start`.
  if (source_->GetSize(&size) == S_OK && target < size &&
      source_->SetPosition(target) == S_OK) {
    if (new_position)
      *new_position = target;
    return true;
  }
  source_->SetPosition(start);
  return false;
}

bool MediaContainer::SkipId3v2Tag(int64_t* new_position) {
  int64_t start = 0;
  if (source_->GetPosition(&start) != S_OK)
    return false;
  uint8_t h[10];
  // Each size byte carries seven bits, so a set top bit means that this is not a valid tag size.
  if (!ReadExact(h, sizeof(h)) || memcmp(h, "ID3", 3) != 0 ||
      ((h[6] | h[7] | h[8] | h[9]) & 0x80)) {
    source_->SetPosition(start);
    return false;
  }
  // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257. The ten header bytes are not part of that and
  // are added below, for a skip of 267.
  int64_t size = (int64_t{h[6]} << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  // A version 4 tag with the footer flag carries ten more bytes after its
  // body; without them the first frame would not be where the tag ends.
  if (h[3] == 4 && (h[5] & 0x10))
    size += 10;
  return FinishSkip(start, start + size + 10, new_position);
}

// Looks for the first non-zero byte four bytes at a time, then within the word that ended the
// scan. Six zeros followed by 0xFF stop at the word at offset 4 and give a target of 6.
bool MediaContainer::SkipZeroRun(int64_t* new_position) {
  int64_t start = 0;
  if (source_->GetPosition(&start) != S_OK)
    return false;
  int64_t word_start = start;
  uint8_t w[4];
  for (;;) {
    if (!ReadExact(w, sizeof(w))) {
      source_->SetPosition(start);
      return false;
    }
    if (w[0] | w[1] | w[2] | w[3])
      break;
    word_start += 4;
    if (word_start - start >= kMaxZeroRun) {
      source_->SetPosition(start);
      return false;
    }
  }
  int64_t target = word_start;
  // Cannot run past `w`, because the loop above ends only on a word with a non-zero byte.
  while (w[target - word_start] == 0)
    ++target;
  // There were no zeros, but the scan has already consumed a word, so the position must be
  // restored.
  if (target == start) {
    source_->SetPosition(start);
    return false;
  }
  return FinishSkip(start, target, new_position);
}

bool MediaContainer::SkipQmciBlock(int64_t* new_position) {
  int64_t start = 0;
  if (source_->GetPosition(&start) != S_OK)
    return false;
  uint8_t h[5];
  if (!ReadExact(h, sizeof(h)) || memcmp(h, "QMCI", 4) != 0) {
    source_->SetPosition(start);
    return false;
  }
  // The fifth byte counts what follows the five-byte header: a value of 7 skips 12 bytes in all.
  return FinishSkip(start, start + h[4] + 5, new_position);
}

bool MediaContainer::SkipResultPrefix(int64_t* new_position) {
  static const char kPrefix[] = "<RESULT>0</RESULT>\r\n";
  // Leaves out the terminating NUL, which makes the prefix 20 bytes.
  constexpr int32_t kLength = sizeof(kPrefix) - 1;
  int64_t start = 0;
  if (source_->GetPosition(&start) != S_OK)
    return false;
  char h[kLength];
  if (!ReadExact(h, kLength) || memcmp(h, kPrefix, kLength) != 0) {
    source_->SetPosition(start);
    return false;
  }
  return FinishSkip(start, start + kLength, new_position);
}
