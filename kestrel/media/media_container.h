// MediaContainer: the format parser a splitter pulls packets from. The base
// keeps the packets read ahead and implements the start buffer: after an open
// or a seek, packets are queued until they reach the configured span past the
// target time, so that playback starts with data in hand.

#ifndef KESTREL_MEDIA_MEDIA_CONTAINER_H_
#define KESTREL_MEDIA_MEDIA_CONTAINER_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "kestrel/media/packet.h"
#include "kestrel/media/packet_pool.h"
#include "kestrel/media/track.h"
#include "kestrel/source_stream.h"

// Owned by the splitter; answers the configured start-buffer time.
class StartBufferTimeProvider {
 public:
  virtual int64_t GetStartBufferTime() = 0;

 protected:
  virtual ~StartBufferTimeProvider() = default;
};

class MediaContainer {
 public:
  // Takes a reference on `source`.
  MediaContainer(StartBufferTimeProvider* provider, ISourceStream* source);
  MediaContainer(const MediaContainer&) = delete;
  MediaContainer& operator=(const MediaContainer&) = delete;
  virtual ~MediaContainer();

  // Reads and checks the headers, builds the tracks, sets the duration.
  virtual bool Open() = 0;
  // Appends the tracks; false when there are none.
  virtual bool GetTracks(std::vector<TrackRef>* tracks) = 0;
  // Called each time demuxing starts.
  virtual bool PrepareStreaming() = 0;
  // Hands out the pending packets, or reads new ones.
  virtual bool NextPacket(PacketList* out);
  virtual bool Seek(int64_t time);
  // Background work between reads (indexing of a downloading source).
  virtual void ContinueIndexing() {}
  virtual int64_t GetDataOffset() { return 0; }
  virtual int64_t GetDataLength() { return 0; }
  // Appends the next packet(s). True with nothing appended means end of
  // data; false means an error.
  virtual bool ReadPacket(PacketList* out) = 0;
  // The start buffer: queues packets past `target` (see the class comment).
  virtual bool SkipToTime(int64_t target);

  ISourceStream* source() const { return source_; }
  int64_t duration() const { return duration_; }
  int64_t start_buffer_span() const { return start_buffer_span_; }
  void set_start_buffer_span(int64_t span) { start_buffer_span_ = span; }
  int64_t pre_read_amount() const { return pre_read_amount_; }
  bool require_frame_at_start() const { return require_frame_at_start_; }
  void set_require_frame_at_start(bool on) { require_frame_at_start_ = on; }
  bool duration_known() const { return duration_known_; }
  int32_t bitrate() const { return bitrate_; }
  size_t pending_count() const { return pending_.size(); }

 protected:
  // Leading-data skips. Each starts at the current source position p; when
  // it applies the source is left at the new position (also stored in
  // `*new_position`) and the answer is true, otherwise the source is put
  // back to p.
  bool SkipId3v2Tag(int64_t* new_position);
  bool SkipZeroRun(int64_t* new_position);
  bool SkipQmciBlock(int64_t* new_position);
  bool SkipResultPrefix(int64_t* new_position);

  void DropPending();

  // A packet for ReadPacket to fill: `length` uninitialised bytes, its
  // storage recycled from packets the splitter has finished with.
  PacketRef NewPacket(int32_t track_number,
                      size_t length,
                      int64_t start,
                      int64_t stop,
                      bool sync_point,
                      bool third_flag) {
    return packet_pool_.NewPacket(track_number, length, start, stop, sync_point,
                                  third_flag);
  }

  // Read from any thread (seeking answers) while the demux thread extends
  // the index of a growing source.
  std::atomic<int64_t> duration_{0};
  int64_t pre_read_amount_ = 0;
  std::atomic<bool> duration_known_{true};
  int32_t bitrate_ = 1;

 private:
  // Moves to `target` when it lies below the stream's size.
  bool FinishSkip(int64_t start, int64_t target, int64_t* new_position);
  bool ReadExact(void* buffer, int32_t length);

  StartBufferTimeProvider* provider_;
  ISourceStream* source_;
  PacketList pending_;
  PacketPool packet_pool_;
  int64_t start_buffer_span_ = 0;
  bool require_frame_at_start_ = true;
  bool first_start_buffer_ = true;
};

#endif  // KESTREL_MEDIA_MEDIA_CONTAINER_H_
