// Fonts and text: CreateFontIndirectW, EnumFontFamiliesExW, measuring and
// drawing (TextOutW, ExtTextOutW, DrawTextW).

#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <set>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/complex_text.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_catalog.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/shaped_line.h"
#include "platform/gdi/text_faces.h"
#include "platform/gdi/text_layout.h"
#include "platform/gdi/text_painter.h"
#include "platform/kernel.h"

using platform::gdi::DcOrError;
using platform::gdi::DeviceContext;
using platform::gdi::Font;
using platform::gdi::GdiLock;
using platform::gdi::NeedsShaping;
using platform::gdi::PixelOfColor;
using platform::gdi::TextFaces;

namespace {

// Turns logical fonts into GDI handles, lists installed families, and measures or draws text in a
// device context. A measuring or drawing call holds GdiLock(), finds the context through DcOrError
// and works with the TextFaces of its selected font. Drawing fills the opaque background first and
// then hands the glyphs to PaintText; DrawTextW has LayOutText split the text into lines before
// that. The lock is a plain std::mutex, which a thread can't take twice, so the entry points that
// merely forward to another one must not hold it.
typedef std::lock_guard<std::mutex> GdiHold;

// The first call for a font matches and opens its faces, and fonts with equal LOGFONTW fields can
// share one TextFaces with its glyph cache. Call it and use the result under GdiLock() only.
TextFaces& FacesOf(DeviceContext* dc) {
  return dc->font()->faces();
}

// Any negative count, not just -1, means the text is zero-terminated.
size_t LengthOf(LPCWSTR text, int count) {
  return count < 0 ? wcslen(text) : static_cast<size_t>(count);
}

// GDI's opaque background: the text's cell, in the background colour.
void PaintBackground(DeviceContext* dc, const RECT& cell, const RECT& clip) {
  // The overlap of cell and clip: a cell from 10 to 50 under a clip from 0 to 30 fills 10 to 30.
  // No overlap leaves left >= right or top >= bottom, and nothing is filled.
  RECT box = {std::max(cell.left, clip.left), std::max(cell.top, clip.top),
              std::min(cell.right, clip.right),
              std::min(cell.bottom, clip.bottom)};
  if (box.left < box.right && box.top < box.bottom)
    platform::gdi::FillBox(dc->surface().get(), box,
                           PixelOfColor(dc->bk_color_));
}

RECT Everywhere() {
  // The limits are halved so that right - left still fits an int: 1073741823 + 1073741824 is
  // exactly INT32_MAX.
  return RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
}

// Cuts a long name to capacity - 1 characters and always terminates it. The capacity must be at
// least 1, since capacity - 1 would wrap around for 0.
void CopyName(const std::wstring& name, WCHAR* out, size_t capacity) {
  size_t n = std::min(name.size(), capacity - 1);
  wmemcpy(out, name.data(), n);
  out[n] = 0;
}

}  // namespace

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiHold hold(GdiLock());
  return static_cast<HFONT>(
      platform::gdi::InsertObject(std::make_shared<Font>(*lplf)));
}

int WINAPI EnumFontFamiliesExW(HDC hdc,
                               LPLOGFONTW lpLogfont,
                               FONTENUMPROCW lpProc,
                               LPARAM lParam,
                               DWORD dwFlags) {
  if (!lpLogfont || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<platform::gdi::FamilyEntry> families;
  {
    // The inner scope drops the lock before the loop. A callback that called GetTextMetricsW, say,
    // would otherwise wait forever on a mutex its own thread holds.
    GdiHold hold(GdiLock());
    families = platform::gdi::ListFamilies();
  }
  // The length is bounded because a name that fills the whole array has no terminator.
  std::wstring wanted(lpLogfont->lfFaceName,
                      wcsnlen(lpLogfont->lfFaceName, LF_FACESIZE));
  BYTE charset = lpLogfont->lfCharSet;
  // Holds styles when a family was asked for, so its regular and bold are both reported, once
  // each; without a name it holds families.
  std::set<std::wstring> seen;
  int result = 0;
  // The procedure runs without the lock: it may call GDI.
  for (const platform::gdi::FamilyEntry& entry : families) {
    // GB2312_CHARSET is the one charset that filters the list; other values let every entry
    // through.
    if (charset == GB2312_CHARSET && !entry.chinese)
      continue;
    if (!wanted.empty()) {
      if (wcscasecmp(entry.family.c_str(), wanted.c_str()) != 0)
        continue;
      if (!seen.insert(entry.style).second)
        continue;
    } else if (!seen.insert(entry.family).second) {
      continue;  // one call per family
    }
    ENUMLOGFONTEXW font = {};
    CopyName(entry.family, font.elfLogFont.lfFaceName, LF_FACESIZE);
    font.elfLogFont.lfWeight = entry.weight;
    font.elfLogFont.lfItalic = entry.italic;
    font.elfLogFont.lfCharSet =
        charset == DEFAULT_CHARSET ? ANSI_CHARSET : charset;
    font.elfLogFont.lfHeight = 16;
    CopyName(entry.full_name, font.elfFullName, LF_FULLFACESIZE);
    CopyName(entry.style, font.elfStyle, LF_FACESIZE);
    CopyName(charset == GB2312_CHARSET ? L"CHINESE_GB2312" : L"Western",
             font.elfScript, LF_FACESIZE);
    NEWTEXTMETRICEXW metric = {};
    metric.ntmTm.tmHeight = 16;
    metric.ntmTm.tmWeight = entry.weight;
    metric.ntmTm.tmItalic = entry.italic;
    metric.ntmTm.tmCharSet = font.elfLogFont.lfCharSet;
    metric.ntmTm.ntmSizeEM = 2048;
    // elfLogFont is the first member of ENUMLOGFONTEXW, so the callback can cast its pointer back
    // to reach the full name, style and script.
    result =
        lpProc(&font.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&metric),
               TRUETYPE_FONTTYPE, lParam);
    // A zero from the callback ends the listing and becomes the return value. Zero is also
    // returned when no entry matched.
    if (result == 0)
      break;
  }
  return result;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc || !lptm)
    return FALSE;
  TextFaces& faces = FacesOf(dc.get());
  *lptm = TEXTMETRICW();
  lptm->tmHeight = faces.height();
  lptm->tmAscent = faces.ascent();
  lptm->tmDescent = faces.descent();
  // The part of the cell beyond the em: height 15 with em 12 gives 3. A cell smaller than the em
  // gives 0, not a negative leading.
  lptm->tmInternalLeading = std::max(0, faces.height() - faces.em());
  lptm->tmAveCharWidth = faces.average_width();
  // Takes the wider of a Latin and a Chinese sample character instead of scanning the font.
  // Advance renders and caches both glyphs.
  lptm->tmMaxCharWidth = std::max(faces.Advance(L'W'), faces.Advance(0x4E2D));
  lptm->tmWeight = faces.weight();
  lptm->tmDigitizedAspectX = 96;
  lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  lptm->tmItalic = faces.italic();
  lptm->tmUnderlined = faces.underline();
  lptm->tmStruckOut = faces.strike_out();
  // The charset comes from the logical font, as TextFaces doesn't keep it.
  lptm->tmCharSet = dc->font()->logfont().lfCharSet;
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return 0;
  // The name the font was asked for, as the platform reports substituted
  // faces; the installed family for a font without a name.
  std::wstring name = dc->font()->logfont().lfFaceName;
  if (name.empty())
    name = FacesOf(dc.get()).family();
  // Without a buffer the result counts the terminator, with one it doesn't: "Arial" gives 6 here,
  // but 5 once copied. With c = 3 the buffer gets "Ar" and the result is 2.
  if (!lpName)
    return static_cast<int>(name.size()) + 1;
  if (c <= 0)
    return 0;
  CopyName(name, lpName, static_cast<size_t>(c));
  return static_cast<int>(wcslen(lpName));
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc,
                                  LPCWSTR lpString,
                                  int c,
                                  LPSIZE psizl) {
  // The zero limit has no effect, because it only matters for lpnFit, which is null here.
  return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc,
                                  LPCWSTR lpszString,
                                  int cchString,
                                  int nMaxExtent,
                                  LPINT lpnFit,
                                  LPINT lpnDx,
                                  LPSIZE lpSize) {
  if (!lpSize || cchString < 0 || (!lpszString && cchString > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  TextFaces& faces = FacesOf(dc.get());
  // Shaped text's characters take their share of their cluster's width.
  std::vector<int> shaped;
  // The shaped widths are filled in one pass for the whole string, since a character's share
  // depends on its neighbours. The vector stays empty for plain text, which is how the loop below
  // picks its source.
  if (NeedsShaping(lpszString, static_cast<size_t>(cchString))) {
    shaped.resize(cchString);
    platform::gdi::ShapedLine(&faces, lpszString, cchString)
        .Advances(shaped.data());
  }
  int extent = 0;
  int fit = 0;
  for (int i = 0; i < cchString; ++i) {
    extent += shaped.empty() ? faces.Advance(lpszString[i]) : shaped[i];
    // These are running totals, unlike the per-character widths ExtTextOutW takes: advances 7, 5,
    // 6 are stored as 7, 12, 18.
    if (lpnDx)
      lpnDx[i] = extent;
    // With a limit of 12 and totals 7, 12, 18, fit ends at 2. Requiring fit == i keeps the count
    // an unbroken start of the string, even if a later total came back under the limit.
    if (extent <= nMaxExtent && fit == i)
      fit = i + 1;
  }
  if (lpnFit)
    *lpnFit = fit;
  // The size covers the whole string, however few characters fit.
  lpSize->cx = extent;
  lpSize->cy = faces.height();
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC hdc,
                        int x,
                        int y,
                        UINT options,
                        const RECT* lprect,
                        LPCWSTR lpString,
                        UINT c,
                        const INT* lpDx) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // A null string is accepted with a count of 0, so a call can just fill lprect through
  // ETO_OPAQUE.
  if (c > 0 && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextFaces& faces = FacesOf(dc.get());
  POINT origin = dc->ToDevice(x, y);
  RECT clip = Everywhere();
  RECT box = {};
  if (lprect) {
    box = dc->ToDevice(*lprect);
    // This fill depends on the flag alone, not on the background mode, and covers the rectangle
    // even where there is no text.
    if (options & ETO_OPAQUE)
      PaintBackground(dc.get(), box, Everywhere());
    if (options & ETO_CLIPPED)
      clip = box;
  }
  int width = 0;
  if (lpDx) {
    // Caller-given spacing replaces the measured width, so the background below spans the text as
    // it will be spaced.
    for (UINT i = 0; i < c; ++i)
      width += lpDx[i];
  } else if (c > 0) {
    width = platform::gdi::MeasureText(&faces, lpString, c);
  }
  // Has to come before PaintText, or the fill would cover the glyphs.
  if (dc->bk_mode_ == OPAQUE && c > 0)
    PaintBackground(
        dc.get(),
        RECT{origin.x, origin.y, origin.x + width, origin.y + faces.height()},
        clip);
  platform::gdi::PaintText(dc->surface().get(), &faces, lpString, c, origin.x,
                           origin.y, dc->text_color_, clip, lpDx);
  return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Checked before the cast, which would turn -1 into 4294967295 characters.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c),
                     nullptr);
}

int WINAPI
DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lpchText || !lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return 0;
  TextFaces& faces = FacesOf(dc.get());
  size_t length = LengthOf(lpchText, cchText);
  std::wstring text(lpchText, length);
  int box_width = lprc->right - lprc->left;
  // Lines are measured with the same function and faces that ExtTextOutW uses for its background.
  // The lambda's reference to faces is good only while the lock is held.
  std::vector<platform::gdi::TextLine> lines = platform::gdi::LayOutText(
      text, format, box_width, [&faces](const wchar_t* run, size_t n) {
        return platform::gdi::MeasureText(&faces, run, n);
      });
  int line_height = faces.height();
  int total = static_cast<int>(lines.size()) * line_height;
  // Layout returns one empty line even for empty text, so total is already one line high here;
  // this exit makes the result 0.
  if (length == 0) {
    if (format & DT_CALCRECT) {
      lprc->right = lprc->left;
      lprc->bottom = lprc->top;
    }
    return 0;
  }
  // Nothing is drawn. Wrapping still used the incoming width, but layout adds no ellipsis in this
  // mode, so widths are those of the uncut lines. Widths 80 and 55 at line height 15, from left 10
  // and top 20, give right 90, bottom 50 and a result of 30.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const platform::gdi::TextLine& line : lines)
      widest = std::max(widest, line.width);
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total;
    return total;
  }
  // Vertical placement applies to single lines only, as documented.
  int offset = 0;
  if (format & DT_SINGLELINE) {
    // In a box 40 high, a line of 16 starts at 12 when centred and at 24 at the bottom. A line
    // taller than the box gets a negative offset and starts above it.
    if (format & DT_VCENTER)
      offset = (lprc->bottom - lprc->top - line_height) / 2;
    else if (format & DT_BOTTOM)
      offset = lprc->bottom - lprc->top - line_height;
  }
  RECT device = dc->ToDevice(*lprc);
  RECT clip = (format & DT_NOCLIP) ? Everywhere() : device;
  int top = device.top + offset;
  for (const platform::gdi::TextLine& line : lines) {
    int x = device.left;
    // A line of 60 in a box of 100 starts 20 in. One wider than the box sticks out on both sides
    // and is cut by clip unless DT_NOCLIP is set.
    if (format & DT_CENTER)
      x = device.left + (box_width - line.width) / 2;
    else if (format & DT_RIGHT)
      x = device.right - line.width;
    if (dc->bk_mode_ == OPAQUE)
      PaintBackground(dc.get(), RECT{x, top, x + line.width, top + line_height},
                      clip);
    platform::gdi::PaintText(dc->surface().get(), &faces, line.text.data(),
                             line.text.size(), x, top, dc->text_color_, clip,
                             nullptr);
    top += line_height;
  }
  if ((format & DT_MODIFYSTRING) && lines.size() == 1 &&
      (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) &&
      lines[0].text != text) {
    // The caller's buffer holds the text and room for the ellipsis.
    WCHAR* out = const_cast<WCHAR*>(lpchText);
    // DT_MODIFYSTRING callers must leave room for four more characters, so 10 characters of input
    // allow 14 to be written, terminator included. The terminator is added only for text that came
    // zero-terminated.
    size_t n = std::min(lines[0].text.size(), length + 4);
    wmemcpy(out, lines[0].text.data(), n);
    if (n < length + 4 && cchText < 0)
      out[n] = 0;
  }
  // For a placed single line the result runs from the top of the rectangle to the bottom of the
  // text: offset 12 and height 16 return 28.
  if (format & DT_SINGLELINE && (format & (DT_VCENTER | DT_BOTTOM)))
    return offset + line_height;
  return total;
}
