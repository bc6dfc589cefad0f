// Reads tags in this process with the MediaInfo library. The library parses
// whatever bytes a file holds, so the program itself reads tags through
// TagReaderProcess, which runs this reader in a helper process. Lengths the
// library does not know, or misreads, come from the codec module.

#ifndef CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_
#define CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "core/songcenter/tag_reader.h"

class CodecModuleLengths;

namespace MediaInfoLib {
class MediaInfo;
}

class MediaInfoTagReader : public TagReader {
 public:
  // |lengths| (not owned, may be null) times the files the library cannot.
  explicit MediaInfoTagReader(CodecModuleLengths* lengths = nullptr);
  ~MediaInfoTagReader() override;
  MediaInfoTagReader(const MediaInfoTagReader&) = delete;
  MediaInfoTagReader& operator=(const MediaInfoTagReader&) = delete;

  Result ReadTags(const std::wstring& path, FileTags* tags) override;

  // The same for a file's bytes in memory.
  static Result ReadTagsFromMemory(const uint8_t* data,
                                   size_t size,
                                   FileTags* tags);

 private:
  CodecModuleLengths* const lengths_;
  // Kept from file to file: a new one per file set up the library's
  // tables again each time.
  std::unique_ptr<MediaInfoLib::MediaInfo> info_;
};

#endif  // CORE_SONGCENTER_MEDIA_INFO_TAG_READER_H_
