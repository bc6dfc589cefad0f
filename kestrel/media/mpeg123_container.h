// MPEG123Container: MPEG-1/2/2.5 audio elementary streams (Layers I-III).
// Finds the first run of frames after any leading tags, keeps an index of
// every frame (start, position, duration, size), hands out one frame per
// packet and seeks through the index. A source that is still downloading is
// indexed in the background as its data arrives.

#ifndef KESTREL_MEDIA_MPEG123_CONTAINER_H_
#define KESTREL_MEDIA_MPEG123_CONTAINER_H_

#include <stdint.h>

#include <limits>
#include <memory>
#include <vector>

#include "kestrel/media/audio_track.h"
#include "kestrel/media/media_container.h"
#include "kestrel/media/mpeg_audio_frame_header.h"

class MPEG123Container : public MediaContainer {
 public:
  static constexpr int64_t kUnknownSize = std::numeric_limits<int64_t>::max();

  struct IndexEntry {
    int64_t start;     // 100 ns, sum of the durations before it.
    int64_t position;  // Offset of the first header byte.
    int64_t duration;  // 100 ns.
    uint16_t size;     // Frame length in bytes.
  };

  MPEG123Container(StartBufferTimeProvider* provider, ISourceStream* source);
  ~MPEG123Container() override;

  bool Open() override;
  bool GetTracks(std::vector<TrackRef>* tracks) override;
  bool PrepareStreaming() override { return true; }
  bool Seek(int64_t time) override;
  void ContinueIndexing() override;
  int64_t GetDataOffset() override;
  int64_t GetDataLength() override;
  bool ReadPacket(PacketList* out) override;

  const std::vector<IndexEntry>& index() const { return index_; }
  bool index_complete() const { return index_complete_; }
  int64_t running_time() const { return running_time_; }
  const MpegAudioFrameHeader& current_header() const { return header_; }
  const std::shared_ptr<AudioTrack>& track() const { return track_; }

 private:
  enum SearchResult { kNotFound, kInPlace, kAfterGap };

  // Looks for a valid header from the current position, reading at most
  // min(end - position, 1,729,000) bytes. On success the source is left
  // just after the header, whose bytes go to `header`.
  SearchResult FindFrame(int64_t end, uint8_t header[4]);
  // Appends an index entry for the header just read.
  bool AppendFrame(const uint8_t header[4], MpegAudioFrameHeader* parsed);
  void AppendEntry(int64_t position, const MpegAudioFrameHeader& header);
  // Indexes every frame from the current position to the end (a source
  // that is all there).
  void IndexWholeStream();
  bool IsVbrHeaderFrame(const IndexEntry& entry);
  void BuildTrackAndTiming();
  bool AtEndOfStream();
  bool ReadExact(void* buffer, int64_t length);

  ISourceStreamBuffering* buffering_ = nullptr;
  int64_t stream_size_ = 0;
  int64_t data_start_ = 0;
  std::vector<IndexEntry> index_;
  bool index_complete_ = false;
  int32_t byte_rate_ = 0;
  int64_t running_time_ = 0;
  std::shared_ptr<AudioTrack> track_;
  int32_t sample_rate_ = 1;
  int32_t stream_samples_per_frame_ = 0;
  // Widened from the 32 bits the format tables allow, so sources beyond
  // 2 GiB do not wrap.
  int64_t data_end_ = 0;
  int64_t index_scan_position_ = 0;
  MpegAudioFrameHeader header_;
};

// A container over `source` with no start-buffer provider (media-info query).
std::unique_ptr<MPEG123Container> CreateMPEG123Container(ISourceStream* source);

#endif  // KESTREL_MEDIA_MPEG123_CONTAINER_H_
