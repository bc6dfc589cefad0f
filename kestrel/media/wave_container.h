// WaveContainer: RIFF WAVE files. The "fmt " chunk becomes the one audio
// track; the "data" chunk is cut into blocks of about 50 ms (one codec block
// for ADPCM and GSM), each stamped with times computed from its offset, and
// seeking is arithmetic on the block size.

#ifndef KESTREL_MEDIA_WAVE_CONTAINER_H_
#define KESTREL_MEDIA_WAVE_CONTAINER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "kestrel/media/audio_track.h"
#include "kestrel/media/media_container.h"

class WaveContainer : public MediaContainer {
 public:
  WaveContainer(StartBufferTimeProvider* provider, ISourceStream* source);
  ~WaveContainer() override;

  bool Open() override;
  bool GetTracks(std::vector<TrackRef>* tracks) override;
  bool PrepareStreaming() override { return false; }
  bool Seek(int64_t time) override;
  bool ReadPacket(PacketList* out) override;

  const std::shared_ptr<AudioTrack>& track() const { return track_; }
  int64_t data_start() const { return data_start_; }
  int64_t data_length() const { return data_length_; }
  int32_t block_bytes() const { return block_bytes_; }
  int32_t samples_per_block() const { return samples_per_block_; }

 private:
  // Leaves the source at the content of the chunk named `id` and reports
  // its size.
  bool FindChunk(const char id[4], uint32_t* size);
  // Sets the block geometry from the format; false for a format this
  // container does not cut.
  bool SetBlockGeometry(const uint8_t* format, uint32_t format_size);
  int64_t BlockTime(int64_t samples) const;

  std::shared_ptr<AudioTrack> track_;
  int64_t data_start_ = 0;
  int64_t data_length_ = 0;
  int32_t block_bytes_ = 0;
  int32_t samples_per_block_ = 0;
  int32_t sample_frame_bytes_ = 0;
  int32_t sample_rate_ = 0;
  // Bytes of one whole unit of the format (the block alignment), so that a
  // short last block still ends on a whole frame.
  int32_t unit_bytes_ = 1;
  // Bytes of one float sample (4 or 8) of a float file, whose samples are
  // converted to 16-bit PCM as they are read; 0 for any other format.
  size_t float_bytes_ = 0;
  std::vector<uint8_t> float_block_;
};

// A container over `source` with no start-buffer provider (media-info
// query); null when memory runs out.
std::unique_ptr<WaveContainer> CreateWaveContainer(ISourceStream* source);

#endif  // KESTREL_MEDIA_WAVE_CONTAINER_H_
