/*
 * Maps a picture kind to its folder setting and builds the cache path from that folder and a
 * cleaned base name.
 */
#include "core/photo/photo.h"

#include "core/photo/photo_requests.h"

Photo::Photo(ConfigKey folder_key, FolderSource folders)
    : folder_key_(folder_key), folders_(std::move(folders)) {}

Photo::~Photo() = default;

std::wstring Photo::GetLocalFileName(const std::wstring& base_name) {
  std::wstring name = base_name;
  for (wchar_t& c : name) {
    // A null character would end the path early in C file calls. "a/b" is stored as "a_b.jpg".
    if (c == L'/' || c == L'\0')
      c = L'_';
  }
  return folders_(folder_key_) + name + L".jpg";
}

// static
std::unique_ptr<Photo> Photo::Create(int type, FolderSource folders) {
  switch (type) {
    case kPhotoArtist:
      return std::make_unique<Photo>(kConfigSingerHeaderDirectory, folders);
    case kPhotoChannel:
      return std::make_unique<Photo>(kConfigChannelPictureDirectory, folders);
    case kPhotoSongList:
      return std::make_unique<Photo>(kConfigSongListPictureDirectory, folders);
    default:
      return nullptr;
  }
}
