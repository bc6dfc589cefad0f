// Text of the skinned interface, drawn into a canvas. Two text paths, one
// process-wide flag: the layer's GDI text (the flag clear, as on every
// system the skin manager finds to be version 6 or later) or the FreeType
// font manager (the flag set). Sizes are pixel heights; a negative size -p
// means p points. Colours are 0xAARRGGBB. UI thread only.

#ifndef UI_FRAMEWORK_CORE_DRAWING_TEXT_DRAWING_H_
#define UI_FRAMEWORK_CORE_DRAWING_TEXT_DRAWING_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace velk_ui {

class Canvas;
class Typeface;

struct RectF {
  float left, top, right, bottom;
};

enum TextStyle { kTextBold = 1, kTextItalic = 2 };

// The text path flag: true (FreeType) until the skin manager clears it.
bool UseFreeTypeText();
void SetUseFreeTypeText(bool use);

// The face drawn when the caller names none. The skin manager lends its own
// face (read in place, so a label drawn costs no copy of it) while it is the
// process's manager; without one, Song Ti.
const std::wstring& DefaultTextFace();
void SetDefaultTextFace(const std::wstring* face);

// |rect| rounded, in the default face at 12 pixels.
void DrawText(Canvas* canvas,
              const RectF& rect,
              const std::wstring& text,
              UINT flags,
              uint32_t color);
// In |face| (the default face when empty) at |size| pixels, |style| of
// TextStyle bits; with |out| only measures.
void DrawTextEx(const RECT& rect,
                const std::wstring& text,
                const std::wstring& face,
                Canvas* canvas,
                UINT flags,
                uint32_t color,
                RECT* out,
                int size,
                int style);
// One line (or DrawTextW's own layout) in |font|, aligned in |rect| by
// DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM; with |out| nothing is drawn
// and |out| receives the aligned box of the text.
void RenderGdiText(RECT* out,
                   const LOGFONTW& font,
                   Canvas* canvas,
                   const RECT& rect,
                   const std::wstring& text,
                   UINT flags,
                   uint32_t color);
// Text already broken into lines: line k ends at |line_ends|[k]. Lines are
// one "A" high plus |spacing|; text taller than |rect| shows its middle
// (DT_VCENTER) or its end (DT_BOTTOM).
void RenderGdiTextEx(const RECT& rect,
                     const LOGFONTW& font,
                     Canvas* canvas,
                     const std::wstring& text,
                     const std::vector<int>& line_ends,
                     int spacing,
                     UINT flags,
                     uint32_t color);

// (0, 0) for an empty text.
SIZE MeasureText(const Typeface* typeface, int size, const std::wstring& text);
int MeasureTextByFace(const std::wstring& text,
                      const std::wstring& face,
                      int size);

// An anti-aliased coverage mask of |text|, drawn three times larger and
// reduced; |mask| is empty when a side is below one pixel. |advances|, when
// given, receives each character's advance.
void RenderEffectText(SIZE* size,
                      const Typeface& typeface,
                      std::vector<uint8_t>* mask,
                      const std::wstring& text,
                      float text_size,
                      std::vector<float>* advances);

// Points to a GDI font height (negative); 0 and pixel heights unchanged.
int PointsToLogicalHeight(int points);
// UTF-8, the encoding of typeface names.
std::string WideToNarrow(const std::wstring& text);

// Releases the memory device context the single-line GDI path keeps.
void ReleaseTextResources();

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_TEXT_DRAWING_H_
