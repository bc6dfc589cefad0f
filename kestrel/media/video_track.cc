/*
 * Turns a video track's fields and codec data into the DirectShow media types its pin offers.
 * BuildMediaTypes has AddAvcType translate the AVC configuration record into an MPEG2VIDEOINFO
 * type, then writes frame duration and display aspect into the finished format blocks by byte
 * offset. The fields and SetCodecPrivate therefore have to come first. A record that cannot be
 * parsed, or a missing display size, leaves the track without types.
 */
#include "kestrel/media/video_track.h"

#include <string.h>

#include "platform/dshow/dshow.h"

namespace {

// clang-format off
DEFINE_GUID(kFormatMpeg2Video, 0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
// clang-format on

constexpr uint32_t kAvc1 = 0x31435641;  // "AVC1".
constexpr ULONG kVideoSampleSize = 512000;

// Offsets inside VIDEOINFOHEADER / VIDEOINFOHEADER2 / MPEG2VIDEOINFO.
constexpr size_t kAvgTimePerFrame = 40;
constexpr size_t kVideoInfoHeaderSize = 48;  // Up to the bitmap header.
constexpr size_t kAspectX = 56;
constexpr size_t kAspectY = 60;
constexpr size_t kVideoInfo2HeaderSize = 72;
// 72 bytes up to the bitmap header, 40 for that header and 20 for the five 32-bit fields behind
// it.
constexpr size_t kMpeg2VideoInfoSize = 132;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

bool IsFormat(const CMediaType& type, const GUID& format) {
  return IsEqualGUID(*type.FormatType(), format);
}

}  // namespace

void VideoTrack::SetCodecPrivate(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes && length)
    codec_private_.assign(bytes, bytes + length);
  else
    codec_private_.clear();
}

// Needs a record of at least 6 bytes, which BuildMediaTypes checks, since the fixed fields and the
// first count are read unchecked. Returns false without adding a type when a parameter set runs
// past the end.
bool VideoTrack::AddAvcType() {
  const std::vector<uint8_t>& record = codec_private_;
  const uint32_t profile = record[1];
  const uint32_t level = record[3];
  // The low two bits hold the size minus one: 0xFF gives 3 + 1 = 4 bytes.
  const uint32_t nal_length_size = (record[4] & 3) + 1;
  std::vector<uint8_t> sequence_header;
  size_t at = 5;
  // Parameter sets, each copied with its 16-bit big-endian length.
  auto copy_sets = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      // The position never passes the end of the record, so these unsigned subtractions cannot
      // wrap. A set with length bytes 00 04 needs 4 more bytes, and 6 are copied.
      if (record.size() - at < 2)
        return false;
      size_t length = (record[at] << 8) | record[at + 1];
      if (record.size() - at - 2 < length)
        return false;
      sequence_header.insert(sequence_header.end(), record.begin() + at,
                             record.begin() + at + 2 + length);
      at += 2 + length;
    }
    return true;
  };
  // The count is in the low five bits: 0xE1 means one set. The count of the second group uses its
  // whole byte.
  size_t sps_count = record[at++] & 0x1F;
  if (!copy_sets(sps_count) || at >= record.size())
    return false;
  size_t pps_count = record[at++];
  if (!copy_sets(pps_count))
    return false;

  std::vector<uint8_t> block(kMpeg2VideoInfoSize + sequence_header.size(), 0);
  uint8_t* bih = block.data() + kVideoInfo2HeaderSize;
  Put32(bih, 40);
  Put32(bih + 4, static_cast<uint32_t>(width));
  Put32(bih + 8, static_cast<uint32_t>(height));
  Put16(bih + 12, 1);
  Put16(bih + 14, 24);
  Put32(bih + 16, kAvc1);
  uint8_t* tail = block.data() + kVideoInfo2HeaderSize + 40;
  Put32(tail, 0);  // dwStartTimeCode.
  Put32(tail + 4, static_cast<uint32_t>(sequence_header.size()));
  Put32(tail + 8, profile);
  Put32(tail + 12, level);
  Put32(tail + 16, nal_length_size);
  if (!sequence_header.empty()) {
    memcpy(block.data() + kMpeg2VideoInfoSize, sequence_header.data(),
           sequence_header.size());
  }

  auto type = std::make_shared<CMediaType>();
  type->SetType(&MEDIATYPE_Video);
  // Subtypes made from a four-character code share all but Data1 with the PCM one, so only that
  // field is replaced.
  GUID subtype = MEDIASUBTYPE_PCM;
  subtype.Data1 = kAvc1;
  type->SetSubtype(&subtype);
  type->SetFormatType(&kFormatMpeg2Video);
  type->SetSampleSize(kVideoSampleSize);
  type->SetFormat(block.data(), static_cast<ULONG>(block.size()));
  media_types_.push_back(type);
  return true;
}

void VideoTrack::BuildMediaTypes() {
  if (codec_id == "V_MPEG4/ISO/AVC" && codec_private_.size() > 5)
    AddAvcType();
  if (media_types_.empty())
    return;

  // In units of 100 ns, with the frame rate taking precedence: 25 frames a second give 400000, as
  // does a default duration of 40000000 ns.
  int64_t frame_duration = 0;
  if (frame_rate > 0)
    frame_duration = static_cast<int64_t>(10000000 / frame_rate);
  else if (default_duration() > 0)
    frame_duration = default_duration() / 100;
  if (frame_duration > 0) {
    for (const auto& type : media_types_) {
      if ((IsFormat(*type, FORMAT_VideoInfo) ||
           IsFormat(*type, FORMAT_VideoInfo2) ||
           IsFormat(*type, kFormatMpeg2Video)) &&
          type->FormatLength() >= kAvgTimePerFrame + 8) {
        Put64(type->Format() + kAvgTimePerFrame,
              static_cast<uint64_t>(frame_duration));
      }
    }
  }

  if (display_width == 0 || display_height == 0) {
    // Without a display size the track offers no type.
    media_types_.clear();
    return;
  }
  // Collected apart because adding to media_types_ inside the loop would invalidate its iterators.
  // The new types go behind the existing ones, which keep their preference.
  std::vector<std::shared_ptr<CMediaType>> converted;
  for (const auto& type : media_types_) {
    if (IsFormat(*type, kFormatMpeg2Video) &&
        type->FormatLength() >= kAspectY + 4) {
      Put32(type->Format() + kAspectX, static_cast<uint32_t>(display_width));
      Put32(type->Format() + kAspectY, static_cast<uint32_t>(display_height));
    } else if (IsFormat(*type, FORMAT_VideoInfo) &&
               type->FormatLength() >= kVideoInfoHeaderSize) {
      // VIDEOINFOHEADER2 has the same first 48 bytes, then 24 more that include the aspect fields,
      // then the bitmap header. An 88-byte block thus becomes 112 bytes, and the original type
      // stays as it was.
      const uint8_t* old_block = type->Format();
      std::vector<uint8_t> block(old_block, old_block + kVideoInfoHeaderSize);
      block.resize(kVideoInfo2HeaderSize, 0);
      Put32(block.data() + kAspectX, static_cast<uint32_t>(display_width));
      Put32(block.data() + kAspectY, static_cast<uint32_t>(display_height));
      block.insert(block.end(), old_block + kVideoInfoHeaderSize,
                   old_block + type->FormatLength());
      auto copy = std::make_shared<CMediaType>(*type);
      copy->SetFormatType(&FORMAT_VideoInfo2);
      copy->SetFormat(block.data(), static_cast<ULONG>(block.size()));
      converted.push_back(copy);
    }
  }
  for (auto& type : converted)
    media_types_.push_back(std::move(type));
}
