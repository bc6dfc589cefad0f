#include "core/songcenter/media_info_tag_reader.h"

#include <MediaInfo/MediaInfo.h>

#include "base/string_util.h"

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
}

std::wstring General(MediaInfoLib::MediaInfo* info, const wchar_t* name) {
  return TrimString(info->Get(MediaInfoLib::Stream_General, 0, name),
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
  if (tags->bit_rate.empty()) {
    tags->bit_rate = TrimString(
        info->Get(MediaInfoLib::Stream_Audio, 0, L"BitRate"), kTagWhitespace);
  }
}

}  // namespace

TagReader::Result MediaInfoTagReader::ReadTags(const std::wstring& path,
                                               FileTags* tags) {
  MediaInfoLib::MediaInfo info;
  Configure(&info);
  if (info.Open(path) == 0 || !IsMedia(&info))
    return kOpenFailed;
  Extract(&info, tags);
  info.Close();
  return kRead;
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
