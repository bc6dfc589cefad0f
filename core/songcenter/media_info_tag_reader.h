// Reads tags in this process with the MediaInfo library. The library parses
// whatever bytes a file holds, so the program itself reads tags through
// TagReaderProcess, which runs this reader in a helper process.

#ifndef CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_
#define CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/songcenter/tag_reader.h"

class MediaInfoTagReader : public TagReader {
 public:
  Result ReadTags(const std::wstring& path, FileTags* tags) override;

  // The same for a file's bytes in memory.
  static Result ReadTagsFromMemory(const uint8_t* data,
                                   size_t size,
                                   FileTags* tags);
};

#endif  // CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_
