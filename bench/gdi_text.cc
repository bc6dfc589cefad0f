// The layer's GDI against Cairo/pixman doing the same work, in one run:
// - short labels drawn per second: DrawTextW (single line, vertically
//   centred, end ellipsis) of skin-like labels, Latin and Chinese, into a
//   32-bit DIB, against cairo_show_text of the same labels with the same
//   family into an ARGB32 surface; and the same for labels in Arabic and
//   Hebrew, which the layer orders and shapes (Cairo's text call draws
//   them unshaped, so that ratio shows what shaping costs);
// - full-HD 32-bit blits per second: AlphaBlend (source-over, per-pixel
//   alpha) of 1920x1080, against pixman_image_composite32 OVER and
//   cairo_paint of the same pixels.
//
// Usage: gdi_text [seconds per measurement]

#include <cairo.h>
#include <pixman.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"

namespace {

typedef std::chrono::steady_clock Clock;

struct LabelSet {
  const char* what;
  const wchar_t* face;  // the face name the skin asks for
  const char* family;   // the installed family the layer maps it to
  const wchar_t* texts[8];
};

const LabelSet kMixedCjk = {
    "labels drawn (DrawTextW, 12 px, mixed CJK)",
    L"微软雅黑",
    "WenQuanYi Micro Hei",
    {L"Now Playing", L"播放列表", L"我的收藏", L"Lyrics", L"周杰伦 - 晴天",
     L"Local Music", L"歌词 Lyrics 12", L"下载管理"}};

const LabelSet kRightToLeft = {
    "labels drawn (DrawTextW, 12 px, Arabic/Hebrew)",
    L"Tahoma",
    "DejaVu Sans",
    {L"قائمة التشغيل", L"אלבום חדש", L"أغنية الحب (Live)", L"Lyrics مرحبا",
     L"שיר 12", L"الموسيقى المحلية", L"הורדות", L"سلام - שלום"}};

// Calls |step| until |seconds| pass; returns calls per second.
double Rate(double seconds, const std::function<void()>& step) {
  // A warm-up pass fills caches the way a running program has them.
  for (int i = 0; i < 8; ++i)
    step();
  Clock::time_point start = Clock::now();
  long calls = 0;
  double elapsed = 0;
  do {
    for (int i = 0; i < 16; ++i)
      step();
    calls += 16;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return calls / elapsed;
}

HBITMAP MakeDib(int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void Report(const char* what, double ours, const char* peer_name, double peer) {
  printf("%-44s %12.0f /s   %-28s %12.0f /s   ratio %.2f\n", what, ours,
         peer_name, peer, peer > 0 ? ours / peer : 0.0);
  fflush(stdout);
}

void Labels(double seconds, const LabelSet& set) {
  const int kBoxWidth = 160, kBoxHeight = 24;
  void* bits = nullptr;
  HBITMAP dib = MakeDib(kBoxWidth, kBoxHeight, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, dib);
  LOGFONTW lf = {};
  lf.lfHeight = -12;
  lf.lfCharSet = GB2312_CHARSET;
  wcscpy(lf.lfFaceName, set.face);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(30, 30, 30));
  size_t label = 0;
  RECT box = {0, 0, kBoxWidth, kBoxHeight};
  double gdi = Rate(seconds, [&] {
    RECT r = box;
    const wchar_t* text = set.texts[label++ % 8];
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  });

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBoxWidth, kBoxHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, set.family, CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 30 / 255.0, 30 / 255.0, 30 / 255.0);
  std::vector<std::string> utf8;
  for (const wchar_t* text : set.texts) {
    char buffer[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer), nullptr,
                        nullptr);
    utf8.push_back(buffer);
  }
  label = 0;
  double cairo = Rate(seconds, [&] {
    const std::string& text = utf8[label++ % 8];
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);  // as DrawTextW measures
    cairo_move_to(cr, 0, 16);
    cairo_show_text(cr, text.c_str());
  });
  Report(set.what, gdi, "cairo_show_text", cairo);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  DeleteDC(dc);
  DeleteObject(dib);
  DeleteObject(font);
}

void Blits(double seconds) {
  const int kW = 1920, kH = 1080;
  void* src_bits = nullptr;
  void* dst_bits = nullptr;
  HBITMAP src = MakeDib(kW, kH, &src_bits);
  HBITMAP dst = MakeDib(kW, kH, &dst_bits);
  auto* pixels = static_cast<uint32_t*>(src_bits);
  for (int i = 0; i < kW * kH; ++i) {
    uint32_t a = (i * 7) & 0xFF;
    pixels[i] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
  }
  memset(dst_bits, 0x80, static_cast<size_t>(kW) * kH * 4);
  HDC src_dc = CreateCompatibleDC(nullptr);
  HDC dst_dc = CreateCompatibleDC(nullptr);
  SelectObject(src_dc, src);
  SelectObject(dst_dc, dst);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  double gdi = Rate(seconds, [&] {
    AlphaBlend(dst_dc, 0, 0, kW, kH, src_dc, 0, 0, kW, kH, blend);
  });

  pixman_image_t* psrc = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kW, kH, static_cast<uint32_t*>(src_bits), kW * 4);
  pixman_image_t* pdst = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kW, kH, static_cast<uint32_t*>(dst_bits), kW * 4);
  double pixman = Rate(seconds, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, psrc, nullptr, pdst, 0, 0, 0, 0, 0,
                             0, kW, kH);
  });
  cairo_surface_t* csrc =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(src_bits),
                                          CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  cairo_surface_t* cdst =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(dst_bits),
                                          CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  cairo_t* cr = cairo_create(cdst);
  double cairo = Rate(seconds, [&] {
    cairo_set_source_surface(cr, csrc, 0, 0);
    cairo_paint(cr);
    cairo_surface_flush(cdst);
  });
  Report("full-HD AlphaBlend (1920x1080, per-pixel)", gdi,
         "pixman_image_composite32", pixman);
  Report("full-HD AlphaBlend (1920x1080, per-pixel)", gdi, "cairo_paint",
         cairo);
  cairo_destroy(cr);
  cairo_surface_destroy(csrc);
  cairo_surface_destroy(cdst);
  pixman_image_unref(psrc);
  pixman_image_unref(pdst);
  DeleteDC(src_dc);
  DeleteDC(dst_dc);
  DeleteObject(src);
  DeleteObject(dst);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  if (seconds <= 0)
    seconds = 2.0;
  printf("gdi_text: %.1f s per measurement\n", seconds);
  Labels(seconds, kMixedCjk);
  Labels(seconds, kRightToLeft);
  Blits(seconds);
  return 0;
}
