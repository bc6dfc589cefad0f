/*
 * Runs a borderless top-level window: HandleMessage answers the messages about frame, size limits,
 * cursor and window state, and hands the others on to WindowContainer. A drag begins in
 * OnMouseDown, which stores the press point and where the form and its docked windows stand.
 * OnCaptionMouse waits for the system's drag detection, then MoveDockedWindows puts the windows at
 * their stored places plus the cursor's distance from the press. Those places must be taken before
 * the first move, and again when a maximized form shrinks as the drag starts. OnMouseUp makes the
 * last move and clears the drag state.
 */
#include "ui_framework/core/windows/form.h"

#include <cairo.h>

#include <algorithm>

#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

// static
RECT Form::VirtualScreen() {
  RECT all = {0, 0, 0, 0};
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT rect, LPARAM data) -> BOOL {
        RECT* together = reinterpret_cast<RECT*>(data);
        // An empty rectangle means no monitor has been seen yet, so the first one is taken whole;
        // joining it to the zeros would force the point 0,0 into the result. With monitors
        // 0,0,1920,1080 and -1280,0,0,1024 the union is -1280,0,1920,1080.
        if (together->right <= together->left) {
          *together = *rect;
        } else {
          together->left = std::min(together->left, rect->left);
          together->top = std::min(together->top, rect->top);
          together->right = std::max(together->right, rect->right);
          together->bottom = std::max(together->bottom, rect->bottom);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

Form::Form() = default;

Form::~Form() {
  visibility_listener_ = nullptr;
  docked_.clear();
}

const char* Form::GetTypeName() const {
  return "Form";
}

void Form::OnShowWindow(bool) {}

void Form::PreCreateWindow(WNDCLASSW* window_class,
                           DWORD* style,
                           DWORD* ex_style) {
  WindowContainer::PreCreateWindow(window_class, style, ex_style);
  if (resizable_)
    *style |= WS_MAXIMIZEBOX;
}

void Form::SetVisible(bool visible) {
  WindowContainer::SetVisible(visible);
  if (visibility_listener_)
    visibility_listener_(visible);
}

void Form::AddDockedWindow(HWND hwnd) {
  if (!IsWindow(hwnd))
    return;
  // The form adds itself again at each press, so duplicates are turned away here; a window listed
  // twice would be placed and notified twice in a drag.
  for (const Docked& docked : docked_) {
    if (docked.hwnd == hwnd)
      return;
  }
  docked_.push_back(Docked{hwnd, 0, 0});
}

void Form::DisableMaximize() {
  resizable_ = false;
  if (GetHwnd()) {
    LONG style = GetWindowLongW(GetHwnd(), GWL_STYLE);
    SetWindowLongW(GetHwnd(), GWL_STYLE, style & ~WS_MAXIMIZEBOX);
  }
}

void Form::Maximize() {
  HWND hwnd = GetHwnd();
  if (!hwnd || IsZoomed(hwnd))
    return;
  ::ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  if (::IsWindowVisible(hwnd))
    SyncNativeWindow();
  // Sent, not posted, so HandleMessage has stored the new state by the time this returns.
  SendMessageW(hwnd, UIM_WINDOWSTATE, 1, 0);
}

void Form::Restore() {
  HWND hwnd = GetHwnd();
  if (!hwnd || (!IsZoomed(hwnd) && !IsIconic(hwnd)))
    return;
  ::ShowWindow(hwnd, SW_RESTORE);
  if (::IsWindowVisible(hwnd))
    SyncNativeWindow();
  SendMessageW(hwnd, UIM_WINDOWSTATE, 0, 0);
}

void Form::OnWindowStateChanged(int) {}

int Form::HitTestBorders(POINT screen) const {
  HWND hwnd = GetHwnd();
  // These cases come before the bounds check, so a form being dragged, fixed in size or maximized
  // answers HTCLIENT even for points outside it.
  if (dragging_ || !resizable_ ||
      (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZE)) {
    return HTCLIENT;
  }
  RECT window;
  if (!GetWindowRect(hwnd, &window) || screen.x < window.left ||
      screen.x >= window.right || screen.y < window.top ||
      screen.y >= window.bottom) {
    return HTNOWHERE;
  }
  const int* borders = frame_borders();
  const int* margins = clip_margins();
  // The arrays run left, top, right, bottom. With borders of 4 and margins of 6 the bands are 10
  // wide: for a window from x 200 to 600, 209 is in the left band and 210 is client, 589 is client
  // and 590 is in the right band.
  int band_left = borders[0] + margins[0];
  int band_top = borders[1] + margins[1];
  int band_right = borders[2] + margins[2];
  int band_bottom = borders[3] + margins[3];
  bool left = screen.x < window.left + band_left;
  bool right = screen.x >= window.right - band_right;
  bool top = screen.y < window.top + band_top;
  bool bottom = screen.y >= window.bottom - band_bottom;
  if (left)
    return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
  if (right)
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  if (top)
    return HTTOP;
  if (bottom)
    return HTBOTTOM;
  return HTCLIENT;
}

bool Form::UpdateResizeCursor(int hit) {
  LPCWSTR cursor = nullptr;
  switch (hit) {
    case HTCLIENT:
      return false;
    case HTCAPTION:
    case 3:
    case 5:
      cursor = IDC_ARROW;
      break;
    case HTLEFT:
    case HTRIGHT:
      cursor = IDC_SIZEWE;
      break;
    case HTTOP:
    case HTBOTTOM:
      cursor = IDC_SIZENS;
      break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      cursor = IDC_SIZENWSE;
      break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      cursor = IDC_SIZENESW;
      break;
    default:
      return true;
  }
  ::SetCursor(LoadCursorW(nullptr, cursor));
  return true;
}

void Form::OnNcLButtonDown(int hit, LPARAM lparam) {
  // SC_SIZE + 1..8 in the order left, right, top, top-left, top-right,
  // bottom, bottom-left, bottom-right: the hit codes 10..17 in order.
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
    SendMessageW(GetHwnd(), WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1),
                 lparam);
}

void Form::OnGetMinMaxInfo(MINMAXINFO* info) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(GetHwnd(), MONITOR_DEFAULTTONEAREST),
                       &monitor)) {
    return;
  }
  const int* margins = clip_margins();
  const RECT& work = monitor.rcWork;
  const RECT& screen = monitor.rcMonitor;
  // The position is relative to the monitor's own corner, so screen.left and screen.top are taken
  // off. The size grows by the margins so that they fall outside the work area. With margins of 6
  // and a work area from 0 to 1920, x is -7 and the width 1933, which puts the right edge at 1926.
  info->ptMaxPosition.x = work.left - margins[0] - screen.left - 1;
  info->ptMaxPosition.y = work.top - margins[1] - screen.top - 1;
  int screen_width = screen.right - screen.left;
  int screen_height = screen.bottom - screen.top;
  info->ptMaxSize.x = screen_width >= min_width()
                          ? work.right - work.left + margins[0] + margins[2] + 1
                          : min_width();
  info->ptMaxSize.y = screen_height >= min_height()
                          ? work.bottom - work.top + margins[1] + margins[3] + 1
                          : min_height();
}

bool Form::HandleMessage(UINT message,
                         WPARAM wparam,
                         LPARAM lparam,
                         LRESULT* result) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Control::HandleMessage(message, wparam, lparam, result);
      if (draw_caption_)
        Invalidate(nullptr);
      return true;
    case WM_SHOWWINDOW:
      OnShowWindow(wparam == 1);
      return true;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCAPTION) {
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return true;
      }
      if (UpdateResizeCursor(static_cast<short>(LOWORD(lparam))))
        return true;
      break;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lparam));
      return true;
    case WM_STYLECHANGED:
      // Reports shows and hides made by changing the style directly; SetVisible calls the listener
      // itself. Comparing the old and new WS_VISIBLE bits drops changes to other styles.
      if (wparam == static_cast<WPARAM>(GWL_STYLE) && visibility_listener_) {
        const STYLESTRUCT* styles = reinterpret_cast<STYLESTRUCT*>(lparam);
        bool was = styles->styleOld & WS_VISIBLE;
        bool is = styles->styleNew & WS_VISIBLE;
        if (was != is)
          visibility_listener_(is);
      }
      break;
    case WM_NCCALCSIZE:
      // Returning 0 without touching the rectangle makes the whole window client area, which is
      // what takes the system frame away.
      if (wparam) {
        *result = 0;
        return true;
      }
      break;
    // Screen coordinates are signed: on a monitor left of or above the primary one they are
    // negative, so both words are sign-extended.
    case WM_NCHITTEST:
      *result = HitTestBorders(POINT{static_cast<short>(LOWORD(lparam)),
                                     static_cast<short>(HIWORD(lparam))});
      return true;
    case WM_NCACTIVATE:
      *result = TRUE;
      return true;
    case WM_NCLBUTTONDOWN:
      OnNcLButtonDown(static_cast<int>(wparam), lparam);
      return true;
    case UIM_WINDOWSTATE:
      window_state_ = static_cast<int>(wparam);
      OnWindowStateChanged(window_state_);
      *result = 0;
      return true;
    case UIM_REFRESHFRAME:
      ApplyBlurBehind();
      *result = 0;
      return true;
  }
  return WindowContainer::HandleMessage(message, wparam, lparam, result);
}

void Form::ApplySkin(bool layout, SkinItem* item) {
  SkinManager* manager = SkinManager::global();
  if (manager) {
    skin_background_ = manager->background();
    skin_color_ = manager->main_color();
    // The skin's alpha replaces the top byte and the low 24 bits stay: alpha 128 turns 0xFF203050
    // into 0x80203050.
    if (manager->translucent() && manager->skin_alpha() != 255) {
      skin_color_ = (skin_color_ & 0xFFFFFF) |
                    static_cast<uint32_t>(manager->skin_alpha()) << 24;
    }
  }
  WindowContainer::ApplySkin(layout, item);
  bool changed = false;
  if (manager && IsLayered() != manager->translucent()) {
    SetLayered(manager->translucent());
    SetBlurBehind(manager->translucent());
    changed = true;
  }
  if (!layout || changed)
    Invalidate(nullptr);
}

void Form::DrawBackground(Canvas* canvas) {
  // Save and Restore bracket the clip, so the frame picture and title painted afterwards are not
  // cut to the shape.
  canvas->Save();
  if (const cairo_region_t* shape = window_shape())
    canvas->ClipRegion(shape);
  if (SkinManager* manager = SkinManager::global()) {
    manager->DrawBackground(
        manager->translucent() ? manager->skin_alpha() : 255, canvas);
  }
  canvas->Restore();
}

void Form::Paint(Canvas* canvas) {
  canvas->Clear(0);
  DrawBackground(canvas);
  const Bitmap* frame = frame_picture();
  if (frame && !IsZoomed(GetHwnd())) {
    int w = frame->width();
    int h = frame->height();
    // One pixel in the middle stretches and the corners keep their size: a 16 by 16 picture gives
    // the centre 8,8,9,9.
    RECT center = {w / 2, h / 2, w / 2 + 1, h / 2 + 1};
    canvas->DrawBitmapNine(*frame, center, GetLocalRect());
  }
  if (draw_caption_ && !text().empty()) {
    RECT shape = {0, 0, GetWidth(), GetHeight()};
    if (const cairo_region_t* region = window_shape()) {
      cairo_rectangle_int_t extents;
      cairo_region_get_extents(region, &extents);
      shape = RECT{extents.x, extents.y, extents.x + extents.width,
                   extents.y + extents.height};
    }
    SkinManager* manager = SkinManager::global();
    RECT line = {shape.left + 8, shape.top + 8, shape.right, shape.top + 24};
    DrawTextEx(line, text(), manager ? manager->default_face() : L"", canvas,
               DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               SkinManager::GetTextColor(), nullptr, 12, kTextBold);
  }
}

bool Form::OnMouseDown(const MouseEvent& event) {
  if (event.IsLeftButton() && event.IsOnlyLeftButtonDown()) {
    // Where the press happened: by the time a busy loop handles it, the
    // cursor may be well on its way, and the drag would lose that stretch.
    POINT press = event.location();
    ::ClientToScreen(GetHwnd(), &press);
    RememberDragStart(press);
  }
  return true;
}

void Form::RememberDragStart(POINT press) {
  drag_start_ = press;
  // The form is an entry in its own list, so one loop moves it along with the others. Both adds
  // must come before RememberDockedPositions, or a new entry would be moved from 0,0.
  AddDockedWindow(GetHwnd());
  if (HWND float_window = GetFloatWindow())
    AddDockedWindow(float_window);
  RememberDockedPositions();
}

void Form::RememberDockedPositions() {
  for (Docked& docked : docked_) {
    RECT rect;
    if (GetWindowRect(docked.hwnd, &rect)) {
      docked.x = rect.left;
      docked.y = rect.top;
    }
  }
}

POINT Form::CorrectDragPoint(POINT cursor) const {
  return cursor;
}

bool Form::DockedStart(HWND hwnd, POINT* top_left) const {
  for (const Docked& docked : docked_) {
    if (docked.hwnd == hwnd) {
      *top_left = POINT{docked.x, docked.y};
      return true;
    }
  }
  return false;
}

void Form::MoveDockedWindows(POINT cursor) {
  cursor = CorrectDragPoint(cursor);
  // Measured from the press, not from the last move, so skipped moves add no error. A press at
  // 300,250 with the cursor now at 340,270 gives 40,20, and a form that stood at 200,150 goes to
  // 240,170.
  const int dx = cursor.x - drag_start_.x;
  const int dy = cursor.y - drag_start_.y;
  // A dead handle would make DeferWindowPos fail and lose the whole batch, so windows destroyed
  // since the press are dropped first.
  docked_.erase(std::remove_if(docked_.begin(), docked_.end(),
                               [](const Docked& docked) {
                                 return !IsWindow(docked.hwnd);
                               }),
                docked_.end());
  HDWP batch = BeginDeferWindowPos(static_cast<int>(docked_.size()));
  for (const Docked& docked : docked_) {
    batch = DeferWindowPos(
        batch, docked.hwnd, nullptr, docked.x + dx, docked.y + dy, 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  EndDeferWindowPos(batch);
  // Sent after the batch, when the windows already stand in their new places. Each half of the
  // LPARAM holds a signed 16-bit coordinate, so -7 travels as 0xFFF9.
  for (const Docked& docked : docked_) {
    int x = docked.x + dx;
    int y = docked.y + dy;
    SendMessageW(docked.hwnd, UIM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                            static_cast<WORD>(static_cast<short>(y))));
  }
}

bool Form::OnMouseMove(const MouseEvent& event) {
  return OnCaptionMouse(event);
}

bool Form::OnCaptionMouse(const MouseEvent& event) {
  POINT cursor;
  // The live position is used, not the event's, so when moves have piled up the form jumps
  // straight to where the cursor is now.
  GetCursorPos(&cursor);
  HWND hwnd = GetHwnd();
  if (!dragging_) {
    if (!event.IsLeftButtonDown() || !pressed())
      return true;
    // Measured from the press: moves that came before this one count.
    if (!DragDetect(hwnd, drag_start_)) {
      // DragDetect waits in its own message loop and takes the release out of the queue. When the
      // button is already up, the release is posted again so OnMouseUp still runs.
      if (!(GetKeyState(VK_LBUTTON) & 0x8000)) {
        PostMessageW(hwnd, WM_LBUTTONUP, event.message().wParam,
                     event.message().lParam);
      }
      return true;
    }
    dragging_ = true;
    set_no_pre_translate(true);
    SetCapture(hwnd);
    RECT all = VirtualScreen();
    ClipCursor(&all);
    if (IsZoomed(hwnd)) {
      WINDOWPLACEMENT placement = {};
      placement.length = sizeof(placement);
      GetWindowPlacement(hwnd, &placement);
      RECT maximized;
      GetWindowRect(hwnd, &maximized);
      RECT& normal = placement.rcNormalPosition;
      const int normal_width = normal.right - normal.left;
      const int normal_height = normal.bottom - normal.top;
      // Finds where the restored window must start so that it lies under the press point. Near an
      // edge it is set against that edge; elsewhere the press keeps its relative place. For a
      // maximized span of -7 to 1926 and a width of 400, a press at 300 gives -7, one at 1700
      // gives 1526, and one at 1000 gives 1000 - 400 * 1007 / 1933 = 792.
      auto place = [](int start, int low, int high, int size) {
        int from_low = start - low;
        int from_high = high - start;
        if (from_low < size)
          return start - from_low;
        if (from_high < size)
          return start + from_high - size;
        return start - size * from_low / (high - low);
      };
      int left =
          place(drag_start_.x, maximized.left, maximized.right, normal_width);
      int top =
          place(drag_start_.y, maximized.top, maximized.bottom, normal_height);
      normal = RECT{left, top, left + normal_width, top + normal_height};
      placement.showCmd = SW_RESTORE;
      SetWindowPlacement(hwnd, &placement);
      // The places taken at the press belong to the maximized window; without new ones the move
      // below would start from its corner.
      RememberDockedPositions();
    }
  }
  if (event.IsLeftButtonDown())
    MoveDockedWindows(cursor);
  else
    EndDrag();
  return true;
}

// Clears the flags alone; the capture and the cursor clip are undone in OnMouseUp.
void Form::EndDrag() {
  dragging_ = false;
  set_no_pre_translate(false);
}

bool Form::OnMouseUp(const MouseEvent&) {
  // The capture of this form's drag only: a release that reaches the form
  // while another window holds the mouse (an open menu) leaves it there.
  if (GetCapture() == GetHwnd())
    ReleaseCapture();
  ClipCursor(nullptr);
  if (dragging_) {
    // One last move, so the form lands where the cursor is at the release even if no mouse move
    // arrived for that spot.
    POINT cursor;
    GetCursorPos(&cursor);
    MoveDockedWindows(cursor);
    EndDrag();
  }
  return true;
}

void Form::OnDoubleClick(int, int) {
  if (!resizable_)
    return;
  if (IsZoomed(GetHwnd()))
    Restore();
  else
    Maximize();
}

}  // namespace velk_ui
