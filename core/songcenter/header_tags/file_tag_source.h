// A TagSource over an open file, read with pread. The file's first block is
// read once, on the first question, and answers every later one that lies
// inside it: a small file's headers and tags usually all lie there.

#ifndef CORE_SONGCENTER_HEADER_TAGS_FILE_TAG_SOURCE_H_
#define CORE_SONGCENTER_HEADER_TAGS_FILE_TAG_SOURCE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "core/songcenter/header_tags/tag_source.h"

class FileTagSource : public TagSource {
 public:
  // |fd| (not owned) stays open while the source is used.
  FileTagSource(int fd, uint64_t size);

  uint64_t size() const override;
  bool ReadAt(uint64_t offset,
              size_t length,
              std::vector<uint8_t>* out) override;

 private:
  bool ReadHead();

  const int fd_;
  const uint64_t size_;
  bool head_read_ = false;
  std::vector<uint8_t> head_;
};

#endif  // CORE_SONGCENTER_HEADER_TAGS_FILE_TAG_SOURCE_H_
