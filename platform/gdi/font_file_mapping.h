// A font file's bytes mapped once for the process. FreeType maps a file
// anew for every face opened on it, and the program opens one face per
// font size: each mapping of the same file counted its pages again in the
// resident memory (a CJK font read in seven sizes came to some 20 MB). The
// faces of one file now read the same mapping, which lives as long as a
// face holds it.

#ifndef PLATFORM_GDI_FONT_FILE_MAPPING_H_
#define PLATFORM_GDI_FONT_FILE_MAPPING_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "platform/types.h"

namespace platform {
namespace gdi {

class PLATFORM_EXPORT_FOR_TESTING FontFileMapping {
 public:
  // The mapping of |path|, the same while any holder keeps it; null when
  // the file cannot be read. Safe from any thread.
  static std::shared_ptr<const FontFileMapping> Of(const std::string& path);

  ~FontFileMapping();
  FontFileMapping(const FontFileMapping&) = delete;
  FontFileMapping& operator=(const FontFileMapping&) = delete;

  const uint8_t* data() const { return static_cast<const uint8_t*>(data_); }
  size_t size() const { return size_; }

 private:
  FontFileMapping(void* data, size_t size) : data_(data), size_(size) {}

  void* const data_;
  const size_t size_;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_FONT_FILE_MAPPING_H_
