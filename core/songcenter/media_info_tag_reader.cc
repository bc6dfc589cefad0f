#include "core/songcenter/media_info_tag_reader.h"

#include <MediaInfo/MediaInfo.h>

#include <string>

#include "core/songcenter/codec_module_lengths.h"
#include "core/songcenter/openable_name.h"
#include "core/songcenter/tag_text.h"

namespace {

void Configure(MediaInfoLib::MediaInfo* info) {
  // Tags, duration and bit rate sit in headers: reading the whole file
  // would only cost time.
  info->Option(L"ParseSpeed", L"0");
  // The fields read here are the plain ones: the texts for people (sizes,
  // times, rates spelt out) took as long to make as the parsing.
  info->Option(L"ReadByHuman", L"0");
}

std::wstring General(MediaInfoLib::MediaInfo* info, const wchar_t* name) {
  return CleanTagText(info->Get(MediaInfoLib::Stream_General, 0, name));
}

std::wstring Audio(MediaInfoLib::MediaInfo* info, const wchar_t* name) {
  return TrimTagText(info->Get(MediaInfoLib::Stream_Audio, 0, name));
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
