/*
 * Turns a raw MPEG audio byte stream into timed packets, one frame each. Open runs first: it skips
 * leading blocks, insists on a run of adjoining frames, then fills the index, the track and the
 * timing that the other calls use. ReadPacket works from wherever the source stands and stamps
 * packets from running_time_, so Seek has to set both. ContinueIndexing extends the index in small
 * slices while data arrives and refines the duration. All of them share the one read position of
 * the source, so a helper that moves it affects whatever reads next.
 */
#include "kestrel/media/mpeg123_container.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// How far a frame search may read before it gives up.
constexpr int64_t kSearchBudget = 1729000;
// Frames that must follow each other before a stream counts as MPEG audio.
constexpr size_t kSyncFrames = 6;
// How far past the leading data the first run of frames may start. Random
// data holds a false frame every few kilobytes, so each search restarts after
// it; this bound keeps a huge or endless source from being read to its end.
constexpr int64_t kMaxSyncSpan = 16 << 20;
// Leading blocks skipped one after another; each one skipped is cheap, but a
// source repeating one for ever must still be given up on.
constexpr int kMaxLeadingSkips = 64;
// Times here count 100 ns units, so ten million make a second.
constexpr int64_t kUnitsPerSecond = 10000000;
// The read size of the index walk at open.
constexpr int64_t kIndexChunk = 65536;

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

// Low half first: 0x00020000 is stored as 00 00 02 00.
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v & 0xFFFF);
  PutLe16(p + 2, v >> 16);
}

// Walks the whole index on each call, so the cost grows with the number of frames.
int64_t SumOfSizes(const std::vector<MPEG123Container::IndexEntry>& index) {
  int64_t sum = 0;
  for (const auto& entry : index)
    sum += entry.size;
  return sum;
}

}  // namespace

MPEG123Container::MPEG123Container(StartBufferTimeProvider* provider,
                                   ISourceStream* source)
    : MediaContainer(provider, source) {
  // Zero stands for a size that could not be had; Open asks again when it finds zero.
  if (!source || source->GetSize(&stream_size_) != S_OK)
    stream_size_ = 0;
}

MPEG123Container::~MPEG123Container() {
  // The reference came from QueryInterface in Open and is owned by this object.
  if (buffering_)
    buffering_->Release();
}

std::unique_ptr<MPEG123Container> CreateMPEG123Container(
    ISourceStream* source) {
  // With nothrow, a failed allocation gives the caller an empty pointer instead of an exception.
  return std::unique_ptr<MPEG123Container>(
      new (std::nothrow) MPEG123Container(nullptr, source));
}

// A short read counts as failure, yet the bytes it did take may have moved the source. The length
// is bounded because Read takes a 32-bit count.
bool MPEG123Container::ReadExact(void* buffer, int64_t length) {
  if (length < 0 || length > INT32_MAX)
    return false;
  int32_t got = 0;
  return source()->Read(buffer, static_cast<int32_t>(length), &got) == S_OK &&
         got == length;
}

// A failed query counts as not being at the end.
bool MPEG123Container::AtEndOfStream() {
  bool at_end = false;
  return source()->IsEndOfStream(&at_end) == S_OK && at_end;
}

// Scans byte by byte with one byte of memory: `armed` says the previous byte was 0xFF, and sync_at
// is that byte's offset. Starting at 100 on 12 FF FB 90 64, it arms at 101, reads FB and the two
// bytes after it, and, if the header is valid, returns kAfterGap with the source at 105. Had the
// 0xFF been at 100, the result would be kInPlace.
MPEG123Container::SearchResult MPEG123Container::FindFrame(int64_t end,
                                                           uint8_t header[4]) {
  int64_t start = 0;
  if (source()->GetPosition(&start) != S_OK)
    return kNotFound;
  // If the source already stands at or past `end`, the budget is zero or negative and the loop
  // does not run.
  const int64_t budget = std::min(end - start, kSearchBudget);
  int64_t next = start;  // Offset of the next byte to read.
  bool armed = false;
  int64_t sync_at = 0;
  while (next - start < budget) {
    uint8_t byte = 0;
    if (!ReadExact(&byte, 1))
      return kNotFound;
    ++next;
    // A frame header opens with eleven set bits: 0xFF, then the top three bits of the next byte,
    // hence 0xE0.
    if (armed && byte >= 0xE0) {
      // Reading the rest of a header that would cross `end` could wait on
      // data that has not arrived.
      if (next + 2 > end)
        return kNotFound;
      uint8_t rest[2];
      if (!ReadExact(rest, 2))
        return kNotFound;
      header[0] = 0xFF;
      header[1] = byte;
      header[2] = rest[0];
      header[3] = rest[1];
      if (MpegAudioFrameHeader::IsValid(header))
        return sync_at == start ? kInPlace : kAfterGap;
      // Gives back the two bytes read ahead, since a real header may start in them. In FF E1 FF FB
      // the second FF would otherwise be passed over.
      if (source()->SetPosition(next) != S_OK)
        return kNotFound;
      // A second 0xFF may itself start a header (MPEG-1 Layer I without
      // CRC has 0xFF as its second byte).
      armed = byte == 0xFF;
      sync_at = next - 1;
      continue;
    }
    armed = byte == 0xFF;
    sync_at = next - 1;
  }
  return kNotFound;
}

// Must directly follow the read of the four header bytes: the frame's offset is taken as the
// current source position minus four.
bool MPEG123Container::AppendFrame(const uint8_t bytes[4],
                                   MpegAudioFrameHeader* parsed) {
  MpegAudioFrameHeader header;
  int64_t after = 0;
  if (!header.Parse(bytes) || source()->GetPosition(&after) != S_OK)
    return false;
  AppendEntry(after - 4, header);
  if (parsed)
    *parsed = header;
  return true;
}

// Each entry starts where the previous one ends, so entries must be appended in stream order.
void MPEG123Container::AppendEntry(int64_t position,
                                   const MpegAudioFrameHeader& header) {
  IndexEntry entry;
  entry.position = position;
  entry.size = static_cast<uint16_t>(header.frame_length());
  entry.duration = header.frame_duration();
  entry.start =
      index_.empty() ? 0 : index_.back().start + index_.back().duration;
  // The first frame of a run sets this for the whole stream, so code that clears the index to
  // start a new run must zero it too.
  if (stream_samples_per_frame_ == 0)
    stream_samples_per_frame_ = header.samples_per_frame;
  index_.push_back(entry);
}

void MPEG123Container::IndexWholeStream() {
  // Frames follow each other, so their headers are read from large chunks
  // held in memory; only where the next header is not in place does the
  // byte-wise search take over. The entries go into room reserved from the
  // sizes of the frames found so far.
  int64_t after = 0;
  if (source()->GetPosition(&after) != S_OK)
    return;
  // The outer maximum keeps the divisor below at one or more, and the inner one covers an empty
  // index. With six frames of 417 bytes the average is 417, so 4,170,000 remaining bytes reserve
  // room for 10,000 more entries plus 16.
  const int64_t average = std::max<int64_t>(
      1, SumOfSizes(index_) / std::max<size_t>(1, index_.size()));
  index_.reserve(index_.size() +
                 static_cast<size_t>((stream_size_ - after) / average) + 16);
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kIndexChunk]);
  int64_t chunk_start = after;
  int64_t chunk_length = 0;
  for (;;) {
    // The header at |after| must lie in the stream, as a search demands.
    if (after + 4 <= stream_size_) {
      // Refills when the four header bytes are not wholly in the chunk. With bytes 0 to 65535
      // held, a header at 65534 makes a new chunk start at 65534.
      if (after < chunk_start || after + 4 > chunk_start + chunk_length) {
        chunk_start = after;
        // Cleared before the seek and read, so if either yields nothing the length test below
        // fails and the search takes over.
        chunk_length = 0;
        int32_t got = 0;
        const int64_t wanted = std::min(kIndexChunk, stream_size_ - after);
        if (source()->SetPosition(after) == S_OK) {
          source()->Read(chunk.get(), static_cast<int32_t>(wanted), &got);
          chunk_length = std::max<int32_t>(got, 0);
        }
      }
      const uint8_t* bytes = chunk.get() + (after - chunk_start);
      MpegAudioFrameHeader header;
      if (after + 4 <= chunk_start + chunk_length && header.Parse(bytes)) {
        AppendEntry(after, header);
        // A last frame cut off by the end of the stream is still indexed; the clamp keeps the next
        // step from going past the end.
        after = std::min(after + index_.back().size, stream_size_);
        continue;
      }
    }
    uint8_t bytes[4];
    if (source()->SetPosition(after) != S_OK)
      break;
    if (FindFrame(stream_size_, bytes) == kNotFound) {
      // A search can also stop because its budget ran out. The index then stays incomplete, and
      // the duration is estimated rather than counted.
      index_complete_ = AtEndOfStream();
      break;
    }
    if (!AppendFrame(bytes, nullptr))
      break;
    const IndexEntry& entry = index_.back();
    after = std::min(entry.position + entry.size, stream_size_);
  }
}

// Moves the source, so callers must set the position again afterwards. A frame with fewer than 40
// bytes left in the stream counts as ordinary audio.
bool MPEG123Container::IsVbrHeaderFrame(const IndexEntry& entry) {
  uint8_t bytes[40];
  MpegAudioFrameHeader header;
  if (source()->SetPosition(entry.position) != S_OK ||
      !ReadExact(bytes, sizeof(bytes)) || !header.Parse(bytes)) {
    return false;
  }
  if (header.layer() == 3) {
    bool mpeg1 = header.version == MpegAudioFrameHeader::kMpeg1;
    // The tag follows the 4-byte header and the Layer III side information: 17 or 32 bytes for
    // MPEG-1 mono or stereo, 9 or 17 for the lower sample rates. So MPEG-1 stereo gives 4 + 32 =
    // 36, and the tag ends at byte 40, the size of the buffer.
    int offset =
        mpeg1 ? (header.is_mono() ? 21 : 36) : (header.is_mono() ? 13 : 21);
    if (memcmp(bytes + offset, "Xing", 4) == 0 ||
        memcmp(bytes + offset, "Info", 4) == 0) {
      return true;
    }
  }
  return memcmp(bytes + 36, "VBRI", 4) == 0;
}

bool MPEG123Container::Open() {
  data_start_ = 0;
  data_end_ = 0;
  if (source()->SetPosition(0) != S_OK)
    return false;
  // Drops the reference from an earlier Open before the pointer is overwritten.
  if (buffering_) {
    buffering_->Release();
    buffering_ = nullptr;
  }
  void* buffering = nullptr;
  // Whether this interface exists decides the indexing below: without it the whole stream is
  // indexed now, with it ContinueIndexing does the work later.
  if (SUCCEEDED(
          source()->QueryInterface(IID_ISourceStreamBuffering, &buffering))) {
    buffering_ = static_cast<ISourceStreamBuffering*>(buffering);
  }

  int64_t skipped_to = 0;
  int skips = 0;
  // The first skipper that matches ends the round and the next round starts from the top, so the
  // blocks may come in any order.
  while (skips < kMaxLeadingSkips &&
         (SkipId3v2Tag(&skipped_to) || SkipQmciBlock(&skipped_to) ||
          SkipZeroRun(&skipped_to) || SkipResultPrefix(&skipped_to))) {
    ++skips;
  }
  if (source()->GetPosition(&data_start_) != S_OK)
    return false;
  if (stream_size_ == 0 && source()->GetSize(&stream_size_) != S_OK)
    stream_size_ = 0;

  if (require_frame_at_start()) {
    uint8_t bytes[4];
    // The check consumes four bytes, so the source goes back for the frame search to see the same
    // header.
    if (!ReadExact(bytes, 4) || source()->SetPosition(data_start_) != S_OK ||
        !MpegAudioFrameHeader::IsValid(bytes)) {
      return false;
    }
  }

  // A run of consecutive frames, restarted whenever a gap shows up.
  index_.clear();
  stream_samples_per_frame_ = 0;
  MpegAudioFrameHeader last_of_run;
  // Compared by subtraction so that a stream size of kUnknownSize cannot overflow. With data at
  // 1000 in a 100 MiB stream the limit is 16,778,216; a stream shorter than the span is searched
  // to its end.
  const int64_t sync_end = data_start_ < stream_size_ - kMaxSyncSpan
                               ? data_start_ + kMaxSyncSpan
                               : stream_size_;
  while (index_.size() < kSyncFrames) {
    uint8_t bytes[4];
    SearchResult found = FindFrame(sync_end, bytes);
    if (found == kNotFound)
      return false;
    if (found == kAfterGap) {
      // Starts as true so that a failed query also ends the search.
      bool at_end = true;
      if (source()->IsEndOfStream(&at_end) != S_OK || at_end)
        return false;
      // The frame after the gap becomes the first of a new run. With frames at 0 and 417 and the
      // next one found at 900, only the one at 900 remains.
      index_.clear();
      stream_samples_per_frame_ = 0;
    }
    if (!AppendFrame(bytes, &last_of_run))
      return false;
    const IndexEntry& entry = index_.back();
    if (source()->SetPosition(
            std::min(entry.position + entry.size, stream_size_)) != S_OK) {
      return false;
    }
  }

  if (!buffering_) {
    // Continues from where the loop above left the source, just past the last frame of the run.
    IndexWholeStream();
  } else {
    duration_known_ = false;
  }

  header_ = last_of_run;
  // A Xing, Info or VBRI frame describes the stream and carries no audio to play, so it leaves the
  // index, and header_ is taken from the frame after it.
  if (IsVbrHeaderFrame(index_.front())) {
    index_.erase(index_.begin());
    uint8_t bytes[4];
    if (index_.empty() ||
        source()->SetPosition(index_.front().position) != S_OK ||
        !ReadExact(bytes, 4) || !header_.Parse(bytes)) {
      return false;
    }
  }

  int64_t start = 0;
  // Dropping the first entry leaves the other start times one frame late, so they are summed
  // afresh from zero.
  for (IndexEntry& entry : index_) {
    entry.start = start;
    start += entry.duration;
  }
  data_start_ = index_.front().position;
  data_end_ =
      std::min(index_.back().position + index_.back().size, stream_size_);
  running_time_ = 0;
  BuildTrackAndTiming();
  // Leaves the source on the first audio frame, where ReadPacket is to begin.
  return source()->SetPosition(data_start_) == S_OK;
}

// Relies on header_, the index, index_complete_, data_start_ and stream_size_ being final, so Open
// calls it after the header frame has been dropped.
void MPEG123Container::BuildTrackAndTiming() {
  const int64_t kUnknown = kUnknownSize;
  byte_rate_ = header_.bitrate_kbps() * 1000 / 8;
  sample_rate_ = header_.sample_rate();

  track_ = std::make_shared<AudioTrack>(1);
  track_->codec_id = "A_MPEG/L" + std::to_string(header_.layer());
  track_->channels = header_.is_mono() ? 1 : 2;
  track_->sample_rate = sample_rate_;
  track_->bits_per_sample = 16;
  track_->block_align = header_.frame_length();
  if (header_.layer() == 3) {
    track_->format_tag = 0x55;
  } else {
    track_->format_tag = 0x50;
    // The fields MPEG1WAVEFORMAT adds after its WAVEFORMATEX.
    uint8_t ext[22];
    // Layer and channel mode are written as single-bit flags: Layer II gives 2, and channel mode 3
    // gives 8.
    PutLe16(ext, 1u << (header_.layer() - 1));
    PutLe32(ext + 2, header_.bitrate_kbps() * 1000);
    PutLe16(ext + 6, 1u << header_.channel_mode);
    PutLe16(ext + 8, 1u << header_.mode_extension);
    PutLe16(ext + 10, header_.emphasis + 1);
    uint32_t flags = (header_.private_bit ? 1 : 0) |
                     (header_.copyright ? 2 : 0) | (header_.original ? 4 : 0) |
                     (header_.crc_present ? 0 : 8) |
                     (header_.version == MpegAudioFrameHeader::kMpeg1 ? 16 : 0);
    PutLe16(ext + 12, flags);
    PutLe32(ext + 14, 0);
    PutLe32(ext + 18, 0);
    track_->SetCodecPrivate(ext, sizeof(ext));
  }

  if (index_complete_) {
    // Counts samples and divides once, so per-frame rounding does not add up. 100 frames of 1152
    // samples at 44,100 Hz give 26,122,448 units, about 2.6 seconds.
    duration_ = static_cast<int64_t>(index_.size()) *
                stream_samples_per_frame_ * kUnitsPerSecond / sample_rate_;
  } else if (!index_.empty()) {
    const IndexEntry& last = index_.back();
    // Average bytes per second over the indexed frames. Six frames of 417 bytes lasting 261,224
    // units each give 15,963, which replaces the header's nominal rate.
    int64_t rate =
        SumOfSizes(index_) * kUnitsPerSecond / (last.start + last.duration);
    byte_rate_ = static_cast<int32_t>(std::min<int64_t>(rate, INT32_MAX));
    // An unknown size is tested first because multiplying it would overflow.
    duration_ =
        (stream_size_ == kUnknown || byte_rate_ <= 0)
            ? kUnknown
            : (stream_size_ - data_start_) * kUnitsPerSecond / byte_rate_;
  }
  // Set after the branches above, as the estimate may have replaced byte_rate_.
  track_->avg_bytes_per_sec = byte_rate_;
  track_->BuildMediaTypes();

  if (duration_ > 0 && duration_ != kUnknown) {
    bitrate_ = static_cast<int32_t>((stream_size_ - data_start_) * 80000000 /
                                    duration_);
  } else if (!index_.empty()) {
    // With no usable duration the first frame stands for the stream: 417 bytes over 261,224 units
    // give 127,706 bits per second.
    const IndexEntry& first = index_.front();
    bitrate_ = static_cast<int32_t>(int64_t{first.size} * 8 * kUnitsPerSecond /
                                    first.duration);
  }
}

bool MPEG123Container::GetTracks(std::vector<TrackRef>* tracks) {
  if (!track_)
    return false;
  tracks->push_back(track_);
  return true;
}

int64_t MPEG123Container::GetDataOffset() {
  return data_start_ > 0 ? data_start_ : 0;
}

int64_t MPEG123Container::GetDataLength() {
  int64_t length = data_end_ - data_start_;
  return length > 0 ? length : 0;
}

// Returning true does not promise a packet: a read that yields S_FALSE, or an APE tag, leaves
// `out` untouched. When the four bytes read are no header, the index is used to find the next
// frame, with a byte search as the fallback.
bool MPEG123Container::ReadPacket(PacketList* out) {
  uint8_t bytes[4];
  int32_t got = 0;
  HRESULT hr = source()->Read(bytes, 4, &got);
  if (hr != S_OK)
    return hr == S_FALSE;

  // Junk before the frame travels at the front of its packet; the decoder
  // skips it.
  std::vector<uint8_t> prefix;
  if (!MpegAudioFrameHeader::IsValid(bytes)) {
    if (memcmp(bytes, "APET", 4) == 0)
      return true;  // The audio ends where an APE tag begins.
    int64_t after = 0;
    if (source()->GetPosition(&after) != S_OK)
      return false;
    const int64_t junk = after - 4;
    // Searching from junk + 1 rules out an entry at this very offset, whose header has just failed
    // the check.
    auto next = std::lower_bound(
        index_.begin(), index_.end(), junk + 1,
        [](const IndexEntry& e, int64_t pos) { return e.position < pos; });
    if (next != index_.end()) {
      int64_t gap = next->position - junk;
      // The next frame starts inside or right after the four bytes already read. With junk at 1000
      // and the frame at 1003, three bytes become the prefix and the source goes back to 1003. A
      // gap of 10 takes the next branch, which keeps the four bytes and reads six more.
      if (gap <= 4) {
        prefix.assign(bytes, bytes + gap);
        if (source()->SetPosition(next->position) != S_OK)
          return false;
      } else if (gap <= kSearchBudget) {
        prefix.assign(bytes, bytes + 4);
        prefix.resize(gap);
        if (!ReadExact(prefix.data() + 4, gap - 4))
          return false;
      } else if (source()->SetPosition(next->position) != S_OK) {
        return false;
      }
    } else if (source()->SetPosition(junk + 1) != S_OK) {
      return false;
    }
    SearchResult found = FindFrame(stream_size_, bytes);
    if (found == kNotFound)
      return false;
    if (found == kAfterGap) {
      int64_t header_end = 0;
      if (source()->GetPosition(&header_end) != S_OK)
        return false;
      int64_t frame_at = header_end - 4;
      if (junk >= frame_at)
        return false;
      // The prefix so far ends where the search began, so it is rebuilt to run from the junk up to
      // the frame found. Beyond the budget it stays empty and the junk is dropped. Either way the
      // source ends just after the header, as the body read below needs.
      prefix.clear();
      if (frame_at - junk <= kSearchBudget) {
        prefix.resize(frame_at - junk);
        if (source()->SetPosition(junk) != S_OK ||
            !ReadExact(prefix.data(), prefix.size()) || !ReadExact(bytes, 4)) {
          return false;
        }
      }
    }
  }

  MpegAudioFrameHeader header;
  if (!header.Parse(bytes) || header.frame_length() == 0)
    return false;
  const int size = header.frame_length();
  const int64_t duration = header.frame_duration();
  PacketRef packet = NewPacket(1, prefix.size() + size, running_time_,
                               running_time_ + duration, true, false);
  uint8_t* data = packet->payload().data();
  if (!prefix.empty())
    memcpy(data, prefix.data(), prefix.size());
  // The header has already been consumed from the source, so it is copied in and the remaining
  // size - 4 bytes are read straight behind it.
  memcpy(data + prefix.size(), bytes, 4);
  hr = source()->Read(data + prefix.size() + 4, size - 4, &got);
  if (hr != S_OK)
    return hr == S_FALSE;  // A flush is no error; the packet is dropped.
  out->push_back(std::move(packet));
  // Advances only once the packet is queued, so a dropped one does not shift later timestamps.
  running_time_ += duration;
  return true;
}

bool MPEG123Container::Seek(int64_t time) {
  DropPending();
  const int64_t t = std::max<int64_t>(time, 0);
  int64_t target = -1;
  if (!index_.empty()) {
    // Finds the first frame starting at or after t. With starts 0, 261,224 and 522,448, a t of
    // 300,000 finds the third and the step back picks the second, which contains t.
    auto it = std::lower_bound(
        index_.begin(), index_.end(), t,
        [](const IndexEntry& e, int64_t when) { return e.start < when; });
    if (it != index_.end()) {
      // One frame early, so a Layer III decoder has its bit reservoir.
      if (it != index_.begin())
        --it;
      if (it->position >= 0)
        target = it->position;
    }
  }
  // Reached when t lies beyond the last indexed start or the index is empty. The offset is
  // interpolated between the last entry and the end of the stream: with that entry at time
  // 100,000,000 and offset 160,000, a duration of 300,000,000, a size of 480,000 and t at
  // 200,000,000, the target is 320,000.
  if (target < 0) {
    int64_t base_start = 0;
    int64_t base_position = data_start_;
    if (!index_.empty()) {
      base_start = index_.back().start;
      base_position = index_.back().position;
    }
    // Equal values would make the divisor below zero.
    if (duration_ != base_start) {
      double estimate = static_cast<double>(t - base_start) /
                            static_cast<double>(duration_ - base_start) *
                            static_cast<double>(stream_size_ - base_position) +
                        static_cast<double>(base_position);
      // Clamped while still a double, because a t far past the duration could give a value that
      // does not fit the integer cast.
      estimate = std::max(estimate, static_cast<double>(data_start_));
      estimate = std::min(estimate, static_cast<double>(stream_size_));
      target = static_cast<int64_t>(estimate);
      target = std::min(std::max(target, data_start_), stream_size_);
    } else {
      target = base_position;
    }
  }
  if (source()->SetPosition(target) != S_OK)
    return false;
  running_time_ = t;
  // A failed skip does not fail the seek; the clock is set to t again in case the call changed it.
  if (!SkipToTime(t))
    running_time_ = t;
  return true;
}

// Meant to be called repeatedly: each call indexes about five frames and returns, and it does
// nothing once the index is complete.
void MPEG123Container::ContinueIndexing() {
  if (!buffering_ || index_complete_)
    return;
  // Indexing reads ahead of the player; it must not move the download.
  buffering_->SetRestartDownloadOnSeek(false);
  // Locals are destroyed in reverse order, so RestorePosition below moves the source back while
  // download restarts are still off. The destructors also cover every early return.
  struct RestartOnExit {
    ISourceStreamBuffering* buffering;
    ~RestartOnExit() { buffering->SetRestartDownloadOnSeek(true); }
  } restart_on_exit{buffering_};

  int64_t available = 0;
  if (buffering_->GetAvailableFrom(0, &available) != S_OK)
    return;
  int64_t last_position = 0;
  int64_t last_size = 0;
  if (!index_.empty()) {
    last_position = index_.back().position;
    last_size = index_.back().size;
  }
  // Waits until 500 frames' worth of data lies beyond the last entry, unless everything has
  // arrived. A last frame of 417 bytes at 41,700 needs 250,200 bytes available.
  if (available < last_position + 500 * last_size &&
      available != stream_size_) {
    return;
  }

  int64_t read_position = 0;
  if (source()->GetPosition(&read_position) != S_OK)
    return;
  // Background indexing never moves the reading point of ReadPacket.
  struct RestorePosition {
    ISourceStream* source;
    int64_t position;
    ~RestorePosition() { source->SetPosition(position); }
  } restore_position{source(), read_position};

  // Moves forward only: it keeps the point an earlier scan reached even when no frame was found
  // there.
  index_scan_position_ =
      std::max(index_scan_position_, last_position + last_size);
  // Taken before this call scans, so it tells whether an earlier call had already reached the end.
  const bool scan_was_at_end = index_scan_position_ == available;
  if (source()->SetPosition(index_scan_position_) != S_OK)
    return;

  // With 417-byte frames the budget is 2085, enough for five. Only frame sizes are charged to it,
  // not bytes skipped between frames. The loop needs more than four bytes, the length of a header.
  int64_t budget = std::min(available - index_scan_position_, 5 * last_size);
  while (budget > 4) {
    uint8_t bytes[4];
    // Bounded by `available`, so the search does not wait for data still to come. If it finds
    // nothing before the end, the scan position stays put and a later call tries again from there.
    if (FindFrame(available, bytes) == kNotFound) {
      if (!AtEndOfStream())
        return;
      index_scan_position_ = available;
      break;
    }
    if (!AppendFrame(bytes, nullptr))
      return;
    const IndexEntry& entry = index_.back();
    budget -= entry.size;
    if (budget < 0)
      break;
    if (source()->SetPosition(entry.position + entry.size) != S_OK)
      return;
  }

  if (index_.empty()) {
    source()->GetPosition(&index_scan_position_);
    return;
  }
  const IndexEntry& last = index_.back();
  const int64_t indexed_time = last.start + last.duration;
  if (available == stream_size_) {
    // Completed by the call after the one whose scan reached the end.
    if (scan_was_at_end && sample_rate_ > 0) {
      duration_ = static_cast<int64_t>(index_.size()) *
                  stream_samples_per_frame_ * kUnitsPerSecond / sample_rate_;
      index_complete_ = true;
      duration_known_ = true;
    }
  } else {
    int64_t rate = SumOfSizes(index_) * kUnitsPerSecond / indexed_time;
    byte_rate_ = static_cast<int32_t>(std::min<int64_t>(rate, INT32_MAX));
    if (stream_size_ == kUnknownSize || byte_rate_ <= 0) {
      duration_ = kUnknownSize;
    } else {
      // Indexed time is kept as measured and only the rest is estimated. With 100,000,000 units
      // indexed, 320,000 bytes left and 16,000 bytes per second, the total is 300,000,000.
      duration_ = indexed_time + (stream_size_ - last.position - last.size) *
                                     kUnitsPerSecond / byte_rate_;
    }
  }
}
