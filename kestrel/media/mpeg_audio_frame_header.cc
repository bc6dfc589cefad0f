/*
 * Decodes the 4-byte frame header and derives bit rate, sample rate, length and duration from it.
 * Parse() lets IsValid() decide first and then stores the raw indices; the other methods look
 * these up in the tables on demand.
 */
#include "kestrel/media/mpeg_audio_frame_header.h"

#include <string.h>

namespace {

// [MPEG-1 or not][layer code][bit-rate index], kbit/s.
const int kBitrates[2][4][16] = {
    {
        // MPEG-2 and MPEG-2.5.
        {0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    },
    {
        // MPEG-1.
        {0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448,
         0},
    },
};

// [version][sample-rate index], Hz.
const int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

}  // namespace

bool MpegAudioFrameHeader::IsValid(const uint8_t b[4]) {
  // Eleven sync bits are tested, not twelve, because MPEG-2.5 clears the next one: FF E3 gives
  // version 0.
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
    return false;
  int version = (b[1] >> 3) & 3;
  int layer_code = (b[1] >> 1) & 3;
  int bitrate_index = b[2] >> 4;
  int sample_rate_index = (b[2] >> 2) & 3;
  // The refused indices are those whose table entries are zero, so a parsed header has a nonzero
  // bit rate and sample rate.
  return version != kReserved && layer_code != 0 && bitrate_index != 0 &&
         bitrate_index != 15 && sample_rate_index != 3;
}

bool MpegAudioFrameHeader::Parse(const uint8_t b[4]) {
  // Checked before anything is written, so a failure leaves the previous fields intact.
  if (!IsValid(b))
    return false;
  memcpy(raw, b, 4);
  version = (b[1] >> 3) & 3;
  layer_code = (b[1] >> 1) & 3;
  crc_present = !(b[1] & 1);
  bitrate_index = b[2] >> 4;
  sample_rate_index = (b[2] >> 2) & 3;
  padding = (b[2] >> 1) & 1;
  private_bit = b[2] & 1;
  channel_mode = b[3] >> 6;
  mode_extension = (b[3] >> 4) & 3;
  copyright = (b[3] >> 3) & 1;
  original = (b[3] >> 2) & 1;
  emphasis = b[3] & 3;
  if (layer() == 1)
    samples_per_frame = 384;
  else if (layer() == 3 && version != kMpeg1)
    samples_per_frame = 576;
  else
    samples_per_frame = 1152;
  return true;
}

int MpegAudioFrameHeader::bitrate_kbps() const {
  // The masks keep the indices inside the table whatever the public fields hold.
  return kBitrates[version == kMpeg1 ? 1 : 0][layer_code & 3]
                  [bitrate_index & 15];
}

int MpegAudioFrameHeader::sample_rate() const {
  return kSampleRates[version & 3][sample_rate_index & 3];
}

int MpegAudioFrameHeader::frame_length() const {
  int rate = sample_rate();
  // A header that was never parsed has the reserved version and thus rate 0; this avoids dividing
  // by it.
  if (rate == 0)
    return 0;
  int bits = bitrate_kbps() * 1000;
  // Layer I counts in 4-byte slots; truncating before the multiplication is
  // what keeps its frames at their real length.
  if (layer() == 1)
    return (12 * bits / rate + (padding ? 1 : 0)) * 4;
  // Samples per frame divided by 8 bits: 576 / 8 = 72 and 1152 / 8 = 144. At 64 kbit/s and 22050
  // Hz that gives 72 * 64000 / 22050 = 208 bytes.
  int coefficient = (layer() == 3 && version != kMpeg1) ? 72 : 144;
  return coefficient * bits / rate + (padding ? 1 : 0);
}

int64_t MpegAudioFrameHeader::frame_duration() const {
  int rate = sample_rate();
  if (rate == 0)
    return 1;
  return int64_t{samples_per_frame} * 10000000 / rate;
}
