// An FFmpeg demuxer over a ByteSource, opened only for the formats a
// splitter row serves: FFmpeg's probe names the format first, and a file
// whose format belongs to another row (or to the core: MP3, Matroska,
// WAVE) is refused before anything else is read. Only audio streams are
// kept; pictures, video and data streams are skipped.

#ifndef MODULES_DECODER_DEMUXER_H_
#define MODULES_DECODER_DEMUXER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "modules/decoder/avio_bridge.h"
#include "modules/decoder/byte_source.h"
#include "modules/decoder/ffmpeg.h"

namespace codec_module {

class Demuxer {
 public:
  // |formats| (FFmpeg input format names, ended by null) is what may be
  // opened; null takes the formats of every splitter row. |strict| asks for
  // a confident probe; otherwise any recognition will do. Null when the
  // bytes are none of the formats, cannot be opened or hold no audio.
  static std::unique_ptr<Demuxer> Open(std::unique_ptr<ByteSource> source,
                                       const char* const* formats,
                                       bool strict);
  ~Demuxer();
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  // Null after a failed reopening (see Seek).
  const AVFormatContext* context() const { return context_; }
  const char* format_name() const { return format_->name; }
  // The indexes of the audio streams, in file order.
  const std::vector<int>& audio_streams() const { return audio_streams_; }
  const AVStream* stream(int index) const { return context_->streams[index]; }
  // 100-ns units; 0 when unknown.
  int64_t duration() const { return duration_; }
  // Where the file's timeline starts (100-ns units): positions and packet
  // times given out count from it.
  int64_t start_time() const { return start_time_; }
  // The bit rate of the whole file in bits per second, 0 when unknown.
  int64_t bit_rate() const { return context_ ? context_->bit_rate : 0; }

  // The next packet of an audio stream: 0, AVERROR_EOF at the end, another
  // negative value when the data cannot be read.
  int ReadPacket(AVPacket* packet);
  // Positions at or before |time| (100-ns units, counted from the start
  // time): the next packet read holds the sample at |time| or one before
  // it. After a read the abort cut short the file is opened again first:
  // a demuxer may have been left half-way through a packet, and its own
  // state would then misread the bytes after the seek.
  bool Seek(int64_t time);

  // Any thread: ends a read in progress and fails every read until cleared.
  void Abort() { bridge_->SetAbort(true); }
  // After the reading thread has stopped.
  void ClearAbort();

 private:
  explicit Demuxer(std::unique_ptr<AvioBridge> bridge);

  bool OpenFormat(const char* const* formats, bool strict);
  // Opens |format_| on the bridge's context from where it stands; gives the
  // audio streams found.
  bool OpenInput(std::vector<int>* audio_streams);
  // Opens the file again on a fresh I/O context from its first byte. The
  // streams must be the ones found first, which the callers were made for;
  // otherwise, or when the opening fails, the demuxer is left without a
  // file and reads nothing.
  bool Reopen();
  static int Interrupted(void* opaque);

  std::unique_ptr<AvioBridge> bridge_;
  AVFormatContext* context_ = nullptr;
  const AVInputFormat* format_ = nullptr;
  unsigned stream_count_ = 0;
  std::vector<int> audio_streams_;
  int64_t duration_ = 0;
  int64_t start_time_ = 0;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_DEMUXER_H_
