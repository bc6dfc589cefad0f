/*
 * Measures text and puts it on a Canvas with one of two engines, picked by a process-wide flag:
 * FreeType through the shared FontManager, or GDI. DrawText and DrawTextEx build a font
 * description and end in RenderGdiText, which measures, aligns and draws; RenderGdiTextEx takes
 * text already cut into lines. On the GDI side, ComposeGdiLines first tries to write straight into
 * the canvas's DIB and otherwise goes through a coverage mask. The DC, fonts, measurements and
 * scratch DIB are made on first use, shared without a lock, and dropped by ReleaseTextResources.
 * RenderEffectText uses GDI whatever the flag says.
 */
#include "ui_framework/core/drawing/text_drawing.h"

#include <cairo.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <tuple>

#include "common/code_page_util.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/font_manager.h"
#include "ui_framework/core/drawing/typeface.h"

namespace velk_ui {

namespace {

// RenderGdiText and RenderGdiTextEx read this once into a local, so a switch in the middle of a
// call cannot measure with one engine and draw with the other.
std::atomic<bool> g_use_freetype{true};
// Whoever selects a font or bitmap into this DC puts the old one back afterwards; the cached fonts
// and the scratch DIB can then be deleted while the DC lives on.
HDC g_text_dc = nullptr;

HDC SharedTextDC() {
  if (!g_text_dc)
    g_text_dc = CreateCompatibleDC(nullptr);
  return g_text_dc;
}

// Fonts by description, made once: labels are drawn in a handful of fonts
// over and over, and making a font means matching the installed faces.
struct FontKey {
  // These seven fields tell fonts apart here and in SameFontKey. The two lists must stay the same,
  // or the shortcut in CachedFont would return a font that the map keeps separate.
  std::wstring face;
  LONG height, width, weight;
  BYTE italic, underline, charset;
  bool operator<(const FontKey& other) const {
    return std::tie(face, height, width, weight, italic, underline, charset) <
           std::tie(other.face, other.height, other.width, other.weight,
                    other.italic, other.underline, other.charset);
  }
};

// Owns the font handles until ReleaseTextResources deletes them. The map itself is never
// destroyed, so no static destructor takes it from code still running at exit.
std::map<FontKey, HFONT>& FontCache() {
  static std::map<FontKey, HFONT>* cache = new std::map<FontKey, HFONT>;
  return *cache;
}

// The description last asked for and its font: a frame's labels mostly
// share one, and this spares building a key for each.
struct LastFont {
  LOGFONTW description = {};
  // Null means that nothing is remembered, whatever the description holds.
  HFONT font = nullptr;
};

LastFont& TheLastFont() {
  static LastFont* last = new LastFont;
  return *last;
}

// The name comparison stops at the terminator or after LF_FACESIZE characters, so leftovers behind
// a short name make no difference.
bool SameFontKey(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth &&
         a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfCharSet == b.lfCharSet &&
         wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Looks at the last description first, then in the map, and creates the font only when both miss.
// The handle stays the cache's property: callers select it but must not delete it.
HFONT CachedFont(const LOGFONTW& font) {
  LastFont& last = TheLastFont();
  if (last.font && SameFontKey(last.description, font))
    return last.font;
  FontKey key{
      std::wstring(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE)),
      font.lfHeight,
      font.lfWidth,
      font.lfWeight,
      font.lfItalic,
      font.lfUnderline,
      font.lfCharSet};
  // A new key starts with a null handle. If creating the font fails, the null stays and the next
  // call tries again, because a null last.font never counts as a match.
  HFONT& cached = FontCache()[key];
  if (!cached)
    cached = CreateFontIndirectW(&font);
  last.description = font;
  last.font = cached;
  return cached;
}

// What DrawTextW measures (DT_CALCRECT) for a font, text, format and box:
// labels are measured again each time they are drawn, mostly with the same
// text, and measuring lays the text out as drawing does.
struct MeasureKey {
  // The handle stands for the whole font description, which works because CachedFont gives equal
  // descriptions the same handle. Once fonts are deleted a handle value may be used again, so this
  // cache has to be emptied together with the fonts.
  HFONT font;
  std::wstring text;
  UINT format;
  LONG width, height;
};

// A key that refers to the text instead of holding a copy: looking up
// costs no allocation.
struct MeasureProbe {
  HFONT font;
  std::wstring_view text;
  UINT format;
  LONG width, height;
};

// Both overloads return the same tuple type, so stored keys and probes are ordered by one rule.
// The tuple's view points into the key and must not outlive it.
std::tuple<HFONT, std::wstring_view, UINT, LONG, LONG> MeasureTie(
    const MeasureKey& key) {
  return {key.font, key.text, key.format, key.width, key.height};
}

std::tuple<HFONT, std::wstring_view, UINT, LONG, LONG> MeasureTie(
    const MeasureProbe& key) {
  return {key.font, key.text, key.format, key.width, key.height};
}

// The is_transparent member is what lets find() compare a MeasureProbe directly; without it the
// map would need a MeasureKey, text copy included, for a lookup.
struct MeasureLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return MeasureTie(a) < MeasureTie(b);
  }
};

std::map<MeasureKey, RECT, MeasureLess>& MeasureCache() {
  static auto* cache = new std::map<MeasureKey, RECT, MeasureLess>;
  return *cache;
}

// The key holds only the right and bottom of the box, so the box has to start at 0, 0, as the one
// from RenderGdiText does.
RECT MeasuredBox(const LOGFONTW& logfont,
                 const std::wstring& text,
                 UINT format,
                 const RECT& box) {
  HFONT font = CachedFont(logfont);
  const MeasureProbe probe{font, text, format, box.right, box.bottom};
  auto found = MeasureCache().find(probe);
  if (found != MeasureCache().end())
    return found->second;
  // DrawTextW reads the available width from this rectangle and writes the measured size back into
  // it, hence the copy. DT_CALCRECT keeps it from drawing.
  RECT measured = box;
  HDC dc = SharedTextDC();
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
            format | DT_CALCRECT);
  SelectObject(dc, old);
  // Bounded: texts that change all the time (a clock, a progress) would
  // otherwise pile up.
  if (MeasureCache().size() >= 2048)
    MeasureCache().clear();
  // The key is built from the original box, not from the measured one, so that the next probe with
  // the same box finds it.
  MeasureCache()[MeasureKey{font, text, format, box.right, box.bottom}] =
      measured;
  return measured;
}

// One DIB the text is drawn into, grown to the largest box asked for.
struct Scratch {
  HBITMAP dib = nullptr;
  // Points into the DIB's own memory and is valid only as long as the DIB is.
  uint32_t* pixels = nullptr;
  // Also the distance between rows in pixels, which may be more than the width of the text being
  // drawn.
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

Scratch& TheScratch() {
  static Scratch* scratch = new Scratch;
  return *scratch;
}

// Makes the scratch at least this large. An existing DIB that is big enough is kept with its old
// pixels, so the user clears the part it needs.
bool EnsureScratch(int width, int height) {
  Scratch& scratch = TheScratch();
  if (scratch.dib && scratch.width >= width && scratch.height >= height)
    return true;
  // Each side grows on its own and never shrinks: after 100 x 20, a request for 50 x 40 makes a
  // DIB of 100 x 40.
  int w = std::max(width, scratch.width);
  int h = std::max(height, scratch.height);
  void* pixels = nullptr;
  // The new DIB is made before the old one is deleted, so a failure leaves the old scratch usable.
  HBITMAP dib = CreateDib32(w, h, &pixels);
  if (!dib || !pixels) {
    if (dib)
      DeleteObject(dib);
    return false;
  }
  if (scratch.dib)
    DeleteObject(scratch.dib);
  scratch = Scratch{dib, static_cast<uint32_t*>(pixels), w, h,
                    std::move(scratch.coverage)};
  return true;
}

// Not owned: the string passed to SetDefaultTextFace must outlive its use here.
const std::wstring* g_default_face = nullptr;

// FontManager measures and draws with its current selection, so this has to run before either. The
// height loses its sign, and only a weight of exactly FW_BOLD selects bold.
void SelectFreeTypeFont(const LOGFONTW& font) {
  FontManager::Instance()->SelectFont(
      abs(font.lfHeight), font.lfWeight == FW_BOLD, font.lfFaceName,
      font.lfItalic != 0, font.lfUnderline != 0);
}

struct Line {
  std::wstring_view text;  // into the text being drawn
  RECT box;                // relative to the drawn area
};

// GDI draws the lines straight into the canvas's DIB when every pixel it
// may touch is opaque and lies in one rectangle of the clip: GDI mixes the
// ink with those pixels and leaves alpha 0 where it wrote, which becomes
// opaque again. False, with nothing drawn, when that cannot be done (no
// DIB, a translation or clip of pixel fractions, text over translucent
// pixels or across the clip's edge).
bool DrawGdiLinesInPlace(Canvas* canvas,
                         const LOGFONTW& logfont,
                         int x,
                         int y,
                         int width,
                         int height,
                         const std::vector<Line>& lines,
                         UINT format,
                         uint32_t color) {
  auto* dib_canvas = dynamic_cast<DIBCanvas*>(canvas);
  std::vector<RECT> clips;
  POINT offset;
  if (!dib_canvas || !dib_canvas->dc() || !canvas->DeviceClip(&clips, &offset))
    return false;
  // The area in device coordinates, which the clip rectangles and the pixel rows use too.
  const RECT area = {x + offset.x, y + offset.y, x + offset.x + width,
                     y + offset.y + height};
  const RECT* inside = nullptr;
  for (const RECT& clip : clips) {
    RECT both;
    // The intersection equals the area only when this clip rectangle contains all of it. An area
    // spread over two neighbouring rectangles is turned down.
    if (IntersectRect(&both, &clip, &area) && EqualRect(&both, &area))
      inside = &clip;
  }
  if (!inside)
    return false;
  // Cairo may still hold drawing back; it must reach the pixels before they are examined and
  // before GDI writes over them.
  canvas->Flush();
  const Bitmap& device = canvas->device();
  // The bounds in plain locals: the loops below then run in vectors (the
  // rectangle's address was taken, and a store through a pixel pointer
  // would otherwise reload them at every pixel).
  const LONG left = area.left, right = area.right;
  for (LONG row = area.top; row < area.bottom; ++row) {
    const uint32_t* pixels = device.Row(row);
    // Anding the pixels keeps the top byte at 255 only if every pixel of the row has alpha 255: a
    // single 0xFE leaves 0xFE.
    uint32_t all = 0xFFFFFFFFu;
    for (LONG column = left; column < right; ++column)
      all &= pixels[column];
    if ((all >> 24) != 255)
      return false;
  }
  HDC dc = dib_canvas->dc();
  HGDIOBJ old_font = SelectObject(dc, CachedFont(logfont));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc,
               RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
  for (const Line& line : lines) {
    RECT box = IntersectRects(line.box, RECT{0, 0, width, height});
    if (IsRectEmpty(box))
      continue;
    OffsetRect(&box, area.left, area.top);
    // Without DT_NOCLIP the ink stays in the box, so GDI cannot touch pixels that were not checked
    // above and are not made opaque below. DT_CALCRECT would measure instead of drawing.
    DrawTextW(dc, line.text.data(), static_cast<int>(line.text.size()), &box,
              format & ~(DT_CALCRECT | DT_NOCLIP));
  }
  // GDI may queue its calls; the queue must be finished before the pixels are changed directly.
  GdiFlush();
  SelectObject(dc, old_font);
  for (LONG row = area.top; row < area.bottom; ++row) {
    uint32_t* pixels = device.Row(row);
    for (LONG column = left; column < right; ++column)
      pixels[column] |= 0xFF000000u;
  }
  // Tells Cairo that the pixels changed behind its back, so that it does not go on with stale
  // contents.
  canvas->MarkDirty();
  return true;
}

// GDI draws the lines white on black into a DIB of the area; its pixels are
// then the text's coverage, through which the colour is laid over the
// canvas. Working from coverage keeps the canvas's own pixels (transparent
// ones included) wherever no glyph is.
void ComposeGdiLines(Canvas* canvas,
                     HDC dc,
                     const LOGFONTW& logfont,
                     int x,
                     int y,
                     int width,
                     int height,
                     const std::vector<Line>& lines,
                     UINT format,
                     uint32_t color) {
  // The order matters: the scratch is made only if drawing in place was refused, and success in
  // place ends the work here.
  if (width <= 0 || height <= 0 ||
      DrawGdiLinesInPlace(canvas, logfont, x, y, width, height, lines, format,
                          color) ||
      !EnsureScratch(width, height))
    return;
  Scratch& scratch = TheScratch();
  GdiFlush();
  // Clears just the part about to be used, left over from earlier text. Rows are stepped by the
  // scratch's width, not by the text's.
  for (int row = 0; row < height; ++row)
    memset(scratch.pixels + static_cast<size_t>(row) * scratch.width, 0,
           static_cast<size_t>(width) * 4);
  HGDIOBJ old_bitmap = SelectObject(dc, scratch.dib);
  HGDIOBJ old_font = SelectObject(dc, CachedFont(logfont));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  for (const Line& line : lines) {
    RECT box = IntersectRects(line.box, RECT{0, 0, width, height});
    if (IsRectEmpty(box))
      continue;
    DrawTextW(dc, line.text.data(), static_cast<int>(line.text.size()), &box,
              format & ~DT_CALCRECT);
  }
  GdiFlush();
  // Cairo wants the rows of an A8 surface padded, so the stride can exceed the width: 10 pixels
  // take 12 bytes.
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  scratch.coverage.resize(static_cast<size_t>(stride) * height);
  // White ink on black has the same value in all three colours when smoothed in grey; the green
  // byte serves as the coverage.
  for (int row = 0; row < height; ++row) {
    const uint32_t* words =
        scratch.pixels + static_cast<size_t>(row) * scratch.width;
    uint8_t* out = scratch.coverage.data() + static_cast<size_t>(row) * stride;
    for (int column = 0; column < width; ++column)
      out[column] = static_cast<uint8_t>(words[column] >> 8);
  }
  // The surface uses the coverage buffer without copying it, so it has to be destroyed before the
  // buffer is resized or filled again.
  cairo_surface_t* mask = cairo_image_surface_create_for_data(
      scratch.coverage.data(), CAIRO_FORMAT_A8, width, height, stride);
  cairo_t* cr = canvas->cairo();
  cairo_save(cr);
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0,
                       ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
  cairo_mask_surface(cr, mask, x, y);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
}

}  // namespace

bool UseFreeTypeText() {
  return g_use_freetype.load();
}

void SetUseFreeTypeText(bool use) {
  g_use_freetype.store(use);
}

// Returns a reference to the string set by SetDefaultTextFace, or to the built-in name when the
// pointer is null.
const std::wstring& DefaultTextFace() {
  static const std::wstring kSongTi(L"宋体");
  return g_default_face ? *g_default_face : kSongTi;
}

void SetDefaultTextFace(const std::wstring* face) {
  g_default_face = face;
}

// Zero and negative values are taken as logical heights already and come back unchanged, which
// MeasureText relies on.
int PointsToLogicalHeight(int points) {
  if (points <= 0)
    return points;
  // A memory DC answers the screen's resolution; the desktop's own DC
  // would first make a picture the size of the screen.
  HDC screen = CreateCompatibleDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen)
    DeleteDC(screen);
  // 12 points at 96 dpi give -16; the minus asks GDI for character height instead of cell height.
  // With no resolution to be had, points count as pixels.
  return -MulDiv(points, dpi ? dpi : 72, 72);
}

std::string WideToNarrow(const std::wstring& text) {
  return WideToUtf8(text);
}

void DrawText(Canvas* canvas,
              const RectF& rect,
              const std::wstring& text,
              UINT flags,
              uint32_t color) {
  // Rounds halves upwards on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2, so a rectangle
  // keeps its rounded size when it moves by whole pixels.
  RECT rounded = {static_cast<LONG>(floorf(rect.left + 0.5f)),
                  static_cast<LONG>(floorf(rect.top + 0.5f)),
                  static_cast<LONG>(floorf(rect.right + 0.5f)),
                  static_cast<LONG>(floorf(rect.bottom + 0.5f))};
  DrawTextEx(rounded, text, DefaultTextFace(), canvas, flags, color, nullptr,
             12, 0);
}

// With a non-null out the text is only measured and placed, and the canvas may be null. An empty
// face name means the default face.
void DrawTextEx(const RECT& rect,
                const std::wstring& text,
                const std::wstring& face,
                Canvas* canvas,
                UINT flags,
                uint32_t color,
                RECT* out,
                int size,
                int style) {
  LOGFONTW font = {};
  font.lfHeight = -size;
  font.lfWeight = (style & kTextBold) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (style & kTextItalic) ? 1 : 0;
  const std::wstring& name = face.empty() ? DefaultTextFace() : face;
  // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so the name always ends in
  // a null.
  name.copy(font.lfFaceName, LF_FACESIZE - 1);
  RenderGdiText(out, font, canvas, rect, text, flags, color);
}

// Finds the text's box within the rectangle, then either reports it through out or draws. Empty
// text or a reversed rectangle returns early and leaves out untouched.
void RenderGdiText(RECT* out,
                   const LOGFONTW& font,
                   Canvas* canvas,
                   const RECT& rect,
                   const std::wstring& text,
                   UINT flags,
                   uint32_t color) {
  if (text.empty() || rect.right < rect.left)
    return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  RECT box = {0, 0, width, height};
  const bool freetype = UseFreeTypeText();
  if (freetype) {
    SelectFreeTypeFont(font);
    SIZE size;
    int ascender;
    FontManager::Instance()->MeasureText(text, &size, &ascender);
    box = {0, 0, size.cx, size.cy};
  } else {
    box = MeasuredBox(font, text, flags, box);
  }
  int box_width = box.right - box.left;
  int box_height = box.bottom - box.top;
  // Clamping keeps centred or right-aligned text that is too large from starting outside the
  // rectangle.
  if (box_width > width)
    box_width = width;
  if (box_height > height)
    box_height = height;
  // DT_VCENTER wins over DT_BOTTOM, and DT_CENTER over DT_RIGHT. A box 40 wide in a rectangle 100
  // wide starts 30 from the left when centred and 60 when right-aligned.
  int y = rect.top;
  if (flags & DT_VCENTER)
    y = rect.top + (height - box_height) / 2;
  else if (flags & DT_BOTTOM)
    y = rect.bottom - box_height;
  int x = rect.left;
  if (flags & DT_CENTER)
    x = rect.left + (width - box_width) / 2;
  else if (flags & DT_RIGHT)
    x = rect.left + width - box_width;
  if (out) {
    *out = {x, y, x + box_width, y + box_height};
    return;
  }
  if (!canvas)
    return;
  if (freetype) {
    FontManager* manager = FontManager::Instance();
    manager->set_color(color);
    // FontManager may shorten the string it draws, so it gets a copy. It also gets the full
    // rectangle and the flags, and does its own alignment; x and y serve the GDI path.
    std::wstring shown = text;
    manager->DrawText(rect, canvas, &shown, flags);
    return;
  }
  std::vector<Line> lines = {{text, {0, 0, box_width, box_height}}};
  ComposeGdiLines(canvas, SharedTextDC(), font, x, y, box_width, box_height,
                  lines, flags, color);
}

// Each entry of line_ends is the index just past a line's last character, and a line starts where
// the one before it ended. Lines from the rectangle's bottom downwards are skipped.
void RenderGdiTextEx(const RECT& rect,
                     const LOGFONTW& font,
                     Canvas* canvas,
                     const std::wstring& text,
                     const std::vector<int>& line_ends,
                     int spacing,
                     UINT flags,
                     uint32_t color) {
  if (text.empty() || line_ends.empty())
    return;
  const bool freetype = UseFreeTypeText();
  int line_height = 0;
  if (freetype) {
    SelectFreeTypeFont(font);
    FontManager::Instance()->set_color(color);
    SIZE size;
    int ascender;
    FontManager::Instance()->MeasureText(L"A", &size, &ascender);
    line_height = size.cy;
  } else {
    HDC dc = SharedTextDC();
    HGDIOBJ old = SelectObject(dc, CachedFont(font));
    SIZE size = {};
    GetTextExtentPointW(dc, L"A", 1, &size);
    line_height = size.cy;
    SelectObject(dc, old);
  }
  const int count = static_cast<int>(line_ends.size());
  const int total = count * (line_height + spacing - 1);
  const int height = rect.bottom - rect.top;
  int top = rect.top;
  if (total > height) {
    if (flags & DT_VCENTER)
      top = rect.top + (height - total) / 2;
    else if (flags & DT_BOTTOM)
      top = rect.bottom - total;
  }
  std::vector<Line> lines;
  int start = 0;
  for (int k = 0; k < count && top < rect.bottom; ++k) {
    // Clamped to run forwards and stay within the text: with 10 characters, ends of 4, 2 and 20
    // give the ranges 0-4, 4-4 (empty) and 4-10.
    int end = line_ends[k];
    if (end < start)
      end = start;
    if (end > static_cast<int>(text.size()))
      end = static_cast<int>(text.size());
    RECT box = {rect.left, top, rect.right, top + line_height};
    if (freetype) {
      std::wstring line = text.substr(start, end - start);
      // Line breaks belong to the range but are not to be drawn as glyphs.
      while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n'))
        line.pop_back();
      if (canvas)
        FontManager::Instance()->DrawText(box, canvas, &line, flags);
    } else {
      // The view refers to the caller's text, which outlives the drawing below. Boxes are relative
      // to the rectangle, as ComposeGdiLines expects.
      lines.push_back({std::wstring_view(text).substr(start, end - start),
                       {0, box.top - rect.top, rect.right - rect.left,
                        box.bottom - rect.top}});
    }
    top = box.bottom + spacing;
    start = end;
  }
  // The GDI lines go out in one call, so the opacity check or the mask is done once for the whole
  // block.
  if (!freetype && canvas) {
    ComposeGdiLines(canvas, SharedTextDC(), font, rect.left, rect.top,
                    rect.right - rect.left, height, lines, flags, color);
  }
}

SIZE MeasureText(const Typeface* typeface, int size, const std::wstring& text) {
  SIZE result = {0, 0};
  if (text.empty())
    return result;
  LOGFONTW font =
      typeface ? typeface->ToLogFont() : Typeface::Default()->ToLogFont();
  font.lfCharSet = GB2312_CHARSET;
  // Passing -size goes round the conversion from points: 16 gives a height of -16 at any
  // resolution.
  font.lfHeight = PointsToLogicalHeight(-size);
  if (UseFreeTypeText()) {
    SelectFreeTypeFont(font);
    int ascender;
    FontManager::Instance()->MeasureText(text, &result, &ascender);
    return result;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT hfont = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, hfont);
  GetTextExtentPointW(dc, text.c_str(), static_cast<int>(text.size()), &result);
  SelectObject(dc, old);
  DeleteObject(hfont);
  DeleteDC(dc);
  return result;
}

int MeasureTextByFace(const std::wstring& text,
                      const std::wstring& face,
                      int size) {
  std::shared_ptr<Typeface> typeface =
      Typeface::CreateFromName(WideToNarrow(face), Typeface::kNormal);
  return MeasureText(typeface.get(), size, text).cx;
}

// Draws the text at three times its size and averages blocks of 3 x 3 pixels into one coverage
// byte each. The mask stays empty when the text is smaller than a pixel or no DIB can be made,
// though size is set.
void RenderEffectText(SIZE* size,
                      const Typeface& typeface,
                      std::vector<uint8_t>* mask,
                      const std::wstring& text,
                      float text_size,
                      std::vector<float>* advances) {
  // The extra space for italics is measured like the rest, so advances then has one entry more
  // than the text has characters.
  std::wstring shown = text;
  if (typeface.italic())
    shown.push_back(L' ');  // room for the slant
  LOGFONTW font = typeface.ToLogFont();
  font.lfCharSet = GB2312_CHARSET;
  // A text size of 12.2 gives 36.6, rounded to a height of -37. A width of 0, GDI's natural width,
  // stays 0 when tripled.
  font.lfHeight = -static_cast<LONG>(floorf(3 * text_size + 0.5f));
  font.lfWidth *= 3;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT hfont = CreateFontIndirectW(&font);
  HGDIOBJ old_font = SelectObject(dc, hfont);
  if (advances) {
    // One call gives every character's end: measuring each start of the
    // text again was quadratic in its length.
    advances->clear();
    std::vector<INT> ends(shown.size());
    SIZE all = {};
    GetTextExtentExPointW(dc, shown.c_str(), static_cast<int>(shown.size()), 0,
                          nullptr, ends.data(), &all);
    int previous = 0;
    for (INT end : ends) {
      // The ends are running totals at triple size: 30 and 51 become advances of 10 and 7.
      advances->push_back((end - previous) / 3.0f);
      previous = end;
    }
  }
  SIZE whole = {};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()),
                        &whole);
  size->cx = whole.cx / 3;
  size->cy = whole.cy / 3;
  mask->clear();
  if (size->cx >= 1 && size->cy >= 1) {
    BITMAPINFO info = {};
    // The negative height puts the top row first in memory, so y counts downwards in the loops
    // below.
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), whole.cx, -whole.cy, 1, 24, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
      HGDIOBJ old_bitmap = SelectObject(dc, dib);
      RECT all = {0, 0, whole.cx, whole.cy};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      // DT_NOPREFIX draws an ampersand as it is instead of underlining the next character, in step
      // with the measuring calls above.
      DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &all,
                DT_NOPREFIX);
      GdiFlush();
      // DIB rows are padded to four bytes: 10 pixels take 30 bytes and a stride of 32.
      const int stride = (whole.cx * 3 + 3) & ~3;
      const uint8_t* rows = static_cast<const uint8_t*>(bits);
      auto s = [&](int x, int y) { return rows[y * stride + x * 3]; };
      mask->resize(static_cast<size_t>(size->cx) * size->cy);
      for (int y = 0; y < size->cy; ++y) {
        for (int x = 0; x < size->cx; ++x) {
          int bx = 3 * x;
          int by = 3 * y;
          // The weights, seven ones and two halves, add up to 8, hence the shift by 3. A solid
          // block gives 7 * 255 + 2 * 127 = 2039, so the highest coverage is 254.
          int sum = s(bx, by) + s(bx + 1, by) + s(bx + 2, by) / 2 +
                    s(bx, by + 1) + s(bx + 1, by + 1) + s(bx + 2, by + 1) +
                    s(bx, by + 2) / 2 + s(bx + 1, by + 2) + s(bx + 2, by + 2);
          (*mask)[y * size->cx + x] = static_cast<uint8_t>(sum >> 3);
        }
      }
      SelectObject(dc, old_bitmap);
    }
    if (dib)
      DeleteObject(dib);
  }
  // GDI does not delete an object that is still selected into a DC, so the old ones go back first.
  SelectObject(dc, old_font);
  DeleteObject(hfont);
  DeleteDC(dc);
}

// Everything dropped here is made again on demand, so text can still be drawn afterwards.
void ReleaseTextResources() {
  if (g_text_dc) {
    DeleteDC(g_text_dc);
    g_text_dc = nullptr;
  }
  for (auto& font : FontCache())
    DeleteObject(font.second);
  FontCache().clear();
  // The remembered handle was deleted just above; left in place, CachedFont would return it.
  TheLastFont() = LastFont();
  MeasureCache().clear();
  Scratch& scratch = TheScratch();
  if (scratch.dib)
    DeleteObject(scratch.dib);
  scratch = Scratch();
}

}  // namespace velk_ui
