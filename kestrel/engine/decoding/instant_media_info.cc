/*
 * Answers from a medium's raw bytes by asking three probes in a fixed order: the MPEG audio
 * container, the codec module, then a RIFF/WAVE walk. The first success ends the search. The first
 * and last probe collect into a Facts, which is copied out only on success, while the module
 * writes to the caller's pointers itself. All of them move the one shared source, so the container
 * and WAVE probes rewind it before they read. An exception on the way ends as a plain false.
 */
#include "kestrel/engine/decoding/instant_media_info.h"

#include <string.h>

#include <memory>
#include <vector>

#include "kestrel/codec_module.h"
#include "kestrel/engine/modules/filter_module_loader.h"
#include "kestrel/media/mpeg123_container.h"
#include "kestrel/source_stream.h"
#include "platform/dshow/dshow.h"
#include "platform/modules.h"

namespace {

// clang-format off
DEFINE_GUID(kRealMediaSubtype, 0x57428EC6, 0xC2B2, 0x44A2, 0xAA, 0x9C, 0x28, 0xF0, 0xB6, 0xA5, 0xC4, 0x8E);
DEFINE_GUID(kApeSubtype, 0x2AD55C5E, 0x9404, 0x48A5, 0xA6, 0x1F, 0x72, 0xF4, 0x37, 0x65, 0x2F, 0xEF);
DEFINE_GUID(kAiffSubtype, 0x05B7F8B7, 0x7588, 0x4984, 0x9B, 0x57, 0xE9, 0xE8, 0x26, 0xE5, 0x65, 0x32);
DEFINE_GUID(kVorbisSubtype, 0xCDDCA2D5, 0x6D75, 0x4F98, 0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B);
DEFINE_GUID(kVorbis2Subtype, 0x8D2FD10B, 0x5841, 0x4A6B, 0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9);
DEFINE_GUID(kMpcSubtype, 0x64AF4FD0, 0xA77F, 0x493C, 0xAE, 0x69, 0x92, 0x1F, 0xDB, 0x7B, 0x1B, 0xD1);
DEFINE_GUID(kDtsSubtype, 0xE06D8033, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kAc3Subtype, 0xE06D80E4, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
// Format blocks of the two outside format types.
DEFINE_GUID(kVorbisFormat, 0x6BDDFA7E, 0x9F22, 0x46A9, 0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F);
DEFINE_GUID(kVorbis2Format, 0xB36E107F, 0xA938, 0x4387, 0x93, 0xC7, 0x55, 0xE9, 0x66, 0x75, 0x74, 0x73);
// clang-format on

// A subtype in the standard base GUID (a WAVE format tag or a
// four-character code).
GUID BaseSubtype(uint32_t code) {
  // Subtypes of this family differ only in Data1, so the PCM one serves as the template: code 0x55
  // gives the MP3 subtype.
  GUID guid = MEDIASUBTYPE_PCM;
  guid.Data1 = code;
  return guid;
}

// The first character lands in the lowest byte, so "RV10" becomes 0x30315652. The uint8_t casts
// keep characters above 0x7F from spreading their sign into the higher bytes. The array length of
// 5 admits just four characters and the terminator.
constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

struct CodecRow {
  GUID subtype;
  const wchar_t* name;
};

// Built once, on first use; the language guards that step between threads. The lookup goes through
// the rows in order and takes the first match.
const std::vector<CodecRow>& CodecTable() {
  static const std::vector<CodecRow> table = [] {
    std::vector<CodecRow> rows;
    for (uint32_t tag : {3u, 1u, 2u, 0x11u, 2u, 0x11u})
      rows.push_back({BaseSubtype(tag), L"wav"});
    for (uint32_t tag : {0x55u, 0x50u})
      rows.push_back({BaseSubtype(tag), L"mp3"});
    for (uint32_t tag : {0x160u, 0x161u, 0x162u, 0x163u})
      rows.push_back({BaseSubtype(tag), L"wma"});
    rows.push_back({kRealMediaSubtype, L"rm"});
    for (uint32_t code :
         {FourCC("RV10"), FourCC("RV20"), FourCC("RV30"), FourCC("RV40"),
          FourCC("RV41"), FourCC("14_4"), FourCC("28_8"), FourCC("ATRC"),
          FourCC("COOK"), FourCC("DNET"), FourCC("SIPR"), FourCC("RAAC"),
          FourCC("RACP")}) {
      rows.push_back({BaseSubtype(code), L"rm"});
    }
    rows.push_back({kApeSubtype, L"ape"});
    rows.push_back({kAiffSubtype, L"aiff"});
    rows.push_back({BaseSubtype(0xF1AC), L"flac"});
    rows.push_back({kVorbisSubtype, L"vorbis"});
    rows.push_back({kVorbis2Subtype, L"vorbis"});
    rows.push_back({BaseSubtype(0xFF), L"aac"});
    rows.push_back({kMpcSubtype, L"mpc"});
    rows.push_back({kDtsSubtype, L"dts"});
    rows.push_back({kAc3Subtype, L"ac3"});
    return rows;
  }();
  return table;
}

// Works from the highest byte down, so 44 AC 00 00 gives 0xAC44, or 44,100, whatever the machine's
// byte order or the alignment of |p|. |bytes| may be at most 4, the width of the result.
uint32_t ReadLe(const BYTE* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | p[i];
  return value;
}

// What one probe found.
struct Facts {
  // GUID_NULL has no row in the codec table, so a medium whose track names no type gets an empty
  // codec name.
  GUID subtype = GUID_NULL;
  // In units of 100 nanoseconds.
  int64_t duration = 0;
  INT bitrate = 0;
  INT tracks = 0;
  INT sample_rate = 0;
  INT channels = 0;
  INT bits_per_sample = 0;
  // Set once the three figures above were read from a format block. While it is false, the
  // caller's rate, channels and bits stay untouched.
  bool has_format = false;
  int64_t data_offset = 0;
  int64_t data_length = 0;
};

// The format figures of |type|. Blocks shorter than the fields read are
// ignored rather than read past their end.
void ReadFormatFigures(const AM_MEDIA_TYPE& type, Facts* facts) {
  const BYTE* block = type.pbFormat;
  const ULONG size = block ? type.cbFormat : 0;
  // 16 bytes reach just past the bits per sample, a two-byte field at offset 14.
  if (type.formattype == FORMAT_WaveFormatEx && size >= 16) {
    facts->sample_rate = static_cast<INT>(ReadLe(block + 4, 4));
    facts->channels = static_cast<INT>(ReadLe(block + 2, 2));
    facts->bits_per_sample = static_cast<INT>(ReadLe(block + 14, 2));
    // Compressed formats may state 0 bits; 16 is reported for them.
    if (facts->bits_per_sample == 0)
      facts->bits_per_sample = 16;
    facts->has_format = true;
  } else if (type.formattype == kVorbisFormat && size >= 8) {
    // Here the channels come first and the rate lies at offset 4. No bit depth is taken from this
    // block, so 16 is reported.
    facts->sample_rate = static_cast<INT>(ReadLe(block + 4, 4));
    facts->channels = static_cast<INT>(ReadLe(block, 2));
    facts->bits_per_sample = 16;
    facts->has_format = true;
  } else if (type.formattype == kVorbis2Format && size >= 12) {
    facts->sample_rate = static_cast<INT>(ReadLe(block + 4, 4));
    facts->channels = static_cast<INT>(ReadLe(block, 4));
    facts->bits_per_sample = static_cast<INT>(ReadLe(block + 8, 4));
    facts->has_format = true;
  }
}

// Opens a container over the source and reads its facts.
bool ProbeContainer(MediaContainer* container, bool detection, Facts* facts) {
  // Set ahead of Open, so that the strictness applies to the opening itself.
  container->set_require_frame_at_start(detection);
  if (!container->Open())
    return false;
  std::vector<TrackRef> tracks;
  if (!container->GetTracks(&tracks) || tracks.empty())
    return false;
  // Borrowed from the first track's first type, so it is usable only while |tracks| holds that
  // track. It stays null for a track without types, which still counts as a success.
  const AM_MEDIA_TYPE* first = nullptr;
  if (!tracks[0]->media_types().empty())
    first = tracks[0]->media_types()[0].get();
  if (first) {
    facts->subtype = first->subtype;
    ReadFormatFigures(*first, facts);
  }
  facts->bitrate = container->bitrate();
  if (tracks.size() > 1 && first && first->formattype == FORMAT_WaveFormatEx &&
      first->pbFormat && first->cbFormat >= 12) {
    // With several tracks, the first track's average bytes per second at offset 8 replace the
    // container's figure: 16,000 becomes 128,000 bits per second.
    facts->bitrate = static_cast<INT>(ReadLe(first->pbFormat + 8, 4) * 8);
  }
  facts->duration = container->duration();
  facts->tracks = static_cast<INT>(tracks.size());
  facts->data_offset = container->GetDataOffset();
  facts->data_length = container->GetDataLength();
  return true;
}

bool ProbeMpegAudio(ISourceStream* source, bool detection, Facts* facts) {
  source->SetPosition(0);
  std::unique_ptr<MPEG123Container> container = CreateMPEG123Container(source);
  return container && ProbeContainer(container.get(), detection, facts);
}

// The RIFF/WAVE header walk: "fmt " and "data" chunks, with the pad byte
// after chunks of odd size. Like the WAVE container, it reports no data
// offset or length.
bool ProbeWave(ISourceStream* source, bool detection, Facts* facts) {
  source->SetPosition(0);
  auto read = [source](void* buffer, int32_t length) {
    int32_t got = 0;
    // S_OK with too few bytes counts as a failure too, so a cut header ends the walk instead of
    // being parsed from leftover buffer contents.
    return source->Read(buffer, length, &got) == S_OK && got == length;
  };
  BYTE riff[12];
  if (!read(riff, 12) || memcmp(riff, "RIFF", 4) != 0 ||
      memcmp(riff + 8, "WAVE", 4) != 0) {
    return false;
  }
  // Counted by hand: the start of a chunk header, then of its payload once 8 is added. The 16
  // bytes read from "fmt " are left out, because the seek below is worked out from the payload's
  // start.
  int64_t position = 12;
  BYTE format[16];
  bool have_format = false;
  while (true) {
    BYTE header[8];
    // Each pass moves on by at least eight bytes, so a file without a "data" chunk ends in a
    // failed read here or a failed seek below.
    if (!read(header, 8))
      return false;
    const uint32_t size = ReadLe(header + 4, 4);
    position += 8;
    if (memcmp(header, "fmt ", 4) == 0) {
      // A longer block is fine: its first 16 bytes hold the fields used, and the seek below skips
      // the rest.
      if (size < 16 || !read(format, 16))
        return false;
      have_format = true;
    } else if (memcmp(header, "data", 4) == 0) {
      // The data length gives a duration only together with the byte rate, so "fmt " has to come
      // first.
      if (!have_format)
        return false;
      const uint16_t tag = static_cast<uint16_t>(ReadLe(format, 2));
      const uint32_t bytes_per_second = ReadLe(format + 8, 4);
      int64_t stream_size = 0;
      source->GetSize(&stream_size);
      int64_t length = size;
      // A header may promise more than the file holds; the duration then follows the bytes
      // present. If the stream size stays 0, the header's figure stands.
      if (stream_size > position && stream_size - position < length)
        length = stream_size - position;
      // 0xFFFE marks the extensible form of the block, which is reported as plain PCM, tag 1.
      facts->subtype = BaseSubtype(tag == 0xFFFE ? 1 : tag);
      facts->channels = static_cast<INT>(ReadLe(format + 2, 2));
      facts->sample_rate = static_cast<INT>(ReadLe(format + 4, 4));
      facts->bits_per_sample = static_cast<INT>(ReadLe(format + 14, 2));
      if (facts->bits_per_sample == 0)
        facts->bits_per_sample = 16;
      facts->has_format = true;
      facts->bitrate = static_cast<INT>(bytes_per_second * 8);
      // Multiplying first keeps fractions of a second: 88,200 bytes at 44,100 per second give
      // 20,000,000, or 2 s. |length| is at most a 32-bit value, so the product fits into int64_t.
      // A byte rate of 0 gives duration 0 instead of a division by zero.
      facts->duration =
          bytes_per_second ? length * 10000000 / bytes_per_second : 0;
      facts->tracks = 1;
      return true;
    }
    // A 17-byte payload at offset 20 puts the next header at 20 + 17 + 1 = 38. The sum is 64-bit
    // because |position| is, so a size near 4 GB does not wrap.
    const int64_t next = position + size + (size & 1);
    if (source->SetPosition(next) != S_OK)
      return false;
    position = next;
  }
}

// The outside codec module, loaded from the core library's folder only.
class OutsideModule {
 public:
  OutsideModule() = default;
  ~OutsideModule() { Free(); }

  // The result is usable only while this object lives, as the destructor unloads the module. Null
  // stands for a missing module as well as a missing export.
  QueryMediaInfoFunction Load() {
    const std::wstring path = GetCoreModuleDirectory() + L"/decoder.dll";
    module_ = LoadLibraryW(path.c_str());
    if (!module_)
      return nullptr;
    return reinterpret_cast<QueryMediaInfoFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "QueryMediaInfo")));
  }

  void Free() {
    if (module_)
      FreeLibrary(module_);
    // Cleared so that a further Free, such as the destructor's, does nothing.
    module_ = nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace

std::wstring CodecNameForSubtype(const GUID& subtype) {
  for (const CodecRow& row : CodecTable()) {
    if (row.subtype == subtype)
      return row.name;
  }
  return std::wstring();
}

bool GetInstantMediaInfoFromSource(ISourceStream* source,
                                   int64_t* duration,
                                   INT* bitrate,
                                   IInstantMediaInfoSink* sink,
                                   INT* tracks,
                                   INT* sample_rate,
                                   INT* channels,
                                   INT* bits_per_sample,
                                   INT* data_offset,
                                   INT* data_length) {
  if (!source)
    return false;
  // Writes only through the pointers that are not null. Its result is true throughout, so that a
  // successful probe can return it directly.
  auto deliver = [&](const Facts& facts) {
    if (duration)
      *duration = facts.duration;
    if (bitrate)
      *bitrate = facts.bitrate;
    if (tracks)
      *tracks = facts.tracks;
    if (facts.has_format) {
      if (sample_rate)
        *sample_rate = facts.sample_rate;
      if (channels)
        *channels = facts.channels;
      if (bits_per_sample)
        *bits_per_sample = facts.bits_per_sample;
    }
    if (data_offset)
      *data_offset = static_cast<INT>(facts.data_offset);
    if (data_length)
      *data_length = static_cast<INT>(facts.data_length);
    // The temporary string lives until the end of this statement, which covers the sink's call.
    if (sink)
      sink->SetCodecName(CodecNameForSubtype(facts.subtype).c_str());
    return true;
  };
  try {
    for (bool detection : {true, false}) {
      Facts facts;
      if (ProbeMpegAudio(source, detection, &facts))
        return deliver(facts);
      // Local to the pass, so the module stays loaded through the query and is unloaded before the
      // next pass or the return.
      OutsideModule module;
      if (QueryMediaInfoFunction query = module.Load()) {
        GUID subtype = GUID_NULL;
        if (query(source, detection, duration, bitrate, &subtype, tracks,
                  sample_rate, channels, bits_per_sample, data_offset,
                  data_length)) {
          // The figures are already in the caller's hands, so only the codec name is left to
          // deliver.
          if (sink)
            sink->SetCodecName(CodecNameForSubtype(subtype).c_str());
          return true;
        }
      }
      // ProbeWave sets no data offset or length, so the zeros set here are what the caller gets
      // for them.
      facts = Facts();
      if (ProbeWave(source, detection, &facts))
        return deliver(facts);
    }
  } catch (...) {
    return false;
  }
  return false;
}
