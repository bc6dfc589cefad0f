/*
 * Measures and draws single-line text with FreeType glyphs that are written straight into a
 * canvas's pixels. SelectFont stores the size, style and current face that later calls use, so it
 * comes before measuring or drawing. DrawText shortens the text if asked and hands it to
 * RenderRun, which measures it, aligns it and blends glyph by glyph. Both measuring and drawing
 * fetch glyphs through FindGlyph, which tries the current face, then the others, and renders into
 * a per-face cache on a miss. FreeType keeps the size inside the face object, so GetGlyph sets it
 * before each lookup.
 */
#include "ui_framework/core/drawing/font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_OUTLINE_H

#include <atomic>

#include "base/at_exit.h"
#include "common/code_page_util.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {

namespace {

// The files are a comma-separated list tried in order; the first one that loads serves the face.
struct FaceFiles {
  const wchar_t* face;
  const char* files;
};

const FaceFiles kFaceTable[] = {
    {L"微软雅黑", "msyh.ttf,msyh.ttc,simhei.ttf,simsun.ttc"},
    {L"Gulim", "batang.ttc,gulim.ttc,malgun.ttf"},
    {L"Meiryo", "meiryo.ttc"},
    {L"SegoeUI", "segoeui.ttc"},
    {L"SimSun-ExtB", "simsunb.ttf"},
};

const wchar_t kMainFace[] = L"微软雅黑";

// 0: none, 1: being made, otherwise the manager.
std::atomic<uintptr_t> g_instance{0};

// Coverage 0 and 255 return the exact end values. In between the result is truncated: 100 towards
// 200 at coverage 64 gives 125.
int Mix(int destination, int source, int coverage) {
  if (coverage == 0)
    return destination;
  if (coverage == 255)
    return source;
  return static_cast<int>(destination * (1 - coverage / 255.0) +
                          source * coverage / 255.0);
}

}  // namespace

FontManager::FaceEntry::FaceEntry() = default;

FontManager::FaceEntry::~FaceEntry() {
  if (face)
    FT_Done_Face(face);
}

FontManager::FontManager() = default;

FontManager::~FontManager() {
  faces_.clear();  // closes every face before the library
  if (library_)
    FT_Done_FreeType(library_);
}

// static
FontManager* FontManager::Instance() {
  uintptr_t value = g_instance.load(std::memory_order_acquire);
  if (value > 1)
    return reinterpret_cast<FontManager*>(value);
  // One thread wins the change from 0 to 1 and builds the manager; a thread that loses falls
  // through to the wait loop below.
  uintptr_t expected = 0;
  if (g_instance.compare_exchange_strong(expected, 1)) {
    FontManager* manager = new FontManager;
    manager->Init();
    // Published only after Init has finished. The release store pairs with the acquire loads, so
    // another thread that sees the pointer also sees the loaded faces.
    g_instance.store(reinterpret_cast<uintptr_t>(manager),
                     std::memory_order_release);
    base::AtExitManager::RegisterCallback(&FontManager::DestroyAtExit, manager);
    return manager;
  }
  // Gives up the time slice while another thread is still building.
  while ((value = g_instance.load(std::memory_order_acquire)) == 1)
    Sleep(0);
  return reinterpret_cast<FontManager*>(value);
}

// static
void FontManager::DestroyAtExit(void* manager) {
  uintptr_t expected = reinterpret_cast<uintptr_t>(manager);
  g_instance.compare_exchange_strong(expected, 0);
  delete static_cast<FontManager*>(manager);
}

void FontManager::Init() {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  initialized_ = true;
  for (const FaceFiles& row : kFaceTable) {
    auto entry = std::make_unique<FaceEntry>();
    std::string files = row.files;
    size_t start = 0;
    // For the last name comma equals the list's length, so start ends up one past it and the loop
    // stops: "meiryo.ttc" has 10 characters, and start becomes 11.
    while (start <= files.size()) {
      size_t comma = files.find(',', start);
      if (comma == std::string::npos)
        comma = files.size();
      if (LoadFace(files.substr(start, comma - start), entry.get()))
        break;
      start = comma + 1;
    }
    // The entry is stored even when none of its files loaded. Its face is then null, RenderGlyph
    // returns null for it, and FindGlyph moves on to another face.
    faces_[row.face] = std::move(entry);
  }
  current_ = faces_[kMainFace].get();
  FT_Library_SetLcdFilter(library_, FT_LCD_FILTER_DEFAULT);
  // A memory DC answers the screen's resolution; the desktop's own DC
  // would first make a picture the size of the screen.
  HDC desktop = CreateCompatibleDC(nullptr);
  int dpi = desktop ? GetDeviceCaps(desktop, LOGPIXELSX) : 96;
  if (desktop)
    DeleteDC(desktop);
  // FreeType sizes are points of 1/72 inch. At 96 dpi this gives 72, so size 12 is 12 pixels high;
  // at 144 dpi it gives 108, and size 12 becomes 18 pixels.
  resolution_ = dpi * 3 / 4;
}

bool FontManager::LoadFace(const std::string& file, FaceEntry* entry) {
  char folder[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  // A result of MAX_PATH or more means the folder did not fit and the buffer holds no usable path.
  if (length == 0 || length >= MAX_PATH)
    return false;
  std::string path = std::string(folder, length) + "/fonts/" + file;
  if (entry->face) {
    FT_Done_Face(entry->face);
    entry->face = nullptr;
  }
  // The ANSI path's file name, as the system's file calls read it.
  std::string utf8 = WideToUtf8(AnsiToWide(path));
  FT_Face face = nullptr;
  if (FT_New_Face(library_, utf8.c_str(), 0, &face) != 0)
    return false;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
      FT_Select_Charmap(face, FT_ENCODING_PRC) != 0) {
    FT_Done_Face(face);
    return false;
  }
  entry->face = face;
  entry->path = AnsiToWide(path);
  // Clearing both values keeps SetSize from taking its early return, which would leave the entry
  // with the metrics of a previous face.
  entry->char_size = 0;
  entry->resolution = 0;
  SetSize(entry, 72, 12);
  return true;
}

bool FontManager::SetSize(FaceEntry* entry, int resolution, int size) {
  // Stamped before any early return, because GetGlyph copies this tick into the glyph it finds or
  // renders, and trimming orders glyphs by it.
  entry->last_use = UiTickCount();
  if (!entry->face)
    return false;
  if (size == entry->char_size && resolution == entry->resolution)
    return true;
  // The size is in 1/64 points, hence the factor 64; a width of 0 means the same as the height.
  if (FT_Set_Char_Size(entry->face, 0, size * 64, resolution, resolution) != 0)
    return false;
  const FT_Size_Metrics& metrics = entry->face->size->metrics;
  entry->char_size = size;
  entry->resolution = resolution;
  // FreeType metrics are in 1/64 pixel. A max_advance of 1280 gives 20 pixels, a space of a
  // quarter of that, 5, and an ellipsis reserve of 15.
  entry->max_advance = static_cast<int>(metrics.max_advance / 64);
  entry->space_width = static_cast<int>(metrics.max_advance / 256);
  entry->ascender = static_cast<int>(metrics.ascender / 64);
  // FreeType gives the descender as a negative number below the baseline; its magnitude is needed
  // for the line height.
  long descender =
      metrics.descender < 0 ? -metrics.descender : metrics.descender;
  entry->descender = static_cast<int>(descender / 64);
  entry->line_height = entry->ascender + entry->descender;
  entry->ellipsis_reserve = 3 * entry->space_width;
  return true;
}

// static
uint64_t FontManager::GlyphKey(uint32_t code,
                               int size,
                               bool bold,
                               bool italic) {
  // The code takes bits 0-31, the size 32-47, bold bit 48 and italic bit 56: a bold "A" at size 12
  // is 0x0001000C00000041. The resolution can stay out of the key because it is set only in Init.
  return static_cast<uint64_t>(code) |
         static_cast<uint64_t>(static_cast<uint16_t>(size)) << 32 |
         static_cast<uint64_t>(bold ? 1 : 0) << 48 |
         static_cast<uint64_t>(italic ? 1 : 0) << 56;
}

std::shared_ptr<FontManager::GlyphRecord> FontManager::GetGlyph(
    FaceEntry* entry,
    uint32_t code) {
  SetSize(entry, resolution_, size_);
  entry->bold = bold_;
  entry->italic = italic_;
  uint64_t key = GlyphKey(code, size_, bold_, italic_);
  auto found = entry->glyphs.find(key);
  if (found != entry->glyphs.end()) {
    found->second->last_use = entry->last_use;
    return found->second;
  }
  std::shared_ptr<GlyphRecord> record = RenderGlyph(entry, code);
  // A character the face lacks is not remembered, so it is looked up again on each request.
  if (!record)
    return nullptr;
  // Trimming comes before the insertion, so the new glyph cannot be dropped by its own arrival.
  // The map can therefore hold one glyph more than the limit.
  TrimGlyphCache(entry);
  entry->glyphs[key] = record;
  return record;
}

std::shared_ptr<FontManager::GlyphRecord> FontManager::RenderGlyph(
    FaceEntry* entry,
    uint32_t code) {
  if (!entry->face)
    return nullptr;
  // Index 0 is the font's missing-glyph shape. Returning null instead of drawing it lets FindGlyph
  // try the next face.
  FT_UInt index = FT_Get_Char_Index(entry->face, code);
  if (index == 0)
    return nullptr;
  // Embedded bitmaps are refused so that the slot holds an outline, which the bold and italic
  // steps below need.
  if (FT_Load_Glyph(entry->face, index,
                    FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LCD) != 0) {
    return nullptr;
  }
  FT_GlyphSlot slot = entry->face->glyph;
  // The strength is in 1/64 pixel, so 20 thickens the outline by about a third of a pixel.
  if (bold_)
    FT_Outline_Embolden(&slot->outline, 20);
  if (italic_) {
    // The matrix is 16.16 fixed point: 0x5800 is 0.34375, so a point 16 pixels above the baseline
    // moves 5.5 pixels to the right.
    FT_Matrix shear = {0x10000, 0x5800, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LCD) != 0)
    return nullptr;
  auto record = std::make_shared<GlyphRecord>();
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  record->advance = static_cast<int>(slot->advance.x >> 6);
  record->pixel_mode = slot->bitmap.pixel_mode;
  record->bitmap_left = slot->bitmap_left;
  record->bitmap_top = slot->bitmap_top;
  record->rows = static_cast<int>(slot->bitmap.rows);
  record->width = static_cast<int>(slot->bitmap.width);
  record->pitch = slot->bitmap.pitch;
  record->box.left = static_cast<LONG>(box.xMin >> 6);
  record->box.top = static_cast<LONG>(box.yMin >> 6);
  // Measured from the rounded-down left edge to the rounded-up right edge. With xMin -10 and xMax
  // 200, left is -1 and the width is (200 + 64 + 63) >> 6 = 5, reaching pixel edge 4.
  record->box.right =
      static_cast<LONG>((box.xMax - (box.xMin & ~63) + 63) >> 6);  // width
  record->box.bottom =
      static_cast<LONG>((box.yMax - (box.yMin & ~63) + 63) >> 6);  // height
  // Rows are copied in reverse when the pitch is negative, and the positive pitch is stored, so
  // BlitLcdGlyph can simply step forward from the top row.
  int pitch = record->pitch < 0 ? -record->pitch : record->pitch;
  if (slot->bitmap.buffer && pitch > 0 && record->rows > 0) {
    record->pitch = pitch;
    record->coverage.resize(static_cast<size_t>(pitch) * record->rows);
    for (int row = 0; row < record->rows; ++row) {
      const unsigned char* source =
          slot->bitmap.pitch < 0
              ? slot->bitmap.buffer + (record->rows - 1 - row) * pitch
              : slot->bitmap.buffer + row * pitch;
      std::copy(source, source + pitch,
                record->coverage.begin() + static_cast<size_t>(row) * pitch);
    }
  }
  record->last_use = entry->last_use;
  return record;
}

// static
void FontManager::TrimGlyphCache(FaceEntry* entry) {
  if (entry->glyphs.size() <= kGlyphCacheLimit)
    return;
  // One glyph per tick: glyphs sharing a tick leave only the last of them
  // in this map, so a trim may drop fewer than kTrimStep.
  std::map<DWORD, uint64_t> by_age;
  for (const auto& glyph : entry->glyphs)
    by_age[glyph.second->last_use] = glyph.first;
  size_t dropped = 0;
  // The map is sorted by tick, so the walk starts with the least recently used glyphs. Erasing
  // drops only the cache's reference; a caller holding the shared pointer keeps its glyph.
  for (const auto& oldest : by_age) {
    if (dropped++ >= kTrimStep)
      break;
    entry->glyphs.erase(oldest.second);
  }
}

FontManager::FaceEntry* FontManager::FindFace(const std::wstring& name) {
  auto found = faces_.find(name);
  return found == faces_.end() ? nullptr : found->second.get();
}

std::shared_ptr<FontManager::GlyphRecord> FontManager::FindGlyph(
    wchar_t code,
    FaceEntry** from) {
  if (!initialized_ || !current_)
    return nullptr;
  std::shared_ptr<GlyphRecord> glyph = GetGlyph(current_, code);
  if (glyph) {
    *from = current_;
    return glyph;
  }
  // The other faces are tried in the map's name order, not the table's order, and the first one
  // that has the character wins.
  for (auto& face : faces_) {
    if (face.second.get() == current_)
      continue;
    glyph = GetGlyph(face.second.get(), code);
    if (glyph) {
      *from = face.second.get();
      return glyph;
    }
  }
  // The substitute comes from the current face alone and may be missing too. Callers have to
  // accept null, and they skip the character without any width.
  glyph = GetGlyph(current_, L'?');
  if (glyph)
    *from = current_;
  return glyph;
}

void FontManager::SelectFont(int size,
                             bool bold,
                             const std::wstring& face,
                             bool italic,
                             bool underline) {
  size_ = size;
  bold_ = bold;
  italic_ = italic;
  underline_ = underline;
  FaceEntry* entry = FindFace(face);
  if (!entry) {
    // An unknown name falls back to the main face. If Init failed the map is empty, so a blank
    // entry is made to keep current_ non-null; initialized_ still stops measuring and drawing.
    std::unique_ptr<FaceEntry>& main = faces_[kMainFace];
    if (!main)
      main = std::make_unique<FaceEntry>();
    entry = main.get();
  }
  current_ = entry;
}

int FontManager::CharWidth(wchar_t c, bool first) {
  if (c == L' ' || c == L'\r' || c == L'\n')
    return current_->space_width;
  if (c == L'\t')
    return 2 * current_->space_width;
  FaceEntry* from = nullptr;
  std::shared_ptr<GlyphRecord> glyph = FindGlyph(c, &from);
  if (!glyph)
    return 0;
  // The box's left plus its width is the right edge of the ink. With left 1, width 12 and advance
  // 11 the ink reaches 13, so the overhang is 2 and the character counts as 13 wide.
  int overhang = glyph->box.left + glyph->box.right - glyph->advance;
  int width = glyph->advance + (overhang > 0 ? overhang : 0);
  if (first)
    width += glyph->bitmap_left < 0 ? -glyph->bitmap_left : glyph->bitmap_left;
  return width;
}

bool FontManager::MeasureText(const std::wstring& text,
                              SIZE* size,
                              int* ascender) {
  size->cx = size->cy = 0;
  *ascender = 0;
  if (!initialized_ || !current_ || text.empty())
    return false;
  // Spaces are measured at the current face's size.
  SetSize(current_, resolution_, size_);
  for (wchar_t c : text) {
    // Line breaks count as one space, since a run is a single line. Blanks add no height, so a run
    // made only of them has height and ascender 0.
    if (c == L' ' || c == L'\r' || c == L'\n' || c == L'\t') {
      size->cx += CharWidth(c, false);
      continue;
    }
    FaceEntry* from = nullptr;
    std::shared_ptr<GlyphRecord> glyph = FindGlyph(c, &from);
    if (!glyph)
      continue;
    int overhang = glyph->box.left + glyph->box.right - glyph->advance;
    size->cx += glyph->advance + (overhang > 0 ? overhang : 0);
    if (from->line_height > size->cy)
      size->cy = from->line_height;
    if (from->ascender > *ascender)
      *ascender = from->ascender;
  }
  return true;
}

bool FontManager::IsTooWide(const std::wstring& text, const RECT& rect) {
  SIZE size;
  int ascender;
  return MeasureText(text, &size, &ascender) &&
         size.cx > rect.right - rect.left;
}

bool FontManager::DrawText(const RECT& rect,
                           Canvas* canvas,
                           std::wstring* text,
                           UINT flags) {
  if (!initialized_ || !current_)
    return false;
  // When several alignment flags are set, right wins over centre and bottom over vertical centre.
  int horizontal = (flags & DT_RIGHT) ? 2 : (flags & DT_CENTER) ? 1 : 0;
  int vertical = (flags & DT_BOTTOM) ? 2 : (flags & DT_VCENTER) ? 1 : 0;
  const int available = rect.right - rect.left;
  std::wstring shown;
  if ((flags & DT_END_ELLIPSIS) && IsTooWide(*text, rect)) {
    int width = 0;
    for (size_t i = 0; i < text->size(); ++i) {
      // Room for the dots is checked before each character is added. With 50 available, a reserve
      // of 15 and characters 10 wide, four fit; before the fifth 40 + 15 exceeds 50. A rectangle
      // narrower than the reserve shows just the dots.
      if (available < width + current_->ellipsis_reserve) {
        shown += L"..";
        break;
      }
      shown.push_back((*text)[i]);
      width += CharWidth((*text)[i], i == 0);
    }
  } else if ((flags & DT_PATH_ELLIPSIS) && IsTooWide(*text, rect)) {
    std::wstring left, right;
    size_t front = 0;
    size_t back = text->size();
    int width = 0;
    // Characters are taken in turn from the front and the back, so the middle is what gets lost:
    // "abcdefgh" with room for four becomes "ab...gh".
    for (int step = 0; front < back; ++step) {
      if (available <
          width + current_->ellipsis_reserve + 2 * current_->space_width) {
        left += L"...";
        break;
      }
      if (step % 2 == 0) {
        wchar_t c = (*text)[front++];
        left.push_back(c);
        width += CharWidth(c, step == 0);
      } else {
        wchar_t c = (*text)[--back];
        right.insert(right.begin(), c);
        width += CharWidth(c, false);
      }
    }
    shown = left + right;
  } else {
    shown = *text;
  }
  // The caller's text is replaced before drawing, so it changes even if RenderRun then returns
  // false.
  if (flags & DT_MODIFYSTRING)
    *text = shown;
  return RenderRun(canvas, shown, rect, horizontal, vertical);
}

bool FontManager::RenderRun(Canvas* canvas,
                            const std::wstring& text,
                            const RECT& rect,
                            int horizontal,
                            int vertical) {
  if (!initialized_ || !canvas || !current_)
    return false;
  SIZE size;
  int ascender;
  MeasureText(text, &size, &ascender);
  const Bitmap& device = canvas->device();
  if (device.empty())
    return false;
  // Glyphs bypass the canvas and blend with the device's pixels, so the canvas is flushed first
  // and marked dirty at the end.
  canvas->Flush();
  double tx, ty;
  canvas->GetTranslation(&tx, &ty);
  RECT clip;
  // Having nothing visible to draw is a success, here and for an empty limit below.
  if (!canvas->GetClipBounds(&clip))
    return true;
  clip = OffsetRectBy(clip, static_cast<LONG>(tx), static_cast<LONG>(ty));
  RECT area = OffsetRectBy(rect, static_cast<LONG>(tx), static_cast<LONG>(ty));
  // The right and bottom are cut to the device before aligning, so text centres in what is left: a
  // 40-wide run in a 200-wide rectangle on a 100-wide device starts at 30, not 80.
  if (area.right > device.width())
    area.right = device.width();
  if (area.bottom > device.height())
    area.bottom = device.height();
  RECT limit = IntersectRects(IntersectRects(clip, area),
                              MakeRect(0, 0, device.width(), device.height()));
  if (IsRectEmpty(limit))
    return true;
  const int available_width = area.right - area.left;
  const int available_height = area.bottom - area.top;
  int x = 0;
  int y = 0;
  // A run wider than the area keeps offset 0 whatever its alignment, so its start stays visible
  // and the end is clipped.
  if (size.cx < available_width) {
    if (horizontal == 1)
      x = (available_width - size.cx) / 2;
    else if (horizontal == 2)
      x = available_width - size.cx;
  }
  if (size.cy < available_height) {
    if (vertical == 1)
      y = (available_height - size.cy) / 2;
    else if (vertical == 2)
      y = available_height - size.cy;
  }
  int pen = x;
  for (wchar_t c : text) {
    if (c == L'\t') {
      pen += 2 * current_->space_width;
      continue;
    }
    if (c == L'\n' || c == L'\r' || c == L' ') {
      pen += current_->space_width;
      continue;
    }
    FaceEntry* from = nullptr;
    std::shared_ptr<GlyphRecord> glyph = FindGlyph(c, &from);
    if (!glyph)
      continue;
    if (glyph->pixel_mode == FT_PIXEL_MODE_LCD) {
      // The shared baseline lies at y plus the run's largest ascender, which lines up glyphs from
      // different faces. With ascender 11 and bitmap_top 8 a glyph starts 3 rows below the top of
      // the run.
      BlitLcdGlyph(*glyph, color_, device.pixels(), device.row_bytes(),
                   area.left + pen + glyph->bitmap_left,
                   area.top + y + ascender - glyph->bitmap_top, limit);
    }
    // The pen moves to the advance or the ink's right edge, whichever is further. MeasureText adds
    // the same amount, so alignment and underline match what is drawn.
    int right = pen + glyph->box.left + glyph->box.right;
    pen += glyph->advance;
    if (right > pen)
      pen = right;
  }
  if (underline_) {
    // The underline is one row just above the baseline and replaces the pixels without blending.
    int row = area.top + y + ascender - 1;
    if (row >= limit.top && row < limit.bottom) {
      uint32_t* line = device.Row(row);
      for (int column = area.left + x; column < area.left + x + size.cx;
           ++column) {
        if (column >= limit.left && column < limit.right)
          line[column] = color_;
      }
    }
  }
  canvas->MarkDirty();
  return true;
}

// static
void FontManager::BlitLcdGlyph(const GlyphRecord& glyph,
                               uint32_t color,
                               uint32_t* pixels,
                               int row_bytes,
                               int x,
                               int y,
                               const RECT& clip) {
  const int alpha = color >> 24;
  const int red = (color >> 16) & 0xFF;
  const int green = (color >> 8) & 0xFF;
  const int blue = color & 0xFF;
  // Each pixel has three coverage bytes, one for each colour channel.
  const int columns = glyph.width / 3;
  for (int row = 0; row < glyph.rows; ++row) {
    int py = y + row;
    if (py < clip.top || py >= clip.bottom)
      continue;
    const uint8_t* coverage = glyph.coverage.data() + row * glyph.pitch;
    uint32_t* line = reinterpret_cast<uint32_t*>(
        reinterpret_cast<uint8_t*>(pixels) + py * row_bytes);
    for (int column = 0; column < columns; ++column) {
      int px = x + column;
      if (px < clip.left || px >= clip.right)
        continue;
      int r = coverage[3 * column];
      int g = coverage[3 * column + 1];
      int b = coverage[3 * column + 2];
      // A translucent colour weakens the coverage: alpha 128 turns a coverage of 200 into 100.
      if (alpha < 255) {
        r = static_cast<int>(alpha / 255.0 * r);
        g = static_cast<int>(alpha / 255.0 * g);
        b = static_cast<int>(alpha / 255.0 * b);
      }
      int sum = r + g + b;
      if (sum == 0)
        continue;
      // 765 is 3 * 255, full coverage by an opaque colour, so there is nothing to blend.
      if (sum == 765) {
        line[px] = color;
        continue;
      }
      uint32_t old = line[px];
      int a = old >> 24;
      // Combines the average coverage with the old alpha so that opacity only builds up: a sum of
      // 300 over alpha 100 gives 160.
      int n =
          static_cast<int>((1 - (1 - sum / 3.0 / 255) * (1 - a / 255.0)) * 255);
      int out_red = Mix((old >> 16) & 0xFF, red, r);
      int out_green = Mix((old >> 8) & 0xFF, green, g);
      int out_blue = Mix(old & 0xFF, blue, b);
      // A premultiplied channel may not exceed its alpha, but one channel's coverage can exceed
      // the average. White at coverages 200, 101 and 0 on a clear pixel gives alpha 100, so red is
      // cut from 200 to 100.
      if (out_red > n)
        out_red = n;
      if (out_green > n)
        out_green = n;
      if (out_blue > n)
        out_blue = n;
      line[px] = static_cast<uint32_t>(n) << 24 | out_red << 16 |
                 out_green << 8 | out_blue;
    }
  }
}

}  // namespace velk_ui
