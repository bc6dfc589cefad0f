#include "core/songcenter/header_tags/ogg_format.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/header_tags/vorbis_comment.h"
#include "core/songcenter/tag_reader.h"

// Named, so that the formats' own names stay apart when their sources
// are built as one.
namespace ogg_format {
namespace {

using header_bytes::Le16;
using header_bytes::Le32;
using header_bytes::Le64;
using header_bytes::ReadExact;

constexpr size_t kPageHeaderSize = 27;
constexpr size_t kMaxPageSize = kPageHeaderSize + 255 + 255 * 255;
constexpr uint8_t kContinued = 0x01;
constexpr uint8_t kFirstPage = 0x02;
constexpr uint8_t kLastPage = 0x04;
// Comments larger than this (pictures, mostly) are left to the library, as
// are headers spread over more pages.
constexpr size_t kMaxHeaderBytes = 1 << 20;
constexpr int kMaxHeaderPages = 64;
constexpr uint32_t kOpusGranuleRate = 48000;

struct Codec {
  // How the identification and the comment packets begin.
  const char* identification;
  const char* comment;
  size_t magic_size;
  // The smallest identification packet.
  size_t identification_size;
  bool opus;
};

const Codec kCodecs[] = {
    {"\x01vorbis", "\x03vorbis", 7, 30, false},
    {"OpusHead", "OpusTags", 8, 19, true},
};

const Codec* CodecOf(const uint8_t* packet, size_t size) {
  for (const Codec& codec : kCodecs) {
    if (size >= codec.magic_size &&
        memcmp(packet, codec.identification, codec.magic_size) == 0) {
      return &codec;
    }
  }
  return nullptr;
}

struct PageHeader {
  uint8_t flags = 0;
  uint64_t granule = 0;
  uint32_t serial = 0;
  std::vector<uint8_t> lacing;
  size_t body_size = 0;
};

// The header of a page whose first byte |page| holds, all of it in
// |size| bytes.
bool ParsePageHeader(const uint8_t* page, size_t size, PageHeader* header) {
  if (size < kPageHeaderSize || memcmp(page, "OggS", 4) != 0 || page[4] != 0)
    return false;
  const size_t segments = page[26];
  if (size - kPageHeaderSize < segments)
    return false;
  header->flags = page[5];
  header->granule = Le64(page + 6);
  header->serial = Le32(page + 14);
  header->lacing.assign(page + kPageHeaderSize,
                        page + kPageHeaderSize + segments);
  header->body_size = 0;
  for (uint8_t lace : header->lacing)
    header->body_size += lace;
  return true;
}

bool RecognisesOgg(const uint8_t* head, size_t size) {
  PageHeader header;
  if (!ParsePageHeader(head, size, &header))
    return false;
  const size_t packet = kPageHeaderSize + header.lacing.size();
  return CodecOf(head + packet, size - packet) != nullptr;
}

// The first |count| packets of the stream the file begins with: false when
// another stream shares the file's start or the packets do not fit.
bool ReadFirstPackets(TagSource* source,
                      size_t count,
                      uint32_t* serial,
                      std::vector<std::vector<uint8_t>>* packets) {
  std::vector<uint8_t> page, body;
  std::vector<uint8_t> packet;
  uint64_t at = 0;
  size_t total = 0;
  for (int pages = 0; packets->size() < count; ++pages) {
    PageHeader header;
    const uint64_t left = at < source->size() ? source->size() - at : 0;
    if (pages == kMaxHeaderPages ||
        !ReadExact(source, at, std::min<uint64_t>(left, kPageHeaderSize + 255),
                   &page) ||
        !ParsePageHeader(page.data(), page.size(), &header)) {
      return false;
    }
    // Only the stream's first page starts it, no page of another stream
    // comes between its headers, and a page goes on with a packet just
    // when the one before left it unfinished.
    if ((pages == 0) != ((header.flags & kFirstPage) != 0) ||
        (pages > 0 && header.serial != *serial) ||
        ((header.flags & kContinued) != 0) == packet.empty()) {
      return false;
    }
    *serial = header.serial;
    at += kPageHeaderSize + header.lacing.size();
    total += header.body_size;
    if (total > kMaxHeaderBytes ||
        !ReadExact(source, at, header.body_size, &body)) {
      return false;
    }
    at += header.body_size;
    size_t offset = 0;
    for (uint8_t lace : header.lacing) {
      packet.insert(packet.end(), body.begin() + offset,
                    body.begin() + offset + lace);
      offset += lace;
      if (lace < 255) {
        packets->push_back(std::move(packet));
        packet.clear();
      }
    }
    // The identification packet has a page of its own.
    if (pages == 0 && (packets->size() != 1 || !packet.empty()))
      return false;
  }
  return true;
}

// The granule position of the file's last page, which must end the stream
// |serial| and the file.
bool ReadLastGranule(TagSource* source, uint32_t serial, uint64_t* granule) {
  const uint64_t size = source->size();
  const size_t length =
      size < kMaxPageSize ? static_cast<size_t>(size) : kMaxPageSize;
  std::vector<uint8_t> tail;
  if (!ReadExact(source, size - length, length, &tail))
    return false;
  for (size_t at = length - kPageHeaderSize + 1; at-- > 0;) {
    PageHeader header;
    if (!ParsePageHeader(tail.data() + at, length - at, &header) ||
        length - at - kPageHeaderSize - header.lacing.size() !=
            header.body_size) {
      continue;
    }
    *granule = header.granule;
    return header.serial == serial && (header.flags & kLastPage) &&
           header.granule != UINT64_MAX;
  }
  return false;
}

bool ReadOgg(TagSource* source, FileTags* tags) {
  uint32_t serial = 0;
  std::vector<std::vector<uint8_t>> packets;
  if (!ReadFirstPackets(source, 2, &serial, &packets))
    return false;
  const std::vector<uint8_t>& identification = packets[0];
  const std::vector<uint8_t>& comment = packets[1];
  const Codec* codec = CodecOf(identification.data(), identification.size());
  if (!codec || identification.size() < codec->identification_size ||
      comment.size() < codec->magic_size ||
      memcmp(comment.data(), codec->comment, codec->magic_size) != 0 ||
      !ReadVorbisComment(comment.data() + codec->magic_size,
                         comment.size() - codec->magic_size, tags)) {
    return false;
  }
  const uint8_t* id = identification.data();
  uint32_t channels, rate;
  uint64_t granule, samples, granule_rate;
  if (codec->opus) {
    // The granules count 48 kHz samples from before the pre-skip, the
    // samples decoders drop; the rate is the one the source had.
    channels = id[9];
    rate = Le32(id + 12);
    granule_rate = kOpusGranuleRate;
    if ((id[8] & 0xF0) != 0 || !ReadLastGranule(source, serial, &granule) ||
        granule < Le16(id + 10)) {
      return false;
    }
    samples = granule - Le16(id + 10);
  } else {
    channels = id[11];
    rate = Le32(id + 12);
    granule_rate = rate;
    if (Le32(id + 7) != 0 || !ReadLastGranule(source, serial, &granule))
      return false;
    samples = granule;
  }
  if (channels == 0 || rate == 0)
    return false;
  tags->sampling_rate = std::to_wstring(rate);
  tags->channels = std::to_wstring(channels);
  return header_bytes::SetLengthAndOverallBitRate(
      header_bytes::RoundedMilliseconds(samples, granule_rate), source->size(),
      &tags->duration, &tags->bit_rate);
}

}  // namespace
}  // namespace ogg_format

const HeaderFormat kOggHeaderFormat = {"Ogg", ogg_format::RecognisesOgg,
                                       ogg_format::ReadOgg};
