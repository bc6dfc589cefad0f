/*
 * Reads a WAVE file's texts, length and rates from its chunk headers, without reading the samples.
 * RecognisesWave checks the first 12 bytes; ReadWave then walks the chunks, handing the format
 * chunk to ReadFormat and an INFO list to ReadInfo and noting the data chunk's size. The length is
 * worked out after the walk, so the chunks may come in any order. A false result can leave some
 * texts already filled in.
 */
#include "core/songcenter/header_tags/wave_format.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

namespace {

// Sample codings whose bytes a second are their rate times their size:
// PCM, floating point, A-law and mu-law.
const uint16_t kPlainCodings[] = {1, 3, 6, 7};
// Says that the real coding stands further on in the format chunk.
constexpr uint16_t kExtensible = 0xFFFE;

// The INFO texts the library reads into the texts here (the others it
// files under fields of its own: it takes IART for a director, IPRD for a
// source's name).
struct InfoField {
  const char* id;
  std::wstring FileTags::*field;
};
const InfoField kInfoFields[] = {
    {"INAM", &FileTags::title},         {"ISTR", &FileTags::performer},
    {"ICRD", &FileTags::recorded_date}, {"ICMT", &FileTags::comment},
    {"IGNR", &FileTags::genre},         {"ISGN", &FileTags::genre},
};

// A file of more chunks than this is left to the tag library.
constexpr int kMostChunks = 64;
// Holds for a LIST chunk of any type, since the type is looked at only after the whole list is
// read.
constexpr uint32_t kMostInfoBytes = 1 << 16;

struct Format {
  bool seen = false;
  uint16_t coding = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  // Bits a second of the samples; above 0 once ReadFormat succeeds, so it can be divided by.
  uint64_t bit_rate = 0;
};

bool ReadFormat(const std::vector<uint8_t>& chunk, Format* format) {
  if (format->seen || chunk.size() < 16)
    return false;
  format->seen = true;
  format->coding = static_cast<uint16_t>(header_bytes::Le16(chunk.data()));
  format->channels = header_bytes::Le16(chunk.data() + 2);
  format->rate = header_bytes::Le32(chunk.data() + 4);
  const uint32_t bytes_a_second = header_bytes::Le32(chunk.data() + 8);
  const uint32_t block = header_bytes::Le16(chunk.data() + 12);
  const uint32_t bits = header_bytes::Le16(chunk.data() + 14);
  if (format->coding == kExtensible) {
    // 40 bytes are the 16 plain ones, 2 for the extension's size and its 22; the real coding is
    // the first two bytes of the GUID at 24.
    if (chunk.size() < 40 || header_bytes::Le16(chunk.data() + 16) < 22)
      return false;
    format->coding =
        static_cast<uint16_t>(header_bytes::Le16(chunk.data() + 24));
  }
  bool plain = false;
  for (uint16_t coding : kPlainCodings)
    plain = plain || format->coding == coding;
  // The sizes must agree: 44100 Hz, 2 channels and 16 bits need a block of 4 and 176400 bytes a
  // second. The product is taken in 64 bits, so a wrapped one cannot match.
  if (!plain || format->channels == 0 || format->rate == 0 || bits == 0 ||
      bits % 8 != 0 || block != format->channels * bits / 8 ||
      bytes_a_second != static_cast<uint64_t>(format->rate) * block) {
    return false;
  }
  format->bit_rate = static_cast<uint64_t>(bytes_a_second) * 8;
  return true;
}

bool ReadInfo(const std::vector<uint8_t>& list, FileTags* tags) {
  // Catches a repeated id even when its first text was empty, which |value| alone would not show.
  bool filled[sizeof(kInfoFields) / sizeof(kInfoFields[0])] = {};
  size_t at = 4;
  while (at + 8 <= list.size()) {
    const uint8_t* id = list.data() + at;
    const uint32_t size = header_bytes::Le32(list.data() + at + 4);
    if (size > list.size() - at - 8)
      return false;
    const uint8_t* text = list.data() + at + 8;
    for (size_t i = 0; i < sizeof(kInfoFields) / sizeof(kInfoFields[0]); ++i) {
      if (memcmp(id, kInfoFields[i].id, 4) != 0)
        continue;
      std::wstring& value = tags->*kInfoFields[i].field;
      // A repeated text, or both genres, the library may join.
      if (filled[i] || !value.empty())
        return false;
      filled[i] = true;
      // The text ends at its first zero byte or with the entry. Each byte becomes one character;
      // no encoding is decoded here.
      const uint8_t* end = static_cast<const uint8_t*>(memchr(text, 0, size));
      value.assign(text, end ? end : text + size);
    }
    // Entries are padded to even sizes: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return true;
}

bool ReadWave(TagSource* source, FileTags* tags) {
  const uint64_t size = source->size();
  Format format;
  uint64_t data_bytes = 0;
  bool data = false;
  bool info = false;
  uint64_t at = 12;
  std::vector<uint8_t> header;
  for (int chunks = 0; at + 8 <= size; ++chunks) {
    if (chunks == kMostChunks || !source->ReadAt(at, 8, &header) ||
        header.size() != 8) {
      return false;
    }
    const uint32_t chunk_size = header_bytes::Le32(header.data() + 4);
    const uint64_t body = at + 8;
    // |body| is at most |size| by the loop's condition, so the subtraction cannot wrap.
    if (chunk_size > size - body)
      return false;
    if (memcmp(header.data(), "fmt ", 4) == 0) {
      std::vector<uint8_t> chunk;
      // ReadFormat looks at no more than the first 40 bytes.
      if (!source->ReadAt(body, chunk_size < 40 ? chunk_size : 40, &chunk) ||
          !ReadFormat(chunk, &format)) {
        return false;
      }
    } else if (memcmp(header.data(), "data", 4) == 0) {
      if (data)
        return false;
      data = true;
      data_bytes = chunk_size;
    } else if (memcmp(header.data(), "LIST", 4) == 0) {
      std::vector<uint8_t> list;
      if (chunk_size > kMostInfoBytes ||
          !source->ReadAt(body, chunk_size, &list) || list.size() < 4) {
        return false;
      }
      if (memcmp(list.data(), "INFO", 4) == 0) {
        if (info || !ReadInfo(list, tags))
          return false;
        info = true;
      }
    } else if (memcmp(header.data(), "id3 ", 4) == 0 ||
               memcmp(header.data(), "ID3 ", 4) == 0) {
      // An ID3 tag may hold texts that are not read here, so the file is refused whole.
      return false;
    }
    at = body + chunk_size + (chunk_size & 1);
  }
  if (!format.seen || !data || data_bytes == 0)
    return false;
  // Bytes times 8 bits times 1000 ms: 176400 bytes at 1411200 bits a second give 1000 ms. The size
  // has 32 bits, so the product fits in 64.
  const uint64_t duration =
      header_bytes::RoundedHalfEven(data_bytes * 8000, format.bit_rate);
  // Data too short to round to a millisecond would make the bit rate below divide by 0.
  if (duration == 0)
    return false;
  tags->duration = std::to_wstring(duration);
  // The file's whole bit rate over its length in whole milliseconds.
  tags->bit_rate = std::to_wstring((size * 8000 + duration / 2) / duration);
  tags->sampling_rate = std::to_wstring(format.rate);
  tags->channels = std::to_wstring(format.channels);
  return true;
}

// Bytes 4 to 7, the RIFF size, are not checked; ReadWave goes by the file's real size.
bool RecognisesWave(const uint8_t* head, size_t size) {
  return size >= 12 && memcmp(head, "RIFF", 4) == 0 &&
         memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source.
const HeaderFormat kWaveHeaderFormat = {"WAVE", &RecognisesWave, &ReadWave};
