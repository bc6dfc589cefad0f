// Draws a sheet of the layer's GDI output and writes it as a PNG:
// blits and stretching, alpha blending, regions from paths, the face names
// the skin asks for at several sizes and styles, Chinese and mixed text,
// DrawTextW's wrapping and ellipses, scripts that join and run right to
// left.
//
// Usage: gdi_preview <out.png>

#include <cairo.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "platform/gdi.h"

namespace {

constexpr int kWidth = 1000;
// The sections stand at fixed heights: fonts from 150, layout boxes from 660, scripts from 820,
// with their last line at 820 + 28 + 40 + 36 + 32 = 956. A section that grows must not run into
// the next one or off the sheet.
constexpr int kHeight = 1010;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Label(HDC dc,
           int x,
           int y,
           const wchar_t* face,
           int size,
           const wchar_t* text,
           LONG weight = FW_NORMAL,
           BYTE italic = 0,
           COLORREF color = RGB(20, 20, 20)) {
  LOGFONTW lf = {};
  // A negative height asks for the size of the characters themselves; a positive one would count
  // the cell with its internal leading.
  lf.lfHeight = -size;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfCharSet = GB2312_CHARSET;
  // The structure starts zeroed and the last element is not written, so even a name cut short
  // stays terminated.
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x, y, text, static_cast<int>(wcslen(text)));
  // The font has to leave the DC before it is deleted; GDI does not free an object that is still
  // selected.
  SelectObject(dc, old);
  DeleteObject(font);
}

// A 64x64 premultiplied disc fading out to its edge.
HBITMAP MakeDisc(HDC* dc_out) {
  BITMAPINFO info = {};
  // The negative height makes row 0 the top one, so pixels[y * 64 + x] counts down from the top.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      int dx = x - 32, dy = y - 32;
      int distance = dx * dx + dy * dy;
      // The distance is squared, so the edge lies at 32 * 32 = 1024. At dx 16, dy 0 it is 256, and
      // alpha is 255 - 63 = 192; red is then stored as 192 * 230 / 255 = 173, since AC_SRC_ALPHA
      // expects colours already multiplied by alpha.
      uint32_t a = distance >= 1024 ? 0 : 255 - distance * 255 / 1024;
      pixels[y * 64 + x] = (a << 24) | ((a * 230 / 255) << 16) |
                           ((a * 120 / 255) << 8) | (a * 20 / 255);
    }
  }
  *dc_out = CreateCompatibleDC(nullptr);
  SelectObject(*dc_out, bitmap);
  return bitmap;
}

void DrawBlits(HDC dc) {
  Label(dc, 20, 10, L"Segoe UI", 16, L"Blits, stretching, alpha", FW_BOLD);
  // A 4x4 checker, copied, doubled, mirrored.
  Fill(dc, 20, 40, 60, 80, RGB(40, 90, 200));
  Fill(dc, 20, 40, 40, 60, RGB(240, 200, 40));
  Fill(dc, 40, 60, 60, 80, RGB(240, 200, 40));
  // The sheet is source and destination at once; the rectangles lie apart, so the checker at (20,
  // 40) stays intact for the next two copies.
  BitBlt(dc, 80, 40, 40, 40, dc, 20, 40, SRCCOPY);
  StretchBlt(dc, 140, 40, 80, 80, dc, 20, 40, 40, 40, SRCCOPY);
  // A negative width mirrors: the copy runs left from 320 and covers 240 to 320.
  StretchBlt(dc, 320, 40, -80, 40, dc, 20, 40, 40, 40, SRCCOPY);
  HDC disc_dc;
  HBITMAP disc = MakeDisc(&disc_dc);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (int i = 0; i < 4; ++i) {
    // The constant alpha falls 255, 195, 135, 75 and multiplies the disc's own alpha.
    blend.SourceConstantAlpha = static_cast<BYTE>(255 - i * 60);
    AlphaBlend(dc, 340 + i * 50, 40, 64, 64, disc_dc, 0, 0, 64, 64, blend);
  }
  // The blend still holds the loop's last alpha, 75, so this stretched disc is as faint as the
  // fourth.
  AlphaBlend(dc, 560, 30, 128, 96, disc_dc, 0, 0, 64, 64, blend);
  // The DC goes first because the disc's bitmap is still selected into it.
  DeleteDC(disc_dc);
  DeleteObject(disc);
}

void DrawRegions(HDC dc) {
  Label(dc, 720, 10, L"Segoe UI", 16, L"Regions", FW_BOLD);
  HRGN a = CreateRectRgn(720, 40, 800, 100);
  HRGN b = CreateRectRgn(760, 70, 840, 130);
  // CombineRgn needs an existing region to write into. The XOR leaves out the overlap, 760 to 800
  // across and 70 to 100 down.
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(both, a, b, RGN_XOR);
  HBRUSH teal = CreateSolidBrush(RGB(0, 150, 140));
  FillRgn(dc, both, teal);
  // A path of curves, filled by both rules.
  for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
    // The mode must be set before PathToRegion, which uses it to decide what lies inside.
    // ALTERNATE is 1 and WINDING 2, so the two shapes stand at x 860 and 920.
    SetPolyFillMode(dc, mode);
    BeginPath(dc);
    int x = 860 + (mode - 1) * 60;
    const POINT petals[] = {{x, 40}, {x + 60, 40}, {x + 60, 120}, {x, 120},
                            {x, 40}, {x + 40, 80}, {x + 10, 80}};
    // Seven points make two joined curves: a start, then two control points and an end for each.
    PolyBezier(dc, petals, 7);
    const POINT square[] = {
        {x + 10, 60}, {x + 40, 60}, {x + 40, 100}, {x + 10, 100}};
    Polygon(dc, square, 4);
    EndPath(dc);
    HRGN path = PathToRegion(dc);
    FillRgn(dc, path, teal);
    DeleteObject(path);
  }
  DeleteObject(teal);
  for (HRGN r : {a, b, both})
    DeleteObject(r);
}

void DrawFonts(HDC dc) {
  const wchar_t* faces[] = {L"微软雅黑", L"宋体", L"Segoe UI", L"Tahoma"};
  const int sizes[] = {12, 14, 18, 24};
  // Room for each size's label, so the largest fits on the sheet.
  const int widths[] = {190, 220, 270, 0};
  int y = 150;
  Label(dc, 20, y, L"Segoe UI", 16, L"Face names, sizes and styles", FW_BOLD);
  y += 30;
  for (const wchar_t* face : faces) {
    int x = 20;
    for (size_t i = 0; i < 4; ++i) {
      std::wstring text = std::wstring(face) + L" " +
                          std::to_wstring(sizes[i]) + L" 歌词 Lyrics";
      Label(dc, x, y, face, sizes[i], text.c_str());
      x += widths[i];
    }
    y += 34;
    Label(dc, 20, y, face, 16, L"Bold 粗体", FW_BOLD);
    Label(dc, 200, y, face, 16, L"Italic 斜体", FW_NORMAL, 1);
    Label(dc, 380, y, face, 16, L"Bold italic 粗斜体", FW_BOLD, 1);
    y += 34;
  }
  Label(dc, 20, y, L"微软雅黑", 22,
        L"中文与 English 混排：我的音乐 · 正在播放 — 周杰伦《晴天》", FW_NORMAL,
        0, RGB(180, 30, 60));
}

void DrawLayout(HDC dc) {
  int y = 660;
  Label(dc, 20, y, L"Segoe UI", 16, L"DrawTextW: wrapping, ellipses, centring",
        FW_BOLD);
  LOGFONTW lf = {};
  lf.lfHeight = -14;
  wcscpy(lf.lfFaceName, L"微软雅黑");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
  struct {
    RECT box;
    UINT format;
    const wchar_t* text;
  } boxes[] = {
      {{20, 690, 240, 800},
       DT_WORDBREAK | DT_NOPREFIX,
       L"Word wrapping keeps words whole 中文在任意两个字之间换行。"},
      {{260, 690, 440, 710},
       DT_SINGLELINE | DT_END_ELLIPSIS,
       L"An end ellipsis cuts a long title to fit"},
      {{260, 720, 440, 740},
       DT_SINGLELINE | DT_PATH_ELLIPSIS,
       L"/home/listener/Music/Albums/2019/track01.mp3"},
      {{460, 690, 700, 740},
       DT_SINGLELINE | DT_CENTER | DT_VCENTER,
       L"居中 Centred"},
      {{720, 690, 960, 740},
       DT_SINGLELINE | DT_RIGHT | DT_BOTTOM,
       L"Right, bottom 右下"},
  };
  for (const auto& b : boxes) {
    HBRUSH frame = CreateSolidBrush(RGB(200, 200, 200));
    FrameRect(dc, &b.box, frame);
    DeleteObject(frame);
    // DrawTextW takes a rectangle it may change, so it gets a copy of the constant box.
    RECT r = b.box;
    DrawTextW(dc, b.text, -1, &r, b.format);
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

void DrawScripts(HDC dc) {
  int y = 820;
  Label(dc, 20, y, L"Segoe UI", 16, L"Joined letters, right to left in a line",
        FW_BOLD);
  y += 28;
  Label(dc, 20, y, L"Tahoma", 22, L"مرحبا بالعالم — سلام");
  Label(dc, 360, y, L"Tahoma", 22, L"שָׁלוֹם עולם (2024)");
  // Ready-made accented letters stand beside letters with a separate combining mark; the last
  // pair, lam and alef, should join into one shape.
  Label(dc, 640, y, L"Tahoma", 22, L"é ñ a\u0308 o\u0301 \u0644\u0627");
  y += 40;
  Label(dc, 20, y, L"微软雅黑", 18,
        L"Song 1: أغنية الحب (Live) · שיר ישן · 晴天 周杰伦 · Ελλάδα Русский");
  y += 36;
  LOGFONTW lf = {};
  lf.lfHeight = -16;
  wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box = {20, y, 330, y + 22};
  HBRUSH frame = CreateSolidBrush(RGB(200, 200, 200));
  // The frame shows the limits the text must keep to: where the ellipsis has to cut, and below,
  // the edge the right-aligned line must meet.
  FrameRect(dc, &box, frame);
  DrawTextW(dc, L"قائمة التشغيل المفضلة لدي في الصيف الماضي", -1, &box,
            DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  RECT right = {360, y, 680, y + 22};
  FrameRect(dc, &right, frame);
  DrawTextW(dc, L"אלבום: Abbey Road 1969", -1, &right,
            DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
  DeleteObject(frame);
  SelectObject(dc, old);
  DeleteObject(font);
  y += 32;
  // U+FE0F asks for the emoji form of the heart before it; U+266B comes without one, and U+1F319
  // follows Chinese text in the same line.
  Label(dc, 20, y, L"微软雅黑", 18,
        L"Emoji: \U0001F3B5 \U0001F600 \u2764\uFE0F \U0001F44D \u266B "
        L"夜曲 \U0001F319");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gdi_preview <out.png>\n");
    return 2;
  }
  BITMAPINFO info = {};
  // Top-down rows of 32-bit pixels, 4000 bytes each, are the layout the cairo surface below is
  // told to expect.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP sheet =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sheet);
  Fill(dc, 0, 0, kWidth, kHeight, RGB(250, 250, 246));
  DrawBlits(dc);
  DrawRegions(dc);
  DrawFonts(dc);
  DrawLayout(dc);
  DrawScripts(dc);
  // GDI leaves alpha 0: the sheet is written as opaque RGB.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24, kWidth, kHeight,
      kWidth * 4);
  // The surface borrows the sheet's pixels without copying them, so it is written and destroyed
  // before the bitmap is deleted.
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(sheet);
  if (status != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "gdi_preview: %s\n", cairo_status_to_string(status));
    return 1;
  }
  printf("gdi_preview: wrote %s\n", argv[1]);
  return 0;
}
