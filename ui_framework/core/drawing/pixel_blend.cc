#include "ui_framework/core/drawing/pixel_blend.h"

#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window_manager.h"

namespace velk_ui {
namespace pixel_blend {

namespace {

// x * a / 255 rounded to the nearest integer, exactly, for bytes x and a.
inline uint32_t MulByte(uint32_t x, uint32_t a) {
  uint32_t t = x * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

// Whether the source position of the destination pixel |index| of a
// |length|-pixel stretch of |size| source pixels, centre / 2 * size /
// length, lies so near a border between source pixels that Cairo's
// fixed-point steps (each rounded to 1/65536, one more per pixel) could
// land on its other side.
bool NearBorder(int64_t centre, int64_t size, int64_t length, int64_t index) {
  const int64_t scaled = centre * size;  // the position times 2 * length
  const int64_t to_border =
      std::min(scaled % (2 * length), 2 * length - scaled % (2 * length));
  // to_border / (2 * length) < (index + 2) * 2 / 65536, in integers.
  return to_border * 65536 < (index + 2) * 4 * length;
}

}  // namespace

void FillPixels(uint32_t* pixels, LONG count, uint32_t color) {
  // wchar_t is 32 bits here: the C library's wide fill stores aligned
  // vectors as wide as the processor has, where a plain loop stores 16
  // unaligned bytes at a time (a frame fills a whole screen this way).
  static_assert(sizeof(wchar_t) == sizeof(uint32_t), "32-bit wchar_t");
  if (count <= 0)
    return;
  if (count < 8) {
    std::fill(pixels, pixels + count, color);
    return;
  }
  wchar_t unit;
  memcpy(&unit, &color, sizeof(unit));
  wmemset(reinterpret_cast<wchar_t*>(pixels), unit, static_cast<size_t>(count));
}

void FillBand(const Bitmap& device,
              const RECT& part,
              const LONG edges[4],
              const uint32_t fills[3]) {
  if (part.right <= part.left || part.bottom <= part.top)
    return;
  uint32_t* first = device.Row(part.top);
  for (int i = 0; i < 3; ++i) {
    const LONG from = std::max(edges[i], part.left);
    const LONG to = std::min(edges[i + 1], part.right);
    if (from < to)
      FillPixels(first + from, to - from, fills[i]);
  }
  const size_t bytes = static_cast<size_t>(part.right - part.left) * 4;
  for (LONG y = part.top + 1; y < part.bottom; ++y)
    memcpy(device.Row(y) + part.left, first + part.left, bytes);
}

uint32_t Scale(uint32_t pixel, uint8_t alpha) {
  if (alpha == 255)
    return pixel;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= MulByte((pixel >> shift) & 0xFF, alpha) << shift;
  return out;
}

uint32_t Over(uint32_t source, uint32_t dest) {
  const uint32_t left = 255 - (source >> 24);
  if (left == 0)
    return source;
  if (source == 0)
    return dest;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c =
        ((source >> shift) & 0xFF) + MulByte((dest >> shift) & 0xFF, left);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

void FillOver(const Bitmap& device, const RECT& rect, uint32_t color) {
  const bool opaque = (color >> 24) == 255;
  if (!opaque && color == 0)
    return;
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    uint32_t* row = device.Row(y);
    if (opaque) {
      FillPixels(row + rect.left, rect.right - rect.left, color);
      continue;
    }
    for (LONG x = rect.left; x < rect.right; ++x)
      row[x] = Over(color, row[x]);
  }
}

bool StretchMatchesCairo(int source_size, int dest_size) {
  // Frames repeat the same few cell sizes, control after control.
  static auto* known = new std::map<std::pair<int, int>, bool>;
  static std::mutex* lock = new std::mutex;
  std::lock_guard<std::mutex> hold(*lock);
  const std::pair<int, int> key(source_size, dest_size);
  auto found = known->find(key);
  if (found != known->end())
    return found->second;
  bool matches = true;
  for (int64_t i = 0; matches && i < dest_size; ++i)
    matches = !NearBorder(2 * i + 1, source_size, dest_size, i);
  if (known->size() >= 4096)
    known->clear();
  (*known)[key] = matches;
  return matches;
}

void StretchOver(const Bitmap& device,
                 const RECT& clip,
                 const Bitmap& picture,
                 const RECT& source,
                 const RECT& dest,
                 uint8_t alpha) {
  const int64_t sw = source.right - source.left;
  const int64_t sh = source.bottom - source.top;
  const int64_t dw = dest.right - dest.left;
  const int64_t dh = dest.bottom - dest.top;
  RECT part;
  if (!IntersectRect(&part, &clip, &dest) || alpha == 0 || sw <= 0 || sh <= 0)
    return;
  // The destination columns in runs that take the same source column: the
  // one under the run's centres, (2x + 1) / 2, the first of two when a
  // centre is on a border.
  struct Run {
    LONG start, end;
    int column;
  };
  // There are at most as many runs as source columns: a frame's few fit on
  // the stack, and a cell costs no allocation.
  constexpr int64_t kStackRuns = 64;
  Run stack_runs[kStackRuns];
  std::vector<Run> heap_runs;
  Run* runs = stack_runs;
  if (sw > kStackRuns) {
    heap_runs.resize(static_cast<size_t>(sw));
    runs = heap_runs.data();
  }
  size_t run_count = 0;
  for (LONG x = part.left; x < part.right; ++x) {
    const int64_t centre = 2 * (x - dest.left) + 1;
    const int column =
        source.left + static_cast<int>((centre * sw - 1) / (2 * dw));
    if (run_count > 0 && runs[run_count - 1].column == column)
      runs[run_count - 1].end = x + 1;
    else
      runs[run_count++] = {x, x + 1, column};
  }
  int last_source_row = -1;
  bool last_row_opaque = false;
  for (LONG y = part.top; y < part.bottom; ++y) {
    const int64_t centre = 2 * (y - dest.top) + 1;
    const int source_row =
        source.top + static_cast<int>((centre * sh - 1) / (2 * dh));
    uint32_t* row = device.Row(y);
    // A stretched row of opaque pixels repeats the one above it.
    if (source_row == last_source_row && last_row_opaque) {
      memcpy(row + part.left, device.Row(y - 1) + part.left,
             static_cast<size_t>(part.right - part.left) * 4);
      continue;
    }
    const uint32_t* from = picture.Row(source_row);
    bool opaque = true;
    for (size_t i = 0; i < run_count; ++i) {
      const Run& run = runs[i];
      const uint32_t pixel = Scale(from[run.column], alpha);
      if ((pixel >> 24) == 255) {
        FillPixels(row + run.start, run.end - run.start, pixel);
        continue;
      }
      opaque = false;
      for (LONG x = run.start; x < run.end; ++x)
        row[x] = Over(pixel, row[x]);
    }
    last_source_row = source_row;
    last_row_opaque = opaque;
  }
}

}  // namespace pixel_blend
}  // namespace velk_ui
