// Presenting a full-HD layered frame on an X display: UpdateLayeredWindow
// through the X11 backend (compose, shape from alpha where no compositor
// runs, shared-memory put) against a plain XPutImage loop of the same
// pixels into a window of the same visual. Runs on an Xvfb of its own.
//
// The part case changes one strip of the frame (a time line or a progress
// bar, as most frames of a playing window do): UpdateLayeredWindowIndirect
// told the dirty strip, UpdateLayeredWindow finding it by comparing the
// whole frame, and XPutImage of the strip alone.

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/x11/x11_window_backend.h"
#include "platform/gdi.h"
#include "platform/window_manager.h"
#include "support/xvfb.h"

// X11's headers after the layer's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// These sizes serve three places at once: the Xvfb screen, the windows at 0,0 and the pixel
// buffers. Both sides therefore push the same number of pixels, and the windows exactly cover the
// screen.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 60;
constexpr int kPartFrames = 200;
// The strip the part case changes.
constexpr RECT kPart = {200, 980, 1000, 1020};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Premultiplied pixels with an alpha ramp, none fully transparent.
void Paint(uint32_t* px, int frame) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Integer division takes alpha from 64 at x = 0 to 64 + 1919 * 191 / 1920 = 254 at the right
      // edge, so this pattern is never fully opaque either.
      uint32_t a = 64 + (x * 191) / kWidth;
      // Scaling by a / 255 keeps each colour at or below its alpha, as premultiplied pixels
      // require; a low byte of 255 at alpha 64 gives 64. Adding the frame number moves the
      // pattern, so successive frames differ.
      uint32_t c = ((x + y + frame) & 0xFF) * a / 255;
      px[y * kWidth + x] = (a << 24) | (c << 16) | (c << 8) | c;
    }
  }
}

// Changes the strip kPart of |px| for |frame|.
void PaintPart(uint32_t* px, int frame) {
  // The right and bottom edges are excluded, which makes the strip 800 x 40. Green is (x + frame)
  // modulo 256, so every pixel of the strip differs from the frame before and the comparing case
  // has the whole strip to find.
  for (int y = kPart.top; y < kPart.bottom; ++y) {
    for (int x = kPart.left; x < kPart.right; ++x)
      px[y * kWidth + x] = 0xFF000000u | ((x + frame) & 0xFF) << 8;
  }
}

// How a backend present is told what changed.
enum class Damage { kNone, kCompared, kTold };

// Mean seconds per frame; main multiplies by 1e3 when it prints.
struct BackendTimes {
  double full = 0;           // whole frames
  double part_compared = 0;  // one strip, found by comparison
  double part_told = 0;      // one strip, given as the dirty rectangle
};

BackendTimes BackendFrames(platform::backend::X11WindowBackend* backend) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"PresentFrameBench";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, L"PresentFrameBench", L"bench",
                              WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              nullptr, nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  // A negative height makes the bitmap top-down, so row 0 comes first in memory and Paint's y *
  // kWidth + x addresses the pixel meant. At 32 bits a pixel the rows need no padding.
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  POINT origin = {0, 0};
  SIZE size = {kWidth, kHeight};
  // A constant alpha of 255 leaves the blending to the per-pixel alpha alone.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Frame 0 is presented before the window is shown, and the timed loops count from 1. Creating,
  // first filling and showing the window thus stay outside the clock.
  Paint(static_cast<uint32_t*>(bits), 0);
  UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, mem, &origin, 0, &blend,
                      ULW_ALPHA);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  backend->Sync();
  auto frames = [&](int count, Damage damage) {
    std::chrono::steady_clock::duration spent{};
    for (int frame = 1; frame <= count; ++frame) {
      if (damage == Damage::kNone)
        Paint(static_cast<uint32_t*>(bits), frame);
      else
        PaintPart(static_cast<uint32_t*>(bits), frame);
      // The clock starts after painting, so only the present and its Sync are counted, as in
      // PlainFrames.
      auto start = std::chrono::steady_clock::now();
      if (damage == Damage::kTold) {
        // The dirty rectangle must cover everything PaintPart wrote, so both use kPart; widening
        // one means widening the other.
        UPDATELAYEREDWINDOWINFO update = {
            sizeof(update), nullptr, nullptr, &size,     mem,
            &origin,        0,       &blend,  ULW_ALPHA, &kPart};
        UpdateLayeredWindowIndirect(hwnd, &update);
      } else {
        UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, mem, &origin, 0,
                            &blend, ULW_ALPHA);
      }
      backend->Sync();
      spent += std::chrono::steady_clock::now() - start;
    }
    return Seconds(spent) / count;
  };
  BackendTimes times;
  // The order matters little to the strip cases: the compared run ends on frame 200 and the told
  // run begins again at 1, which still changes every pixel of the strip.
  times.full = frames(kFrames, Damage::kNone);
  times.part_compared = frames(kPartFrames, Damage::kCompared);
  times.part_told = frames(kPartFrames, Damage::kTold);
  // GDI does not delete a bitmap that is selected into a device context, so the old one goes back
  // first. Deleting the section also ends the life of the bits pointer.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  DestroyWindow(hwnd);
  return times;
}

struct PlainTimes {
  double full = 0;
  double part = 0;
};

PlainTimes PlainFrames(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  int screen = DefaultScreen(display);
  ::Window root = RootWindow(display, screen);
  XVisualInfo info;
  XMatchVisualInfo(display, screen, 32, TrueColor, &info);
  XSetWindowAttributes a = {};
  // A window whose depth differs from its parent's needs its own colormap and border pixel; the
  // inherited defaults would make XCreateWindow fail with BadMatch.
  a.colormap = XCreateColormap(display, root, info.visual, AllocNone);
  a.border_pixel = 0;
  ::Window window =
      XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, 32, InputOutput,
                    info.visual, CWColormap | CWBorderPixel, &a);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  // The image only points at the vector's memory, so the vector must outlive it and must not be
  // resized. Each row takes 1920 * 4 = 7680 bytes.
  XImage* image = XCreateImage(display, info.visual, 32, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kWidth,
                               kHeight, 32, kWidth * 4);
  XSync(display, False);
  auto frames = [&](int count, bool part) {
    std::chrono::steady_clock::duration spent{};
    for (int frame = 1; frame <= count; ++frame) {
      const RECT r = part ? kPart : RECT{0, 0, kWidth, kHeight};
      if (part)
        PaintPart(pixels.data(), frame);
      else
        Paint(pixels.data(), frame);
      auto start = std::chrono::steady_clock::now();
      // Source and destination offsets are the same, so the strip lands where it lies in the
      // frame: 800 x 40 pixels at 200,980.
      XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top,
                static_cast<unsigned>(r.right - r.left),
                static_cast<unsigned>(r.bottom - r.top));
      // XPutImage only queues a request; XSync waits until the server has processed it, so the
      // time covers the work and not just the queueing.
      XSync(display, False);
      spent += std::chrono::steady_clock::now() - start;
    }
    return Seconds(spent) / count;
  };
  PlainTimes times;
  times.full = frames(kFrames, false);
  times.part = frames(kPartFrames, true);
  // XDestroyImage would free the data along with the image, but the vector owns it; clearing the
  // pointer prevents a double free.
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XFreeColormap(display, a.colormap);
  XCloseDisplay(display);
  return times;
}

}  // namespace

int main() {
  std::string why;
  std::unique_ptr<test_support::Xvfb> xvfb =
      test_support::Xvfb::Start(kWidth, kHeight, &why);
  if (!xvfb) {
    fprintf(stderr, "present_frame: %s\n", why.c_str());
    return 1;
  }
  std::unique_ptr<platform::backend::X11WindowBackend> backend =
      platform::backend::X11WindowBackend::Open(xvfb->display());
  if (!backend) {
    fprintf(stderr, "present_frame: cannot open %s\n", xvfb->display().c_str());
    return 1;
  }
  platform::backend::SetWindowBackendForTesting(backend.get());
  BackendTimes ours = BackendFrames(backend.get());
  // Read now because the backend is gone by the time the result is printed.
  bool shm = backend->shared_memory();
  // The override is cleared before the backend is destroyed, so that no pointer to a dead object
  // stays installed. The plain loop then runs with the backend already gone.
  platform::backend::SetWindowBackendForTesting(nullptr);
  backend.reset();
  PlainTimes plain = PlainFrames(xvfb->display());
  printf("full-HD layered frame, %d frames (shared memory %s)\n", kFrames,
         shm ? "on" : "off");
  printf("  X11 backend UpdateLayeredWindow: %8.2f ms/frame\n",
         ours.full * 1e3);
  printf("  plain XPutImage loop:            %8.2f ms/frame\n",
         plain.full * 1e3);
  // Above 1 the backend is the slower side; 2.00 means twice the time per frame.
  printf("  ratio backend/plain:             %8.2f\n", ours.full / plain.full);
  printf("one %dx%d strip changed, %d frames\n",
         static_cast<int>(kPart.right - kPart.left),
         static_cast<int>(kPart.bottom - kPart.top), kPartFrames);
  printf("  UpdateLayeredWindowIndirect, dirty strip: %8.3f ms/frame\n",
         ours.part_told * 1e3);
  printf("  UpdateLayeredWindow, compared:            %8.3f ms/frame\n",
         ours.part_compared * 1e3);
  printf("  plain XPutImage of the strip:             %8.3f ms/frame\n",
         plain.part * 1e3);
  printf("  ratio dirty strip/plain %.2f, compared/plain %.2f\n",
         ours.part_told / plain.part, ours.part_compared / plain.part);
  return 0;
}
