// The 4-byte header of an MPEG-1/2/2.5 audio frame (Layers I-III).

#ifndef KESTREL_MEDIA_MPEG_AUDIO_FRAME_HEADER_H_
#define KESTREL_MEDIA_MPEG_AUDIO_FRAME_HEADER_H_

#include <stdint.h>

struct MpegAudioFrameHeader {
  enum Version { kMpeg25 = 0, kReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };
  enum ChannelMode {
    kStereo = 0,
    kJointStereo = 1,
    kDualChannel = 2,
    kMono = 3
  };

  // True when `bytes` hold a header this parser accepts. Free-format streams
  // (bit-rate index 0) are not accepted.
  static bool IsValid(const uint8_t bytes[4]);
  // Decodes the fields; false (fields untouched) when the header is invalid.
  bool Parse(const uint8_t bytes[4]);

  int layer() const { return 4 - layer_code; }
  bool is_mono() const { return channel_mode == kMono; }
  // Kilobits per second.
  int bitrate_kbps() const;
  int sample_rate() const;
  // Bytes, header included.
  int frame_length() const;
  // 100-ns units; 1 when the sample rate is unknown.
  int64_t frame_duration() const;

  uint8_t raw[4] = {0, 0, 0, 0};
  int version = kReserved;
  int layer_code = 0;
  bool crc_present = false;
  int bitrate_index = 0;
  int sample_rate_index = 0;
  bool padding = false;
  bool private_bit = false;
  int channel_mode = kStereo;
  int mode_extension = 0;
  bool copyright = false;
  bool original = false;
  int emphasis = 0;
  int samples_per_frame = 0;
};

#endif  // KESTREL_MEDIA_MPEG_AUDIO_FRAME_HEADER_H_
