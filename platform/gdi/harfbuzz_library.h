// The shaping library, loaded when text that joins or reorders is first
// measured or drawn, so that a process showing only Latin or Chinese text
// never maps it. Its headers give the types and constants; every call goes
// through this table. Glyphs still come from the layer's FreeType faces:
// the library only chooses and places them.

#ifndef PLATFORM_GDI_HARFBUZZ_LIBRARY_H_
#define PLATFORM_GDI_HARFBUZZ_LIBRARY_H_

#include <hb-ft.h>
#include <hb.h>

#include "platform/kernel/library_binder.h"

namespace platform {
namespace gdi {

#define PLATFORM_HARFBUZZ_FUNCTIONS(X)  \
  X(hb_buffer_add_utf32)                \
  X(hb_buffer_create)                   \
  X(hb_buffer_destroy)                  \
  X(hb_buffer_get_glyph_infos)          \
  X(hb_buffer_get_glyph_positions)      \
  X(hb_buffer_guess_segment_properties) \
  X(hb_buffer_set_direction)            \
  X(hb_font_destroy)                    \
  X(hb_ft_font_create_referenced)       \
  X(hb_ft_font_set_load_flags)          \
  X(hb_shape)

struct HarfBuzzLibrary {
  static constexpr char kFile[] = "libharfbuzz.so.0";

  PLATFORM_HARFBUZZ_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// Loaded on the first call and kept; null when the library cannot be had
// (text is then drawn one glyph per character, unjoined).
const HarfBuzzLibrary* HarfBuzz();

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_HARFBUZZ_LIBRARY_H_
