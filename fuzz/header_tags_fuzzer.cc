// The tag helper's own readers of file headers over any bytes: every
// format's reader is run on the input whatever it begins with, then the
// reading that picks a format by the first bytes.

#include <stddef.h>
#include <stdint.h>

#include "core/songcenter/header_tags/header_format.h"
#include "core/songcenter/header_tags/header_tag_reader.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const HeaderFormat* format : HeaderTagReader::KnownFormats()) {
    MemoryTagSource source(data, size);
    FileTags tags;
    format->read(&source, &tags);
  }
  FileTags tags;
  HeaderTagReader::ReadTagsFromMemory(data, size, &tags);
  return 0;
}
