// Where a kind of picture is cached: its folder (a setting) + base name +
// ".jpg".

#ifndef CORE_PHOTO_PHOTO_H_
#define CORE_PHOTO_PHOTO_H_

#include <functional>
#include <memory>
#include <string>

#include "core/Config/config_key.h"

class Photo {
 public:
  // The folder of a setting key, ending in a separator.
  typedef std::function<std::wstring(ConfigKey)> FolderSource;

  Photo(ConfigKey folder_key, FolderSource folders);
  virtual ~Photo();

  // A "/" in |base_name| (artist names come from outside) becomes "_", so
  // the file stays in the folder.
  virtual std::wstring GetLocalFileName(const std::wstring& base_name);

  // The kind's cache: artist (0), channel (1), song list (2); null for any
  // other kind.
  static std::unique_ptr<Photo> Create(int type, FolderSource folders);

 private:
  ConfigKey folder_key_;
  FolderSource folders_;
};

#endif  // CORE_PHOTO_PHOTO_H_
