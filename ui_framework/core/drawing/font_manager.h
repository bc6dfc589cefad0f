// Text measured and drawn straight from font files with FreeType: a fixed
// table of faces from the Windows fonts folder, LCD (sub-pixel) glyphs
// cached per face, fallback from face to face for characters the current
// face lacks, ellipses for runs that do not fit, and glyphs blended channel
// by channel into a canvas's pixels. One manager per process; UI thread.

#ifndef UI_FRAMEWORK_CORE_DRAWING_FONT_MANAGER_H_
#define UI_FRAMEWORK_CORE_DRAWING_FONT_MANAGER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace velk_ui {

class Canvas;

class FontManager {
 public:
  struct GlyphRecord {
    DWORD last_use = 0;
    int pixel_mode = 0;
    int bitmap_left = 0;
    int bitmap_top = 0;
    int advance = 0;
    int rows = 0;
    int width = 0;  // bytes per row: three per pixel in LCD mode
    int pitch = 0;
    RECT box = {};  // left, top, width, height in whole pixels
    std::vector<uint8_t> coverage;
  };

  struct FaceEntry {
    FaceEntry();
    ~FaceEntry();
    FT_Face face = nullptr;
    std::wstring path;
    bool italic = false;
    bool bold = false;
    int char_size = 0;
    int resolution = 0;
    int line_height = 0;
    int descender = 0;
    int ascender = 0;
    int max_advance = 0;
    int space_width = 0;
    int ellipsis_reserve = 0;
    DWORD last_use = 0;
    std::map<uint64_t, std::shared_ptr<GlyphRecord>> glyphs;
  };

  // Trimming starts past this many glyphs and drops at most kTrimStep.
  static const size_t kGlyphCacheLimit = 1024;
  static const size_t kTrimStep = 103;

  // Created on first use from any thread; destroyed by the at-exit manager.
  static FontManager* Instance();

  void SelectFont(int size,
                  bool bold,
                  const std::wstring& face,
                  bool italic,
                  bool underline);
  // Width and height of the run, and the largest ascender; false when
  // FreeType did not start or the text is empty.
  bool MeasureText(const std::wstring& text, SIZE* size, int* ascender);
  // Draws |*text| aligned in |rect| (DT_CENTER, DT_RIGHT, DT_VCENTER,
  // DT_BOTTOM), cut with DT_END_ELLIPSIS or DT_PATH_ELLIPSIS; with
  // DT_MODIFYSTRING |*text| becomes what was shown.
  bool DrawText(const RECT& rect,
                Canvas* canvas,
                std::wstring* text,
                UINT flags);

  void set_color(uint32_t color) { color_ = color; }
  uint32_t color() const { return color_; }
  bool initialized() const { return initialized_; }
  int resolution() const { return resolution_; }

  // The entry of a face of the table; null for another name.
  FaceEntry* FindFace(const std::wstring& name);
  FaceEntry* current_face() const { return current_; }
  // The glyph of |code| from the current face, another face or, failing
  // both, the current face's "?"; |from| receives the face it came from.
  std::shared_ptr<GlyphRecord> FindGlyph(wchar_t code, FaceEntry** from);

  static uint64_t GlyphKey(uint32_t code, int size, bool bold, bool italic);
  static void TrimGlyphCache(FaceEntry* entry);
  // Blends an LCD glyph with its top-left at (x, y) of |pixels| (a
  // |width| x |height| bitmap, |row_bytes| apart), only inside |clip|.
  static void BlitLcdGlyph(const GlyphRecord& glyph,
                           uint32_t color,
                           uint32_t* pixels,
                           int row_bytes,
                           int x,
                           int y,
                           const RECT& clip);

 private:
  FontManager();
  ~FontManager();
  static void DestroyAtExit(void* manager);

  void Init();
  bool LoadFace(const std::string& file, FaceEntry* entry);
  bool SetSize(FaceEntry* entry, int resolution, int size);
  std::shared_ptr<GlyphRecord> GetGlyph(FaceEntry* entry, uint32_t code);
  std::shared_ptr<GlyphRecord> RenderGlyph(FaceEntry* entry, uint32_t code);
  int CharWidth(wchar_t c, bool first);
  bool IsTooWide(const std::wstring& text, const RECT& rect);
  bool RenderRun(Canvas* canvas,
                 const std::wstring& text,
                 const RECT& rect,
                 int horizontal,
                 int vertical);

  int size_ = 12;
  int resolution_ = 72;
  bool bold_ = false;
  bool italic_ = false;
  bool underline_ = false;
  FT_Library library_ = nullptr;
  FaceEntry* current_ = nullptr;
  std::map<std::wstring, std::unique_ptr<FaceEntry>> faces_;
  bool initialized_ = false;
  uint32_t color_ = 0xFF000000;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_FONT_MANAGER_H_
