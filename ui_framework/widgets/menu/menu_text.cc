/*
 * Measures and draws menu text as a single line in the skin's default face, with ampersands shown
 * as they are. Measuring and drawing have to agree on face and format, or captions and columns no
 * longer fit their text.
 */
#include "ui_framework/widgets/menu/menu_text.h"

#include <wchar.h>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

namespace {

std::wstring DefaultFace() {
  SkinManager* manager = SkinManager::global();
  return manager ? manager->default_face() : std::wstring();
}

}  // namespace

int MenuTextSize() {
  // Without a skin manager, or with a size of zero or less, the size is 12.
  SkinManager* manager = SkinManager::global();
  return manager && manager->default_text_size() > 0
             ? manager->default_text_size()
             : 12;
}

int MeasureMenuText(const std::wstring& text) {
  if (text.empty())
    return 0;
  LOGFONTW font = {};
  // A negative height asks GDI for the character height, not the cell height.
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  // A longer face name is cut; the zeroed font supplies the terminator that wcsncpy then leaves
  // out.
  wcsncpy(font.lfFaceName, DefaultFace().c_str(), LF_FACESIZE - 1);
  const RECT unbounded = {0, 0, 100000, 100000};
  RECT out = {0, 0, 0, 0};
  RenderGdiText(&out, font, nullptr, unbounded, text,
                DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE, 0);
  return out.right - out.left;
}

void DrawMenuText(Canvas* canvas,
                  const RECT& rect,
                  const std::wstring& text,
                  UINT align,
                  uint32_t color) {
  DrawTextEx(rect, text, DefaultFace(), canvas,
             align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color, nullptr,
             12, 0);
}

}  // namespace velk_ui
