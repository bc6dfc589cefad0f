#include "core/songcenter/media_info_tag_reader.h"

#include <MediaInfo/MediaInfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/string_util.h"
#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"
#include "core/songcenter/codec_module_lengths.h"

namespace {

// The white space trimmed off tag texts (ASCII controls, blanks and the
// Unicode spaces).
const wchar_t kTagWhitespace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
    0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
    0x200C, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0};

void Configure(MediaInfoLib::MediaInfo* info) {
  // Tags, duration and bit rate sit in headers: reading the whole file
  // would only cost time.
  info->Option(L"ParseSpeed", L"0");
  // The fields read here are the plain ones: the texts for people (sizes,
  // times, rates spelt out) took as long to make as the parsing.
  info->Option(L"ReadByHuman", L"0");
}

// Strict UTF-8 (no cut-off, overlong or surrogate sequences) with at least
// one character beyond ASCII.
bool IsMultiByteUtf8(const std::string& bytes) {
  bool multi_byte = false;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = bytes[i];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > bytes.size())
      return false;
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    multi_byte = multi_byte || length > 1;
    i += length;
  }
  return multi_byte;
}

// Every byte beyond ASCII pairs with the next into a Chinese character of
// GB2312 (lead 0xB0-0xF7, trail 0xA1-0xFE).
bool IsGb2312Text(const std::string& bytes) {
  bool pairs = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    if (c < 0x80)
      continue;
    if (c < 0xB0 || c > 0xF7 || i + 1 >= bytes.size())
      return false;
    unsigned char trail = bytes[i + 1];
    if (trail < 0xA1 || trail > 0xFE)
      return false;
    pairs = true;
    ++i;
  }
  return pairs;
}

// Tags that name no encoding (INFO lists, ID3 frames marked Latin-1) often
// hold UTF-8 or GBK bytes, which the library shows one character per byte.
// Such text is read again in the encoding its bytes plainly are.
std::wstring RepairUndeclaredEncoding(const std::wstring& text) {
  std::string bytes;
  bool high = false;
  for (wchar_t c : text) {
    if (c > 0xFF)
      return text;
    high = high || c >= 0x80;
    bytes.push_back(static_cast<char>(c));
  }
  if (!high)
    return text;
  if (IsMultiByteUtf8(bytes))
    return Utf8ToWide(bytes);
  if (IsGb2312Text(bytes))
    return MultiByte936ToWide(bytes);
  return text;
}

std::wstring General(MediaInfoLib::MediaInfo* info, const wchar_t* name) {
  return TrimString(RepairUndeclaredEncoding(
                        info->Get(MediaInfoLib::Stream_General, 0, name)),
                    kTagWhitespace);
}

std::wstring Audio(MediaInfoLib::MediaInfo* info, const wchar_t* name) {
  return TrimString(info->Get(MediaInfoLib::Stream_Audio, 0, name),
                    kTagWhitespace);
}

// The library opens any bytes; ones it recognises no format in are no
// media.
bool IsMedia(MediaInfoLib::MediaInfo* info) {
  return !General(info, L"Format").empty();
}

void Extract(MediaInfoLib::MediaInfo* info, FileTags* tags) {
  tags->title = General(info, L"Title");
  tags->performer = General(info, L"Performer");
  tags->album = General(info, L"Album");
  tags->duration = General(info, L"Duration");
  tags->bit_rate = General(info, L"BitRate");
  // Some containers give the rate of their audio stream only.
  if (tags->bit_rate.empty())
    tags->bit_rate = Audio(info, L"BitRate");
  tags->sampling_rate = Audio(info, L"SamplingRate");
  tags->channels = Audio(info, L"Channel(s)");
  tags->recorded_date = General(info, L"Recorded_Date");
  tags->track_position = General(info, L"Track/Position");
  tags->comment = General(info, L"Comment");
  tags->genre = General(info, L"Genre");
}

// Formats whose length the library misreads: it takes a WavPack file's
// length from its first block alone.
const wchar_t* const kMistimedFormats[] = {L"WavPack"};

// Whether the codec module's length replaces the library's (a length of
// 0 is none).
bool NeedsModuleLength(const std::wstring& format, const FileTags& tags) {
  if (tags.duration.empty() || tags.duration == L"0")
    return true;
  for (const wchar_t* mistimed : kMistimedFormats) {
    if (format == mistimed)
      return true;
  }
  return false;
}

// A file whose name holds bytes that are not UTF-8 (U+DC80..U+DCFF, as the
// layer names them) cannot be opened by name through the tag library,
// which turns wide names into the locale's bytes: it is opened here and
// read through its descriptor's name instead.
class OpenableName {
 public:
  explicit OpenableName(const std::wstring& path) : name_(path) {
    std::string native;
    bool escaped = false;
    for (wchar_t c : path) {
      if (c >= 0xDC80 && c <= 0xDCFF) {
        native.push_back(static_cast<char>(c - 0xDC00));
        escaped = true;
      } else {
        native += WideToUTF8(std::wstring(1, c));
      }
    }
    if (!escaped)
      return;
    fd_ = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0)
      name_ = L"/proc/self/fd/" + std::to_wstring(fd_);
  }
  ~OpenableName() {
    if (fd_ >= 0)
      close(fd_);
  }
  OpenableName(const OpenableName&) = delete;
  OpenableName& operator=(const OpenableName&) = delete;

  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  int fd_ = -1;
};

}  // namespace

MediaInfoTagReader::MediaInfoTagReader(CodecModuleLengths* lengths)
    : lengths_(lengths), info_(std::make_unique<MediaInfoLib::MediaInfo>()) {
  Configure(info_.get());
}

MediaInfoTagReader::~MediaInfoTagReader() = default;

TagReader::Result MediaInfoTagReader::ReadTags(const std::wstring& path,
                                               FileTags* tags) {
  const OpenableName openable(path);
  MediaInfoLib::MediaInfo* info = info_.get();
  const bool media = info->Open(openable.name()) != 0 && IsMedia(info);
  std::wstring format;
  if (media) {
    Extract(info, tags);
    format = General(info, L"Format");
  }
  // The next file starts from nothing of this one.
  info->Close();
  int64_t duration_ms = 0;
  int bit_rate = 0;
  // A file the library does not recognise is still a song when the module
  // plays it, though without tags.
  if (lengths_ && (!media || NeedsModuleLength(format, *tags)) &&
      lengths_->Query(openable.name(), &duration_ms, &bit_rate)) {
    tags->duration = std::to_wstring(duration_ms);
    // A misread length came with a bit rate worked out from it.
    tags->bit_rate = bit_rate > 0 ? std::to_wstring(bit_rate) : std::wstring();
    return kRead;
  }
  return media ? kRead : kOpenFailed;
}

TagReader::Result MediaInfoTagReader::ReadTagsFromMemory(const uint8_t* data,
                                                         size_t size,
                                                         FileTags* tags) {
  MediaInfoLib::MediaInfo info;
  Configure(&info);
  if (info.Open(data, size, nullptr, 0, size) == 0 || !IsMedia(&info))
    return kOpenFailed;
  Extract(&info, tags);
  info.Close();
  return kRead;
}
