// Reads the tags of the common formats from their headers in a few small
// reads, and hands any other file (or one its format's reader is unsure
// of) to a fallback reader: the tag library, which parses far more but
// costs several times as long a file.

#ifndef CORE_SONGCENTER_HEADER_TAGS_HEADER_TAG_READER_H_
#define CORE_SONGCENTER_HEADER_TAGS_HEADER_TAG_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/songcenter/tag_reader.h"

struct HeaderFormat;
class TagSource;

class HeaderTagReader : public TagReader {
 public:
  typedef std::function<std::unique_ptr<TagReader>()> FallbackMaker;

  // |make_fallback| is called once, when a file first needs the fallback:
  // a helper whose files all have known formats never sets it up.
  explicit HeaderTagReader(FallbackMaker make_fallback);
  ~HeaderTagReader() override;
  HeaderTagReader(const HeaderTagReader&) = delete;
  HeaderTagReader& operator=(const HeaderTagReader&) = delete;

  Result ReadTags(const std::wstring& path, FileTags* tags) override;

  // The known formats alone over bytes in memory: kOpenFailed when none of
  // them reads the bytes.
  static Result ReadTagsFromMemory(const uint8_t* data,
                                   size_t size,
                                   FileTags* tags);

  // The known formats alone: whether one of them read |source|, its texts
  // cleaned as the tag library's are.
  static bool ReadKnownFormat(TagSource* source, FileTags* tags);

  // The formats read, in the order they are tried.
  static std::vector<const HeaderFormat*> KnownFormats();

 private:
  TagReader* fallback();

  FallbackMaker make_fallback_;
  std::unique_ptr<TagReader> fallback_;
};

#endif  // CORE_SONGCENTER_HEADER_TAGS_HEADER_TAG_READER_H_
