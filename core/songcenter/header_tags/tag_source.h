// A file's bytes as the header readers see them: read at any offset, from
// an open file or from memory. Readers ask only for the few parts of a file
// its headers and tags lie in, never for the whole file.

#ifndef CORE_SONGCENTER_HEADER_TAGS_TAG_SOURCE_H_
#define CORE_SONGCENTER_HEADER_TAGS_TAG_SOURCE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

class TagSource {
 public:
  virtual ~TagSource() = default;
  // The whole length in bytes.
  virtual uint64_t size() const = 0;
  // Up to |length| bytes from |offset| into |out| (fewer at the end, none
  // past it); false when the read fails.
  virtual bool ReadAt(uint64_t offset,
                      size_t length,
                      std::vector<uint8_t>* out) = 0;
};

// Bytes in memory (not owned: they outlive the source).
class MemoryTagSource : public TagSource {
 public:
  MemoryTagSource(const uint8_t* data, size_t size)
      : data_(data), size_(size) {}

  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset,
              size_t length,
              std::vector<uint8_t>* out) override {
    out->clear();
    if (offset >= size_)
      return true;
    const size_t available = static_cast<size_t>(size_ - offset);
    out->assign(data_ + offset,
                data_ + offset + (length < available ? length : available));
    return true;
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
};

#endif  // CORE_SONGCENTER_HEADER_TAGS_TAG_SOURCE_H_
