// AudioTrack: an audio elementary stream with the parameters its container
// read; the codec identifiers are Matroska codec IDs.

#ifndef KESTREL_MEDIA_AUDIO_TRACK_H_
#define KESTREL_MEDIA_AUDIO_TRACK_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "kestrel/media/track.h"
#include "platform/dshow/baseclasses/media_type.h"
#include "platform/dshow/dshow.h"

class AudioTrack : public Track {
 public:
  explicit AudioTrack(int32_t number) : Track(number) {}

  int32_t GetType() const override { return kAudio; }
  void BuildMediaTypes() override;

  void SetCodecPrivate(const void* data, size_t length);
  const std::vector<uint8_t>& codec_private() const { return codec_private_; }

  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t bits_per_sample = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint32_t block_align = 1;
  std::string codec_id;
  GUID subtype = GUID_NULL;
  uint32_t format_tag = 0;

 private:
  std::vector<uint8_t> codec_private_;
};

#endif  // KESTREL_MEDIA_AUDIO_TRACK_H_
