// The pixel library behind bitmaps, regions and blits, loaded when GDI first
// makes one of them, so that a process that never draws never maps it.

#ifndef PLATFORM_GDI_PIXMAN_LIBRARY_H_
#define PLATFORM_GDI_PIXMAN_LIBRARY_H_

#include <pixman.h>

#include "platform/kernel/library_binder.h"

namespace platform {
namespace gdi {

// The one list of functions the table holds. It is expanded twice, to declare the members of
// PixmanLibrary and to bind them in Pixman(), so the two cannot drift apart. A new function needs
// an entry here and a forwarding macro below; without the macro, a call would refer to the
// function pixman.h declares and need the library at link time.
#define PLATFORM_PIXMAN_FUNCTIONS(X)    \
  X(pixman_image_composite32)           \
  X(pixman_image_create_bits)           \
  X(pixman_image_create_solid_fill)     \
  X(pixman_image_fill_boxes)            \
  X(pixman_image_get_data)              \
  X(pixman_image_get_stride)            \
  X(pixman_image_ref)                   \
  X(pixman_image_set_filter)            \
  X(pixman_image_set_repeat)            \
  X(pixman_image_set_transform)         \
  X(pixman_image_unref)                 \
  X(pixman_region32_contains_point)     \
  X(pixman_region32_contains_rectangle) \
  X(pixman_region32_copy)               \
  X(pixman_region32_equal)              \
  X(pixman_region32_extents)            \
  X(pixman_region32_fini)               \
  X(pixman_region32_init)               \
  X(pixman_region32_init_rect)          \
  X(pixman_region32_init_rects)         \
  X(pixman_region32_intersect)          \
  X(pixman_region32_n_rects)            \
  X(pixman_region32_rectangles)         \
  X(pixman_region32_subtract)           \
  X(pixman_region32_translate)          \
  X(pixman_region32_union)              \
  X(pixman_transform_init_identity)     \
  X(pixman_transform_init_scale)

// Holds one member per entry of the list, under the function's own name, which is what lets the
// macros below forward by name.
struct PixmanLibrary {
  // The name carries the library's ABI number, so it matches the runtime library and needs no
  // development package.
  static constexpr char kFileName[] = "libpixman-1.so.0";

  PLATFORM_PIXMAN_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// Loaded on the first call and kept; a process without it ends saying so.
const PixmanLibrary& Pixman();

}  // namespace gdi
}  // namespace platform

// The library's functions keep their own names in the sources: each call
// goes through the table (loading the library on the first one).
#define pixman_image_composite32(...) \
  ::platform::gdi::Pixman().pixman_image_composite32(__VA_ARGS__)
#define pixman_image_create_bits(...) \
  ::platform::gdi::Pixman().pixman_image_create_bits(__VA_ARGS__)
#define pixman_image_create_solid_fill(...) \
  ::platform::gdi::Pixman().pixman_image_create_solid_fill(__VA_ARGS__)
// FillBox passes a single box per call, so a list of rectangles makes one call for each.
#define pixman_image_fill_boxes(...) \
  ::platform::gdi::Pixman().pixman_image_fill_boxes(__VA_ARGS__)
#define pixman_image_get_data(...) \
  ::platform::gdi::Pixman().pixman_image_get_data(__VA_ARGS__)
#define pixman_image_get_stride(...) \
  ::platform::gdi::Pixman().pixman_image_get_stride(__VA_ARGS__)
// References are counted: each one taken here has to be given back through pixman_image_unref.
#define pixman_image_ref(...) \
  ::platform::gdi::Pixman().pixman_image_ref(__VA_ARGS__)
#define pixman_image_set_filter(...) \
  ::platform::gdi::Pixman().pixman_image_set_filter(__VA_ARGS__)
#define pixman_image_set_repeat(...) \
  ::platform::gdi::Pixman().pixman_image_set_repeat(__VA_ARGS__)
#define pixman_image_set_transform(...) \
  ::platform::gdi::Pixman().pixman_image_set_transform(__VA_ARGS__)
#define pixman_image_unref(...) \
  ::platform::gdi::Pixman().pixman_image_unref(__VA_ARGS__)
// The last argument can receive the box that holds the point; Region::Contains passes null as it
// needs just the answer.
#define pixman_region32_contains_point(...) \
  ::platform::gdi::Pixman().pixman_region32_contains_point(__VA_ARGS__)
// The answer has three values, out, in or partly in, so it should be compared with
// PIXMAN_REGION_OUT and not used as a plain bool.
#define pixman_region32_contains_rectangle(...) \
  ::platform::gdi::Pixman().pixman_region32_contains_rectangle(__VA_ARGS__)
#define pixman_region32_copy(...) \
  ::platform::gdi::Pixman().pixman_region32_copy(__VA_ARGS__)
#define pixman_region32_equal(...) \
  ::platform::gdi::Pixman().pixman_region32_equal(__VA_ARGS__)
// The result points into the region itself, so it must be copied before the region changes, as
// Region::Box does.
#define pixman_region32_extents(...) \
  ::platform::gdi::Pixman().pixman_region32_extents(__VA_ARGS__)
// Releases a region's rectangles; a region that is to be initialised again has to pass through
// here first, or its old list leaks.
#define pixman_region32_fini(...) \
  ::platform::gdi::Pixman().pixman_region32_fini(__VA_ARGS__)
#define pixman_region32_init(...) \
  ::platform::gdi::Pixman().pixman_region32_init(__VA_ARGS__)
#define pixman_region32_init_rect(...) \
  ::platform::gdi::Pixman().pixman_region32_init_rect(__VA_ARGS__)
// Takes boxes in any order, overlapping or not, and sorts them into bands.
#define pixman_region32_init_rects(...) \
  ::platform::gdi::Pixman().pixman_region32_init_rects(__VA_ARGS__)
#define pixman_region32_intersect(...) \
  ::platform::gdi::Pixman().pixman_region32_intersect(__VA_ARGS__)
#define pixman_region32_n_rects(...) \
  ::platform::gdi::Pixman().pixman_region32_n_rects(__VA_ARGS__)
// The array still belongs to the region and is not to be freed by the caller.
#define pixman_region32_rectangles(...) \
  ::platform::gdi::Pixman().pixman_region32_rectangles(__VA_ARGS__)
// Order matters: the second region is taken away from the first.
#define pixman_region32_subtract(...) \
  ::platform::gdi::Pixman().pixman_region32_subtract(__VA_ARGS__)
#define pixman_region32_translate(...) \
  ::platform::gdi::Pixman().pixman_region32_translate(__VA_ARGS__)
#define pixman_region32_union(...) \
  ::platform::gdi::Pixman().pixman_region32_union(__VA_ARGS__)
#define pixman_transform_init_identity(...) \
  ::platform::gdi::Pixman().pixman_transform_init_identity(__VA_ARGS__)
#define pixman_transform_init_scale(...) \
  ::platform::gdi::Pixman().pixman_transform_init_scale(__VA_ARGS__)

#endif  // PLATFORM_GDI_PIXMAN_LIBRARY_H_
