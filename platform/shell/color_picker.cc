/*
 * Shows a modal colour dialog that paints its own swatches, hue and saturation field, lightness
 * strip and buttons in a single popup window. RunColorPicker keeps a Picker on its stack, ties it
 * to the window through GWLP_USERDATA and pumps messages until the state says done. PickerProc
 * hands mouse and key input to Press and Key, which change the Picker and invalidate the window,
 * and Paint then redraws everything from that state. Painting and hit testing share the rectangles
 * of ColorPickerLayout, so a change of layout moves both together. The working colour is held as
 * HSL and turned into a COLORREF when it is drawn, stored or returned.
 */
#include "platform/shell/color_picker.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/window_manager.h"

namespace platform {
namespace shell {

const wchar_t kColorPickerClass[] = L"PlatformColorPicker";

namespace {

using Layout = ColorPickerLayout;

// Hue (0-360), saturation and lightness (0-1).
struct Hsl {
  double h = 0, s = 0, l = 0;
};

COLORREF FromHsl(const Hsl& c) {
  double chroma = (1 - fabs(2 * c.l - 1)) * c.s;
  double h = fmod(c.h, 360.0) / 60.0;
  double x = chroma * (1 - fabs(fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = chroma, g = x;
      break;
    case 1:
      r = x, g = chroma;
      break;
    case 2:
      g = chroma, b = x;
      break;
    case 3:
      g = x, b = chroma;
      break;
    case 4:
      r = x, b = chroma;
      break;
    default:
      r = chroma, b = x;
      break;
  }
  double m = c.l - chroma / 2;
  auto byte = [m](double v) {
    return static_cast<BYTE>(std::clamp(lround((v + m) * 255), 0L, 255L));
  };
  return RGB(byte(r), byte(g), byte(b));
}

// The inverse of FromHsl, up to rounding. Greys have no hue, so they come back with hue and
// saturation 0.
Hsl ToHsl(COLORREF color) {
  double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0,
         b = GetBValue(color) / 255.0;
  double high = std::max({r, g, b}), low = std::min({r, g, b});
  Hsl c;
  c.l = (high + low) / 2;
  double delta = high - low;
  // Leaving here for greys also keeps the divisions below from zero: with a positive delta, the
  // lightness lies strictly between 0 and 1.
  if (delta <= 0)
    return c;
  c.s = delta / (1 - fabs(2 * c.l - 1));
  // Adding 6 before fmod keeps hues just below red positive: red 1, green 0, blue 0.5 gives -0.5 +
  // 6 = 5.5, hence 330 degrees.
  if (high == r)
    c.h = 60 * fmod((g - b) / delta + 6, 6.0);
  else if (high == g)
    c.h = 60 * ((b - r) / delta + 2);
  else
    c.h = 60 * ((r - g) / delta + 4);
  return c;
}

// The right and bottom edges are outside, so rectangles that touch never both claim a point.
bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// Cells are filled row by row. The 2-pixel inset on each side leaves the gap in which Paint draws
// the selection outline.
RECT CellRect(int left, int top, int index) {
  int x = left + (index % Layout::kColumns) * Layout::kCellWidth;
  int y = top + (index / Layout::kColumns) * Layout::kCellHeight;
  return {x + 2, y + 2, x + Layout::kCellWidth - 2,
          y + Layout::kCellHeight - 2};
}

// The swatch (basic 0-47, custom 48-63) under a point, or -1.
int SwatchAt(POINT point) {
  for (int i = 0; i < 64; ++i) {
    RECT cell = i < 48
                    ? CellRect(Layout::kBasicLeft, Layout::kBasicTop, i)
                    : CellRect(Layout::kCustomLeft, Layout::kCustomTop, i - 48);
    // Undoes the inset of CellRect, so a click in the gap still hits the swatch it surrounds.
    InflateRect(&cell, 2, 2);
    if (Inside(cell, point))
      return i;
  }
  return -1;
}

struct Picker {
  // The caller's 16 colours, written in place by "add", so additions remain even when the dialog
  // is cancelled.
  COLORREF* custom = nullptr;
  Hsl current;
  int selected = -1;    // A swatch, -1 for a colour of the field.
  int next_custom = 0;  // The slot "add" fills when no custom is selected.
  // Ends the loop in RunColorPicker; |chosen| then tells OK from cancel.
  bool done = false;
  bool chosen = false;

  COLORREF color() const { return FromHsl(current); }
  COLORREF Swatch(int index) const {
    return index < 48 ? BasicColor(index) : custom[index - 48];
  }
};

void FillBox(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Draws inwards from the edge of |rect|, one pixel per pass.
void Frame(HDC dc, RECT rect, COLORREF color, int thickness) {
  HBRUSH brush = CreateSolidBrush(color);
  for (int i = 0; i < thickness; ++i) {
    FrameRect(dc, &rect, brush);
    InflateRect(&rect, -1, -1);
  }
  DeleteObject(brush);
}

void Label(HDC dc, const wchar_t* text, RECT rect, UINT format) {
  DrawTextW(dc, text, -1, &rect, format | DT_SINGLELINE | DT_VCENTER);
}

void Button(HDC dc, const RECT& rect, const wchar_t* text) {
  FillBox(dc, rect, RGB(0xFA, 0xFA, 0xFA));
  Frame(dc, rect, RGB(0x80, 0x80, 0x80), 1);
  Label(dc, text, rect, DT_CENTER);
}

// The field's colours at full lightness range, drawn once per paint into
// a DIB: hue left to right, saturation bottom to top, lightness half.
void PaintField(HDC dc, const Picker& picker) {
  const RECT& field = Layout::kField;
  int width = field.right - field.left, height = field.bottom - field.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 of |pixels| is the top of the field.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib)
    return;
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Hsl c{360.0 * x / width, 1.0 - double(y) / (height - 1), 0.5};
      COLORREF rgb = FromHsl(c);
      // The DIB wants red in the high colour byte while a COLORREF has it in the low one: red goes
      // from 0x000000FF to 0xFFFF0000.
      pixels[y * width + x] = 0xFF000000u | (GetRValue(rgb) << 16) |
                              (GetGValue(rgb) << 8) | GetBValue(rgb);
    }
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(dc, field.left, field.top, width, height, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  // The strip: the current hue and saturation from dark to light.
  const RECT& strip = Layout::kLightness;
  for (int y = strip.top; y < strip.bottom; ++y) {
    Hsl c = picker.current;
    // Dividing by the row count less one lets the top row reach lightness 1 and the bottom row 0.
    // Press uses the same formula, so a click picks the colour drawn under it.
    c.l = 1.0 - double(y - strip.top) / (strip.bottom - strip.top - 1);
    FillBox(dc, {strip.left, y, strip.right, y + 1}, FromHsl(c));
  }
  Frame(dc, field, RGB(0x80, 0x80, 0x80), 1);
  Frame(dc, strip, RGB(0x80, 0x80, 0x80), 1);
  // Where the current colour lies.
  int mark_x = field.left + static_cast<int>(picker.current.h / 360.0 * width);
  int mark_y =
      field.top + static_cast<int>((1.0 - picker.current.s) * (height - 1));
  Frame(dc, {mark_x - 3, mark_y - 3, mark_x + 4, mark_y + 4}, RGB(0, 0, 0), 1);
  int level = strip.top + static_cast<int>((1.0 - picker.current.l) *
                                           (strip.bottom - strip.top - 1));
  FillBox(dc, {strip.right + 1, level - 1, strip.right + 6, level + 2},
          RGB(0, 0, 0));
}

void Paint(HWND hwnd, const Picker& picker) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // Covers the whole client area, which is why WM_ERASEBKGND can claim the erasing as done.
  FillBox(dc, {0, 0, Layout::kWidth, Layout::kHeight}, RGB(0xF0, 0xF0, 0xF0));
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT title = {0, 0, Layout::kWidth, Layout::kTitleHeight};
  FillBox(dc, title, RGB(0xDC, 0xDC, 0xDC));
  Label(dc, L"颜色", {10, 0, Layout::kWidth, Layout::kTitleHeight}, DT_LEFT);
  Label(
      dc, L"基本颜色",
      {Layout::kBasicLeft, Layout::kBasicTop - 22, 204, Layout::kBasicTop - 2},
      DT_LEFT);
  Label(dc, L"自定义颜色",
        {Layout::kCustomLeft, Layout::kCustomTop - 22, 204,
         Layout::kCustomTop - 2},
        DT_LEFT);
  for (int i = 0; i < 64; ++i) {
    RECT cell = i < 48
                    ? CellRect(Layout::kBasicLeft, Layout::kBasicTop, i)
                    : CellRect(Layout::kCustomLeft, Layout::kCustomTop, i - 48);
    FillBox(dc, cell, picker.Swatch(i));
    Frame(dc, cell, RGB(0x80, 0x80, 0x80), 1);
    if (i == picker.selected) {
      // Growing by 2 and framing 2 thick inwards fills just the gap, so the outline leaves the
      // swatch's colour visible.
      InflateRect(&cell, 2, 2);
      Frame(dc, cell, RGB(0, 0, 0), 2);
    }
  }
  PaintField(dc, picker);
  FillBox(dc, Layout::kPreview, picker.color());
  Frame(dc, Layout::kPreview, RGB(0x80, 0x80, 0x80), 1);
  Button(dc, Layout::kAdd, L"添加到自定义颜色");
  Button(dc, Layout::kOk, L"确定");
  Button(dc, Layout::kCancel, L"取消");
  Frame(dc, {0, 0, Layout::kWidth, Layout::kHeight}, RGB(0x80, 0x80, 0x80), 1);
  SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

void Select(HWND hwnd, Picker* picker, int swatch) {
  picker->selected = swatch;
  picker->current = ToHsl(picker->Swatch(swatch));
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Only hides the window and sets the result; RunColorPicker destroys it once its loop sees |done|.
void Close(HWND hwnd, Picker* picker, bool chosen) {
  picker->chosen = chosen;
  picker->done = true;
  ShowWindow(hwnd, SW_HIDE);
}

void Press(HWND hwnd, Picker* picker, POINT point) {
  int swatch = SwatchAt(point);
  const RECT& field = Layout::kField;
  const RECT& strip = Layout::kLightness;
  if (swatch >= 0) {
    Select(hwnd, picker, swatch);
  } else if (Inside(field, point)) {
    // Reverses the mapping of PaintField: halfway across is hue 180, the top row is saturation 1
    // and the bottom row 0.
    picker->current.h =
        360.0 * (point.x - field.left) / (field.right - field.left);
    picker->current.s =
        1.0 - double(point.y - field.top) / (field.bottom - field.top - 1);
    if (picker->current.l <= 0 || picker->current.l >= 1)
      picker->current.l = 0.5;  // Black and white have no hue to show.
    // The colour no longer comes from a swatch, so RunColorPicker must return the computed one.
    picker->selected = -1;
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (Inside(strip, point)) {
    picker->current.l =
        1.0 - double(point.y - strip.top) / (strip.bottom - strip.top - 1);
    picker->selected = -1;
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (Inside(Layout::kAdd, point)) {
    // A selected custom swatch is overwritten, otherwise the next slot in turn is used. With
    // swatch 50 selected, slot 2 is filled and |next_custom| becomes 3; after slot 15 it returns
    // to 0. The filled slot becomes the selection, so pressing "add" again at once reuses it.
    int slot =
        picker->selected >= 48 ? picker->selected - 48 : picker->next_custom;
    picker->custom[slot] = picker->color();
    picker->next_custom = (slot + 1) % 16;
    picker->selected = 48 + slot;
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (Inside(Layout::kOk, point)) {
    Close(hwnd, picker, true);
  } else if (Inside(Layout::kCancel, point)) {
    Close(hwnd, picker, false);
  }
}

void Key(HWND hwnd, Picker* picker, UINT vk) {
  if (vk == VK_RETURN) {
    Close(hwnd, picker, true);
    return;
  }
  if (vk == VK_ESCAPE) {
    Close(hwnd, picker, false);
    return;
  }
  int step = vk == VK_LEFT    ? -1
             : vk == VK_RIGHT ? 1
             : vk == VK_UP    ? -Layout::kColumns
             : vk == VK_DOWN  ? Layout::kColumns
                              : 0;
  if (!step)
    return;
  // The arrows walk the basic swatches only; from a custom swatch or a field colour they count
  // from swatch 0.
  int at =
      picker->selected >= 0 && picker->selected < 48 ? picker->selected : 0;
  // Clamping stops at the ends instead of wrapping, so up from anywhere in the first row lands on
  // swatch 0.
  Select(hwnd, picker, std::clamp(at + step, 0, 47));
}

LRESULT CALLBACK PickerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null while the window is being created and again while it is destroyed; messages then take the
  // default path.
  auto* picker =
      reinterpret_cast<Picker*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (picker) {
    switch (msg) {
      case WM_PAINT:
        Paint(hwnd, *picker);
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_NCHITTEST: {
        // The title strip moves the dialog.
        POINT point = {static_cast<short>(LOWORD(lp)),
                       static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd, &point);
        if (point.y >= 0 && point.y < Layout::kTitleHeight)
          return HTCAPTION;
        break;
      }
      case WM_LBUTTONDOWN:
        Press(hwnd, picker,
              {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
      case WM_KEYDOWN:
        Key(hwnd, picker, static_cast<UINT>(wp));
        return 0;
      // Handled here because the default would destroy the window while RunColorPicker is still
      // using it.
      case WM_CLOSE:
        Close(hwnd, picker, false);
        return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterPickerClass() {
  static std::once_flag once;
  // A class name can be registered only once per process, and pickers may open on several threads.
  std::call_once(once, [] {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = PickerProc;
    cls.lpszClassName = kColorPickerClass;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&cls);
  });
}

// Centred on the owner, else on the primary monitor's work area.
POINT Placement(HWND owner, int width, int height) {
  RECT around = {};
  // A minimized owner's rectangle does not show where the person sees it, so the work area
  // replaces it.
  if (!owner || !GetWindowRect(owner, &around) || IsIconic(owner))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  return {around.left + (around.right - around.left - width) / 2,
          around.top + (around.bottom - around.top - height) / 2};
}

}  // namespace

// The centre of basic swatch 0-47 in client coordinates, a point at which Press selects that
// swatch.
POINT ColorPickerLayout::BasicSwatch(int index) {
  RECT cell = CellRect(kBasicLeft, kBasicTop, index);
  return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

POINT ColorPickerLayout::CustomSwatch(int index) {
  RECT cell = CellRect(kCustomLeft, kCustomTop, index);
  return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

// Takes 0-47. Index 19 is row 2, column 3: hue 120 at lightness 0.5, pure green.
COLORREF BasicColor(int index) {
  // Five rows of eight hues from light to dark, then greys.
  static const double kHues[8] = {0, 30, 60, 120, 180, 210, 270, 310};
  static const double kLightness[5] = {0.85, 0.7, 0.5, 0.35, 0.2};
  int row = index / 8, column = index % 8;
  if (row == 5) {
    // Runs from black at index 40 to white at 47; index 43 gives 3 * 255 / 7 = 109.
    BYTE level = static_cast<BYTE>(column * 255 / 7);
    return RGB(level, level, level);
  }
  return FromHsl({kHues[column], 1.0, kLightness[row]});
}

// Returns TRUE only for OK; otherwise |*color| is left as it was. |custom| must point to 16
// colours, and |*color| is read first only with |preselect|.
BOOL RunColorPicker(HWND owner,
                    COLORREF* color,
                    bool preselect,
                    COLORREF* custom) {
  RegisterPickerClass();
  Picker picker;
  picker.custom = custom;
  if (preselect)
    picker.current = ToHsl(*color);
  // A system menu makes it a dialog the desktop manages (focus, stacking
  // over its owner); it draws its own title.
  const int width = Layout::kWidth, height = Layout::kHeight;
  POINT at = Placement(owner, width, height);
  HWND hwnd = CreateWindowExW(0, kColorPickerClass, L"颜色",
                              WS_POPUP | WS_SYSMENU, at.x, at.y, width, height,
                              owner, nullptr, nullptr, nullptr);
  if (!hwnd)
    return FALSE;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picker));
  // An owner that was already disabled is left so afterwards, since whoever disabled it still
  // relies on that.
  bool disable = owner && IsWindowEnabled(owner);
  if (disable)
    EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetActiveWindow(hwnd);
  SetFocus(hwnd);
  MSG msg;
  while (!picker.done) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageW has consumed the WM_QUIT, so it is posted again for the loop outside; the
      // picker ends as cancelled.
      if (got == 0)
        PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner is enabled before the picker goes away, or the system would activate some other
  // window instead.
  if (disable)
    EnableWindow(owner, TRUE);
  // |picker| is a local, so the window must lose its pointer before the messages of its
  // destruction arrive.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  if (owner && IsWindow(owner))
    SetActiveWindow(owner);
  if (!picker.chosen)
    return FALSE;
  *color = picker.color();
  // A chosen swatch is its exact colour (lightness math may round).
  if (picker.selected >= 0)
    *color = picker.Swatch(picker.selected);
  return TRUE;
}

}  // namespace shell
}  // namespace platform
