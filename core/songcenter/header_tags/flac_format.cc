/*
 * Takes rate, channels, length and bit rate from the stream information, which must be the first
 * block, then walks the later block headers up to the one flagged as last. Only a comment block
 * has its content read; the others are stepped over by their length. A false answer may come after
 * |tags| has been partly filled, so the caller must then discard them.
 */
#include "core/songcenter/header_tags/flac_format.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/header_tags/vorbis_comment.h"
#include "core/songcenter/tag_reader.h"

// Named, so that the formats' own names stay apart when their sources
// are built as one.
namespace flac_format {
namespace {

using header_bytes::Be24;
using header_bytes::ReadExact;

constexpr uint8_t kStreamInfo = 0;
constexpr uint8_t kVorbisComment = 4;
constexpr uint8_t kInvalidBlock = 127;
constexpr size_t kStreamInfoSize = 34;
// More blocks than any encoder writes: a file with more is left to the
// library rather than read block by block.
constexpr int kMaxBlocks = 256;

bool RecognisesFlac(const uint8_t* head, size_t size) {
  return size >= 4 && memcmp(head, "fLaC", 4) == 0;
}

bool ReadStreamInfo(const uint8_t* info, FileTags* tags, uint64_t file_size) {
  // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
  const uint32_t rate = Be24(info + 10) >> 4;
  // The three channel bits follow the rate's last four. For 44100 Hz, 16-bit stereo the bytes from
  // 10 are 0A C4 42: Be24 >> 4 gives 0xAC44 = 44100, and (0x42 >> 1) & 7 = 1 makes 2 channels.
  const uint32_t channels = ((info[12] >> 1) & 7) + 1;
  const uint64_t samples = static_cast<uint64_t>(info[13] & 0x0F) << 32 |
                           header_bytes::Be32(info + 14);
  // FLAC writes a sample count of 0 when the total is unknown, so no exact length can be told.
  if (rate == 0 || samples == 0)
    return false;
  tags->sampling_rate = std::to_wstring(rate);
  tags->channels = std::to_wstring(channels);
  return header_bytes::SetLengthAndOverallBitRate(
      header_bytes::RoundedMilliseconds(samples, rate), file_size,
      &tags->duration, &tags->bit_rate);
}

bool ReadFlac(TagSource* source, FileTags* tags) {
  std::vector<uint8_t> bytes;
  // The read comes first: the checks after it index |bytes|, which holds all 42 bytes only once
  // ReadExact has succeeded.
  if (!ReadExact(source, 0, 4 + 4 + kStreamInfoSize, &bytes) ||
      !RecognisesFlac(bytes.data(), bytes.size()) ||
      (bytes[4] & 0x7F) != kStreamInfo || Be24(&bytes[5]) != kStreamInfoSize ||
      !ReadStreamInfo(&bytes[8], tags, source->size())) {
    return false;
  }
  bool last = bytes[4] & 0x80;
  bool comment_seen = false;
  uint64_t at = bytes.size();
  // The stream information already counts as block 1. If it is flagged as last, the loop does not
  // run and the file simply has no tags.
  for (int blocks = 1; !last; ++blocks) {
    if (blocks > kMaxBlocks || !ReadExact(source, at, 4, &bytes))
      return false;
    last = bytes[0] & 0x80;
    const uint8_t type = bytes[0] & 0x7F;
    // Flag, type and length must be taken out before the comment is read, since that read reuses
    // |bytes|.
    const uint32_t length = Be24(&bytes[1]);
    at += 4;
    if (type == kStreamInfo || type == kInvalidBlock)
      return false;
    if (type == kVorbisComment) {
      if (comment_seen || !ReadExact(source, at, length, &bytes) ||
          !ReadVorbisComment(bytes.data(), bytes.size(), tags)) {
        return false;
      }
      comment_seen = true;
    }
    at += length;
    // A skipped block's content is never read, so this check is what catches a length running past
    // the end. |at| is 64 bits wide and grows by less than 2^24 + 4 a block, so it cannot wrap.
    if (at > source->size())
      return false;
  }
  return header_bytes::EndsWithoutForeignTag(source);
}

}  // namespace
}  // namespace flac_format

const HeaderFormat kFlacHeaderFormat = {"FLAC", flac_format::RecognisesFlac,
                                        flac_format::ReadFlac};
