// The PNG and JPEG readers behind LoadImage and the picture decoders, and
// the JPEG writer behind the picture encoder, loaded when the first picture is
// read, so that a process that reads none never maps them.

#ifndef PLATFORM_GDI_IMAGE_LIBRARIES_H_
#define PLATFORM_GDI_IMAGE_LIBRARIES_H_

#include <setjmp.h>
#include <stdio.h>

#include "platform/kernel/library_binder.h"
#include "platform/types.h"

// After stdio.h, which it needs for FILE. libjpeg defines INT32 as long
// unless a platform header has defined it; the layer's types did (as int),
// and the library itself no longer uses it.
#define _BASETSD_H_
#include <jpeglib.h>
#undef _BASETSD_H_
#include <png.h>

namespace platform {
namespace gdi {

#define PLATFORM_PNG_FUNCTIONS(X)     \
  X(png_image_begin_read_from_memory) \
  X(png_image_finish_read)            \
  X(png_image_free)

#define PLATFORM_JPEG_FUNCTIONS(X) \
  X(jpeg_CreateCompress)           \
  X(jpeg_CreateDecompress)         \
  X(jpeg_destroy_compress)         \
  X(jpeg_destroy_decompress)       \
  X(jpeg_finish_compress)          \
  X(jpeg_finish_decompress)        \
  X(jpeg_mem_dest)                 \
  X(jpeg_mem_src)                  \
  X(jpeg_read_header)              \
  X(jpeg_read_scanlines)           \
  X(jpeg_set_defaults)             \
  X(jpeg_set_quality)              \
  X(jpeg_start_compress)           \
  X(jpeg_start_decompress)         \
  X(jpeg_std_error)                \
  X(jpeg_write_scanlines)

struct ImageLibraries {
  static constexpr char kPngFile[] = "libpng16.so.16";
  static constexpr char kJpegFile[] = "libjpeg.so.62";

  PLATFORM_PNG_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_JPEG_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// Loaded on the first call and kept; a process without them ends saying
// so.
const ImageLibraries& Images();

// A JPEG session's error handler: libjpeg cannot return a failure, so its
// error exit jumps back to |jump| (set by the caller before the session
// starts); its warnings are dropped.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

inline void JpegFail(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

inline void JpegQuiet(j_common_ptr, int) {}

}  // namespace gdi
}  // namespace platform

// The libraries' functions keep their own names in the sources: each call
// goes through the table (loading the library on the first one).
#define png_image_begin_read_from_memory(...) \
  ::platform::gdi::Images().png_image_begin_read_from_memory(__VA_ARGS__)
#define png_image_finish_read(...) \
  ::platform::gdi::Images().png_image_finish_read(__VA_ARGS__)
#define png_image_free(...) \
  ::platform::gdi::Images().png_image_free(__VA_ARGS__)
#define jpeg_CreateCompress(...) \
  ::platform::gdi::Images().jpeg_CreateCompress(__VA_ARGS__)
#define jpeg_destroy_compress(...) \
  ::platform::gdi::Images().jpeg_destroy_compress(__VA_ARGS__)
#define jpeg_finish_compress(...) \
  ::platform::gdi::Images().jpeg_finish_compress(__VA_ARGS__)
#define jpeg_mem_dest(...) ::platform::gdi::Images().jpeg_mem_dest(__VA_ARGS__)
#define jpeg_set_defaults(...) \
  ::platform::gdi::Images().jpeg_set_defaults(__VA_ARGS__)
#define jpeg_set_quality(...) \
  ::platform::gdi::Images().jpeg_set_quality(__VA_ARGS__)
#define jpeg_start_compress(...) \
  ::platform::gdi::Images().jpeg_start_compress(__VA_ARGS__)
#define jpeg_write_scanlines(...) \
  ::platform::gdi::Images().jpeg_write_scanlines(__VA_ARGS__)
#define jpeg_CreateDecompress(...) \
  ::platform::gdi::Images().jpeg_CreateDecompress(__VA_ARGS__)
#define jpeg_destroy_decompress(...) \
  ::platform::gdi::Images().jpeg_destroy_decompress(__VA_ARGS__)
#define jpeg_finish_decompress(...) \
  ::platform::gdi::Images().jpeg_finish_decompress(__VA_ARGS__)
#define jpeg_mem_src(...) ::platform::gdi::Images().jpeg_mem_src(__VA_ARGS__)
#define jpeg_read_header(...) \
  ::platform::gdi::Images().jpeg_read_header(__VA_ARGS__)
#define jpeg_read_scanlines(...) \
  ::platform::gdi::Images().jpeg_read_scanlines(__VA_ARGS__)
#define jpeg_start_decompress(...) \
  ::platform::gdi::Images().jpeg_start_decompress(__VA_ARGS__)
#define jpeg_std_error(...) \
  ::platform::gdi::Images().jpeg_std_error(__VA_ARGS__)

#endif  // PLATFORM_GDI_IMAGE_LIBRARIES_H_
