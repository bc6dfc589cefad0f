// The tag reading of the song list over any file's bytes: the tag library
// opens the bytes as a file would be opened and the tags are taken from it.

#include <stddef.h>
#include <stdint.h>

#include "core/songcenter/media_info_tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileTags tags;
  MediaInfoTagReader::ReadTagsFromMemory(data, size, &tags);
  return 0;
}
