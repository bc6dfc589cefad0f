#include "ui_framework/core/windows/window_container.h"

#include <cairo.h>

#include <algorithm>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/window_manager.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/animation/ui_clock.h"
#include "ui_framework/core/controls/rect_util.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/dwm_api.h"
#include "ui_framework/core/windows/hint_window.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/ui_messages.h"

namespace velk_ui {

namespace {

// WM_GETDLGCODE answers: the window takes Tab and every other key itself.
const LRESULT kWantTab = 0x0002;
const LRESULT kWantAllKeys = 0x0004;

const DWORD kWatchdogPeriod = 1000;
const DWORD kWatchdogLifetime = 60000;

// The framework window that last had the mouse.
HWND g_last_mouse_window = nullptr;
bool g_forwarding_wheel = false;

int SignedLow(LPARAM lparam) {
  return static_cast<short>(LOWORD(lparam));
}

int SignedHigh(LPARAM lparam) {
  return static_cast<short>(HIWORD(lparam));
}

LPARAM PackPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= 0x20E;
}

bool IsWheel(UINT message) {
  return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
}

bool IsKeyMessage(UINT message) {
  return message >= WM_KEYDOWN && message <= 0x109;
}

// |hwnd| is a hosted foreign window or lies inside one; such a window may
// belong to another process and still takes the wheel from its host.
bool InsideHostedWindow(HWND hwnd) {
  for (HWND hosted : WindowControl::HostedWindows()) {
    if (hwnd == hosted || IsChild(hosted, hwnd))
      return true;
  }
  return false;
}

cairo_rectangle_int_t ToCairo(const RECT& rect) {
  return cairo_rectangle_int_t{rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top};
}

}  // namespace

const wchar_t WindowContainer::kClassName[] = L"qirvo_wnd_base";

namespace {

const wchar_t kFloatClassName[] = L"velk_wnd_float";
const LRESULT kFloatLayer = -200;

}  // namespace

WindowContainer::WindowContainer() : dirty_(cairo_region_create()) {
  RECT initial = {0, 0, 200, 100};
  set_bounds_direct(initial);
  Control::SetVisible(false);
  mouse_transparent_ = false;
}

WindowContainer::~WindowContainer() {
  if (watchdog_) {
    if (TimerService* service = TimerService::Current())
      service->KillTimer(&watchdog_);
  }
  DestroyFloatWindow();
  if (hwnd_ && IsWindow(hwnd_))
    DestroyWindow(hwnd_);
  if (window_region_)
    DeleteObject(window_region_);
  if (float_region_)
    DeleteObject(float_region_);
  ClearShape();
  canvas_.reset();
  cairo_region_destroy(dirty_);
}

void WindowContainer::ClearShape() {
  for (cairo_region_t*& corner : corners_) {
    if (corner)
      cairo_region_destroy(corner);
    corner = nullptr;
  }
  if (window_shape_)
    cairo_region_destroy(window_shape_);
  window_shape_ = nullptr;
  clip_picture_rect_ = RECT{0, 0, 0, 0};
  for (int& margin : clip_margins_)
    margin = 0;
}

void WindowContainer::PreCreateWindow(WNDCLASSW*,
                                      DWORD* style,
                                      DWORD* ex_style) {
  *style |= WS_SYSMENU | WS_MINIMIZEBOX;
  if (top_most_)
    *ex_style |= WS_EX_TOPMOST;
}

bool WindowContainer::Create(HWND owner) {
  if (hwnd_)
    return true;
  creation_time_ = UiTickCount();
  watchdog_ = TimerService::Instance()->SetTimer(
      this, kWatchdogPeriod, [this](void*) { OnWatchdog(); });
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class = {};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = &WindowContainer::WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD ex_style = layered_ ? WS_EX_LAYERED : 0;
  PreCreateWindow(&window_class, &style, &ex_style);
  WNDCLASSW existing = {};
  if (GetClassInfoW(instance, window_class.lpszClassName, &existing) &&
      existing.lpfnWndProc != window_class.lpfnWndProc) {
    UnregisterClassW(window_class.lpszClassName, instance);
  }
  RegisterClassW(&window_class);
  RECT bounds = GetBounds();
  CreateWindowExW(ex_style, window_class.lpszClassName, text().c_str(), style,
                  bounds.left, bounds.top, bounds.right - bounds.left,
                  bounds.bottom - bounds.top, owner, nullptr, instance, this);
  if (hwnd_) {
    // Fails without OLE on this thread; the window then takes no drops.
    RegisterDragDrop(hwnd_, static_cast<IDropTarget*>(this));
  }
  if (hwnd_ && !text().empty())
    SetWindowTextW(hwnd_, text().c_str());
  return hwnd_ != nullptr;
}

// static
LRESULT CALLBACK WindowContainer::WindowProc(HWND hwnd,
                                             UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<WindowContainer*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    DefWindowProcW(hwnd, message, wparam, lparam);
    return 1;
  }
  auto* self = reinterpret_cast<WindowContainer*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self) {
      self->hwnd_ = nullptr;
      self->OnFinalMessage(hwnd);
    }
    return result;
  }
  if (self) {
    LRESULT result = 0;
    if (!self->no_pre_translate_ &&
        self->PreTranslateMessage(message, wparam, lparam, &result)) {
      return result;
    }
    result = 0;
    if (self->HandleMessage(message, wparam, lparam, &result))
      return result;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void WindowContainer::OnActivate() {}
void WindowContainer::OnDeactivate() {}
void WindowContainer::OnShow() {}
void WindowContainer::OnHide() {}
void WindowContainer::OnClose() {}
void WindowContainer::OnFinalMessage(HWND) {}

const char* WindowContainer::GetTypeName() const {
  return "WindowContainer";
}

void WindowContainer::SetText(const wchar_t* text) {
  Control::SetText(text);
  if (hwnd_)
    SetWindowTextW(hwnd_, this->text().c_str());
}

bool WindowContainer::ClientToScreen(POINT* point) {
  return hwnd_ && ::ClientToScreen(hwnd_, point);
}

bool WindowContainer::ScreenToClient(POINT* point) {
  return hwnd_ && ::ScreenToClient(hwnd_, point);
}

void WindowContainer::SetVisible(bool visible) {
  ShowWindow(visible, false);
}

void WindowContainer::ShowWindow(bool show, bool no_activate) {
  if (show != IsVisible()) {
    Control::SetVisible(show);
    if (hwnd_) {
      ::ShowWindow(
          hwnd_, show ? (no_activate ? SW_SHOWNOACTIVATE : SW_SHOW) : SW_HIDE);
      if (show) {
        OnShow();
      } else {
        OnHide();
        if (GetFocus() == hwnd_ && focused_) {
          Control* focused = focused_;
          focused_ = nullptr;
          focused->SendMessage(WM_KILLFOCUS, 0, 0);
        }
        if (GetCapture() == hwnd_ && !mouse_transparent())
          SetCaptureControl(nullptr);
        hover_ = nullptr;
      }
    }
  }
  SyncNativeWindow();
}

void WindowContainer::EnsureSurface(int width, int height) {
  if (canvas_ && canvas_->width() == width && canvas_->height() == height)
    return;
  canvas_ = std::make_unique<DIBCanvas>(width, height);
  cairo_region_destroy(dirty_);
  if (width >= 1 && height >= 1) {
    cairo_rectangle_int_t whole = {0, 0, width, height};
    dirty_ = cairo_region_create_rectangle(&whole);
  } else {
    dirty_ = cairo_region_create();
  }
}

void WindowContainer::PaintWindow(Canvas* canvas) {
  canvas->Clear(0);
  Paint(canvas);
  const Bitmap* frame = frame_picture();
  const RECT* center = frame_center();
  if (frame && center) {
    // Children never cover the frame's border bands.
    int w = GetWidth();
    int h = GetHeight();
    RECT bands[4] = {
        {0, 0, center->left, h},
        {0, 0, w, center->top},
        {w - (frame->width() - center->right), 0, w, h},
        {0, h - (frame->height() - center->bottom), w, h},
    };
    for (const RECT& band : bands) {
      if (!IsRectEmpty(band))
        canvas->ClipRect(band, Canvas::kDifference);
    }
  }
  PaintChildren(canvas);
}

void WindowContainer::PaintSteps() {
  last_paint_time_ = UiTickCount();
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT area = IntersectRects(paint.rcPaint, GetLocalRect());
  paint_pending_ = false;
  const bool layered = IsLayered();
  if (!IsRectEmpty(area) || layered) {
    const int width = GetWidth();
    const int height = GetHeight();
    EnsureSurface(width, height);
    if (canvas_ && canvas_->dib()) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, canvas_->dib());
      canvas_->Save();
      if (!layered) {
        cairo_rectangle_int_t box = ToCairo(area);
        cairo_region_union_rectangle(dirty_, &box);
      }
      canvas_->ClipRegion(dirty_);
      cairo_region_destroy(dirty_);
      dirty_ = cairo_region_create();
      PaintWindow(canvas_.get());
      canvas_->Restore();
      canvas_->Flush();
      if (layered) {
        POINT source = {0, 0};
        SIZE size = {width, height};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(hwnd_, dc, nullptr, &size, memory, &source, 0,
                            &blend, ULW_ALPHA);
      } else {
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      }
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  EndPaint(hwnd_, &paint);
}

void WindowContainer::Invalidate(const RECT* rect) {
  if (!hwnd_)
    return;
  RECT local = GetLocalRect();
  if (!rect) {
    cairo_region_destroy(dirty_);
    cairo_rectangle_int_t whole = ToCairo(local);
    dirty_ = IsRectEmpty(local) ? cairo_region_create()
                                : cairo_region_create_rectangle(&whole);
  } else if (canvas_) {
    cairo_rectangle_int_t box = ToCairo(*rect);
    cairo_region_union_rectangle(dirty_, &box);
    cairo_rectangle_int_t whole = ToCairo(local);
    cairo_region_intersect_rectangle(dirty_, &whole);
    if (window_shape_)
      cairo_region_intersect(dirty_, window_shape_);
  }
  if (cairo_region_is_empty(dirty_))
    return;
  if (last_paint_time_ == 0)
    last_paint_time_ = UiTickCount();
  if (IsLayered() && IsWindow(hwnd_) && ::IsWindowVisible(hwnd_)) {
    if (!paint_pending_ && !IsIconic(hwnd_))
      paint_pending_ = PostMessageW(hwnd_, UIM_DEFERREDPAINT, 0, 0) != FALSE;
    return;
  }
  HRGN region = RegionToHrgn(dirty_, 0, 0);
  InvalidateRgn(hwnd_, region, FALSE);
  DeleteObject(region);
}

void WindowContainer::OnWatchdog() {
  DWORD now = UiTickCount();
  if (now - creation_time_ > kWatchdogLifetime && watchdog_) {
    if (TimerService* service = TimerService::Current())
      service->KillTimer(&watchdog_);
  }
  if (IsLayered() && hwnd_ && IsWindow(hwnd_) && ::IsWindowVisible(hwnd_) &&
      paint_pending_ && now - last_paint_time_ > kWatchdogPeriod) {
    paint_pending_ = false;
    if (!IsIconic(hwnd_))
      paint_pending_ = PostMessageW(hwnd_, UIM_DEFERREDPAINT, 0, 0) != FALSE;
  }
}

void WindowContainer::SetBounds(const RECT* rect) {
  if (!rect)
    return;
  RECT wanted = *rect;
  ApplyConstraints(&wanted);
  RECT old = GetBounds();
  if (wanted.left == old.left && wanted.top == old.top &&
      wanted.right == old.right && wanted.bottom == old.bottom) {
    return;
  }
  ++bounds_update_depth_;
  set_bounds_direct(wanted);
  if (hwnd_) {
    size_messages_enabled_ = false;
    SetWindowPos(
        hwnd_, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
        wanted.bottom - wanted.top,
        SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE);
    bool minimized = IsIconic(hwnd_) != FALSE;
    if (minimized || IsZoomed(hwnd_)) {
      WINDOWPLACEMENT placement = {};
      placement.length = sizeof(placement);
      GetWindowPlacement(hwnd_, &placement);
      placement.rcNormalPosition = wanted;
      placement.showCmd = minimized ? SW_MINIMIZE : SW_RESTORE;
      SetWindowPlacement(hwnd_, &placement);
      ::ShowWindow(hwnd_, placement.showCmd);
    }
    size_messages_enabled_ = true;
  }
  Invalidate(nullptr);
  OnBoundsChanged(&old, true);
  if (--bounds_update_depth_ == 0 && hwnd_ && ::IsWindowVisible(hwnd_))
    SyncNativeWindow();
}

void WindowContainer::OnSize(UINT type) {
  if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
    return;
  RECT window_rect;
  if (!GetWindowRect(hwnd_, &window_rect))
    return;
  ApplyConstraints(&window_rect);
  RECT old = GetBounds();
  set_bounds_direct(window_rect);
  OnBoundsChanged(&old, true);
  UpdateWindowRegion();
}

void WindowContainer::OnSizing(UINT edge, RECT* rect) {
  const RECT& start = size_move_start_;
  const bool left =
      edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right =
      edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top =
      edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT ||
                      edge == WMSZ_BOTTOMRIGHT;
  auto clamp = [](LONG value, LONG low, LONG high) {
    return std::max(low, std::min(value, high));
  };
  if (left) {
    rect->right = start.right;
    rect->left = clamp(rect->left, rect->right - max_width(),
                       rect->right - min_track_width_);
  } else if (right) {
    rect->left = start.left;
    rect->right = clamp(rect->right, rect->left + min_track_width_,
                        rect->left + max_width());
  }
  if (top) {
    rect->bottom = start.bottom;
    rect->top = clamp(rect->top, rect->bottom - max_height(),
                      rect->bottom - min_track_height_);
  } else if (bottom) {
    rect->top = start.top;
    rect->bottom = clamp(rect->bottom, rect->top + min_track_height_,
                         rect->top + max_height());
  }
  size_move_current_ = *rect;
}

bool WindowContainer::HandleMessage(UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam,
                                    LRESULT* result) {
  switch (message) {
    case WM_CREATE: {
      SkinManager* manager = SkinManager::global();
      if (manager)
        manager->RegisterWindow(hwnd_, manager->loaded());
      closing_ = false;
      OnWindowCreated();
      std::vector<Control*> children = this->children();
      for (Control* child : children)
        child->SendMessage(UIM_WINDOWCREATED, 0, 0);
      return true;
    }
    case WM_DESTROY: {
      RevokeDragDrop(hwnd_);
      DragLeave();
      std::vector<Control*> children = this->children();
      for (Control* child : children)
        child->SendMessage(UIM_WINDOWDESTROYED, 0, 0);
      OnWindowDestroyed();
      if (SkinManager* manager = SkinManager::global())
        manager->UnregisterWindow(hwnd_);
      return true;
    }
    case WM_SIZE:
      if (size_messages_enabled_)
        OnSize(static_cast<UINT>(wparam));
      return false;
    case WM_ACTIVATE:
      active_ = LOWORD(wparam) != WA_INACTIVE;
      if (active_)
        OnActivate();
      else
        OnDeactivate();
      return Container::HandleMessage(message, wparam, lparam, result);
    case WM_PAINT:
    case UIM_DEFERREDPAINT:
      if (wparam == 0) {
        PaintSteps();
        return true;
      }
      if (IsLayered())
        paint_pending_ = false;
      return Container::HandleMessage(WM_PAINT, wparam, lparam, result);
    case WM_CLOSE:
      closing_ = true;
      close_code_ = static_cast<int>(wparam);
      OnClose();
      SetVisible(false);
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_SHOWWINDOW:
      if (wparam == 1) {
        if (IsLayered()) {
          Invalidate(nullptr);
          SendMessageW(hwnd_, WM_PAINT, 0, 0);
        }
        if (!IsVisible() && lparam == SW_PARENTOPENING) {
          *result = 0;
          return true;
        }
      }
      return false;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      // A window that came above a sibling of a higher layer goes back
      // below it.
      bool arranged = false;
      if (!(position->flags & SWP_NOZORDER) && ::IsWindowVisible(hwnd_) &&
          !(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
        if (WindowContainer* owner = FromHwnd(GetWindow(hwnd_, GW_OWNER)))
          arranged = owner->ArrangeOwnedWindows(nullptr);
      }
      RECT old = GetBounds();
      // Showing and hiding carry no position: the flags say which parts
      // are real.
      RECT now = old;
      if (!(position->flags & SWP_NOMOVE))
        OffsetRect(&now, position->x - now.left, position->y - now.top);
      if (!(position->flags & SWP_NOSIZE)) {
        now.right = now.left + position->cx;
        now.bottom = now.top + position->cy;
      }
      set_bounds_direct(now);
      // A size the system gave (maximize, restore, the size loop) lays the
      // tree out from the old size; WM_SIZE comes after the bounds already
      // changed and could not tell how much.
      if (size_messages_enabled_ &&
          (now.right - now.left != old.right - old.left ||
           now.bottom - now.top != old.bottom - old.top)) {
        OnBoundsChanged(&old, true);
        UpdateWindowRegion();
      }
      if (!(position->flags & SWP_NOMOVE) && bounds_update_depth_ == 0 &&
          (now.left != old.left || now.top != old.top)) {
        FollowWithFloatWindow();
      }
      if (arranged) {
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_GETDLGCODE:
      *result = kWantTab | kWantAllKeys;
      return true;
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return true;
      }
      return false;
    case WM_SYSCOMMAND: {
      UINT command = static_cast<UINT>(wparam & 0xFFF0);
      if (command != SC_MAXIMIZE && command != SC_RESTORE)
        return Container::HandleMessage(message, wparam, lparam, result);
      if (!Container::HandleMessage(message, wparam, lparam, result))
        *result = DefWindowProcW(hwnd_, message, wparam, lparam);
      RECT now = GetBounds();
      OnBoundsChanged(&now, true);
      if (IsLayered())
        SyncNativeWindow();
      else
        UpdateWindowRegion();
      return true;
    }
    case WM_SIZING:
      OnSizing(static_cast<UINT>(wparam), reinterpret_cast<RECT*>(lparam));
      *result = DefWindowProcW(hwnd_, message, wparam, lparam);
      return true;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != hwnd_)
        capture_ = nullptr;
      return false;
    case WM_ENTERSIZEMOVE: {
      in_size_move_ = true;
      size_move_start_ = size_move_current_ = GetBounds();
      int w = 0, h = 0;
      GetChildrenMinSize(&w, &h);
      min_track_width_ = std::max(w, min_width());
      min_track_height_ = std::max(h, min_height());
      return false;
    }
    case WM_EXITSIZEMOVE: {
      in_size_move_ = false;
      RECT window_rect;
      if (GetWindowRect(hwnd_, &window_rect)) {
        RECT now = GetBounds();
        if (window_rect.left != now.left || window_rect.top != now.top ||
            window_rect.right != now.right ||
            window_rect.bottom != now.bottom) {
          SetBounds(&window_rect);
        }
      }
      if (IsLayered())
        SyncNativeWindow();
      return false;
    }
    case UIM_MOVE: {
      RECT now = GetBounds();
      int x = SignedLow(lparam);
      int y = SignedHigh(lparam);
      RECT moved = {x, y, x + now.right - now.left, y + now.bottom - now.top};
      SetBounds(&moved);
      return Container::HandleMessage(message, wparam, lparam, result);
    }
    case UIM_GETLAYER:
      *result = layer_;
      return true;
    case WM_MOUSEACTIVATE:
      if (!popup_running_)
        return Container::HandleMessage(message, wparam, lparam, result);
      *result = MA_NOACTIVATE;
      return true;
    case WM_IME_NOTIFY:
      if (wparam != IMN_OPENCANDIDATE)
        return Container::HandleMessage(message, wparam, lparam, result);
      // The candidate list is an owned window of its own layer.
      *result = DefWindowProcW(hwnd_, message, wparam, lparam);
      ArrangeOwnedWindows(nullptr);
      return true;
    case WM_DISPLAYCHANGE:
      ResetMonitorsRect();
      return Container::HandleMessage(message, wparam, lparam, result);
    default:
      return Container::HandleMessage(message, wparam, lparam, result);
  }
}

void WindowContainer::RemoveChild(Control* child) {
  if (child && child == focused_) {
    focused_ = nullptr;
    child->SendMessage(WM_KILLFOCUS, 0, 0);
  }
  Container::RemoveChild(child);
}

bool WindowContainer::IsLayered() const {
  if (hwnd_ && IsWindow(hwnd_))
    return (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  return layered_;
}

bool WindowContainer::SetLayered(bool layered) {
  bool previous = layered_;
  if (layered == layered_)
    return previous;
  layered_ = layered;
  if (hwnd_) {
    LONG ex_style = GetWindowLongW(hwnd_, GWL_EXSTYLE);
    SetWindowLongW(
        hwnd_, GWL_EXSTYLE,
        layered ? ex_style | WS_EX_LAYERED : ex_style & ~WS_EX_LAYERED);
    paint_pending_ = false;
    region_size_ = RECT{0, 0, 0, 0};
    SyncNativeWindow();
  }
  return previous;
}

void WindowContainer::SetTopMost() {
  top_most_ = true;
  if (hwnd_ && !(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void WindowContainer::ResetCloseState() {
  closing_ = false;
  close_code_ = 0;
}

// static
WindowContainer* WindowContainer::FromHwnd(HWND hwnd) {
  if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
    return nullptr;
  if (GetWindowLongPtrW(hwnd, GWLP_WNDPROC) !=
      reinterpret_cast<LONG_PTR>(&WindowContainer::WindowProc)) {
    return nullptr;
  }
  return reinterpret_cast<WindowContainer*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

namespace {

bool IsNonClientPress(UINT message) {
  return message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK ||
         message == WM_NCRBUTTONDOWN || message == WM_NCRBUTTONDBLCLK ||
         message == WM_NCMBUTTONDOWN;
}

bool IsClientPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
         message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK ||
         message == WM_MBUTTONDOWN;
}

}  // namespace

int WindowContainer::RunPopupLoop(Control* context,
                                  const RECT* bounds,
                                  bool raise) {
  if (popup_running_)
    return 0;
  popup_running_ = true;
  int result = 0;
  if (bounds)
    SetBounds(bounds);
  bool was_visible = IsVisible();
  Control::SetVisible(true);
  if (!was_visible && hwnd_) {
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    OnShow();
  }
  SyncNativeWindow();
  if (raise && hwnd_) {
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  bool quit = false;
  int quit_code = 0;
  bool repost = false;
  MSG message;
  for (;;) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quit_code = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0 || !hwnd_)
      break;
    const UINT id = message.message;
    const bool other = message.hwnd != hwnd_;
    if (id == WM_CLOSE && !other) {
      result = static_cast<int>(message.wParam);
      DispatchMessageW(&message);
      break;
    }
    if (id == WM_KEYDOWN || id == WM_SYSKEYDOWN) {
      result = message.wParam == VK_RETURN ? 1 : 2;
      if (message.wParam == VK_RETURN || message.wParam == VK_MENU ||
          message.wParam == VK_ESCAPE) {
        DispatchMessageW(&message);
        break;
      }
    }
    if (other && IsNonClientPress(id))
      break;
    if (other && IsClientPress(id)) {
      WindowContainer* target =
          context ? FromHwnd(GetAncestor(message.hwnd, GA_ROOT)) : nullptr;
      if (target) {
        POINT point = {SignedLow(message.lParam), SignedHigh(message.lParam)};
        ::ClientToScreen(message.hwnd, &point);
        target->ScreenToClient(&point);
        if (target->HitTest(point.x, point.y, true, true) == context) {
          DispatchMessageW(&message);
          continue;
        }
      }
      // The click still reaches its window, after the pop-up is gone.
      repost = true;
      break;
    }
    if (id == UIM_WINDOWACTIVATED || id == UIM_APPDEACTIVATED) {
      auto* activated = reinterpret_cast<WindowContainer*>(message.wParam);
      bool end = id == UIM_APPDEACTIVATED;
      if (id == UIM_WINDOWACTIVATED && activated != this) {
        end = true;
        POINT cursor;
        if (context && activated && GetCursorPos(&cursor) &&
            activated->ScreenToClient(&cursor) &&
            activated->HitTest(cursor.x, cursor.y, false, true) == context) {
          end = false;
        }
      }
      DispatchMessageW(&message);
      if (end)
        break;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  SetVisible(false);
  popup_running_ = false;
  if (repost) {
    PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
  }
  if (quit)
    PostQuitMessage(quit_code);
  return result;
}

void WindowContainer::BringToFront() {
  if (!hwnd_)
    return;
  DWORD own_thread = GetCurrentThreadId();
  HWND foreground = GetForegroundWindow();
  DWORD foreground_thread =
      foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  bool attached = foreground_thread && foreground_thread != own_thread &&
                  AttachThreadInput(own_thread, foreground_thread, TRUE);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  if (attached)
    AttachThreadInput(own_thread, foreground_thread, FALSE);
  HWND expected = GetFloatWindow() ? GetFloatWindow() : hwnd_;
  if (GetForegroundWindow() == expected)
    return;
  // The system may refuse the foreground while its lock time-out runs.
  DWORD timeout = 0;
  SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  SystemParametersInfoW(
      SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
      reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
}

void WindowContainer::SyncNativeWindow() {
  if (bounds_update_depth_ > 0 || !hwnd_ || IsIconic(hwnd_))
    return;
  Invalidate(nullptr);
  std::vector<WindowControl*> controls;
  CollectWindowControls(&controls);
  if (controls.empty())
    DestroyFloatWindow();
  else
    EnsureFloatWindow();
  // A layered window shows no child windows of its own: they live in the
  // float window over it, shaped to where they are.
  const bool layered = IsLayered();
  HWND parent = layered && float_window_ ? float_window_ : hwnd_;
  const bool shown = ::IsWindowVisible(hwnd_) != FALSE;
  HRGN united = CreateRectRgn(0, 0, 0, 0);
  HWND after = HWND_TOP;
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    WindowControl* control = *it;
    if (!control->GetHwnd())
      control->Create(parent);
    HWND child = control->GetHwnd();
    if (!child)
      continue;
    if (GetParent(child) != parent)
      ::SetParent(child, parent);
    POINT origin = {control->GetLeft(), control->GetTop()};
    control->ParentToWindow(&origin);
    bool visible = shown && control->IsVisible() && control->IsWindowShown();
    SetWindowPos(child, after, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE |
                     (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    after = child;
    if (visible) {
      HRGN piece =
          CreateRectRgn(origin.x, origin.y, origin.x + control->GetWidth(),
                        origin.y + control->GetHeight());
      CombineRgn(united, united, piece, RGN_OR);
      DeleteObject(piece);
    }
  }
  if (float_window_) {
    RECT box;
    const bool show = layered && shown && GetRgnBox(united, &box) != NULLREGION;
    RECT rect;
    GetWindowRect(hwnd_, &rect);
    // The window takes the region it is given; ours stays a copy.
    HRGN given = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(given, united, nullptr, RGN_COPY);
    SetWindowRgn(float_window_, given, FALSE);
    if (float_region_)
      DeleteObject(float_region_);
    float_region_ = united;
    united = nullptr;
    SetWindowPos(float_window_, nullptr, rect.left, rect.top,
                 rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  if (united)
    DeleteObject(united);
  UpdateWindowRegion();
}

void WindowContainer::EnsureFloatWindow() {
  if (float_window_ && IsWindow(float_window_))
    return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW existing = {};
  if (GetClassInfoW(instance, kFloatClassName, &existing) &&
      existing.lpfnWndProc != &WindowContainer::FloatWindowProc) {
    UnregisterClassW(kFloatClassName, instance);
  }
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &WindowContainer::FloatWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kFloatClassName;
  RegisterClassW(&window_class);
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect))
    rect = GetBounds();
  float_window_ = CreateWindowExW(
      0, kFloatClassName, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
      rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
      hwnd_, nullptr, instance, this);
}

void WindowContainer::DestroyFloatWindow() {
  HWND window = float_window_;
  float_window_ = nullptr;
  if (window && IsWindow(window))
    DestroyWindow(window);
  if (float_region_)
    DeleteObject(float_region_);
  float_region_ = nullptr;
}

void WindowContainer::FollowWithFloatWindow() {
  if (!float_window_ || !IsWindow(float_window_) ||
      !::IsWindowVisible(float_window_)) {
    return;
  }
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect))
    return;
  SetWindowPos(float_window_, nullptr, rect.left, rect.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

// static
LRESULT CALLBACK WindowContainer::FloatWindowProc(HWND hwnd,
                                                  UINT message,
                                                  WPARAM wparam,
                                                  LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* owner = reinterpret_cast<WindowContainer*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // Destroyed with its owner: the owner must not destroy it again.
      if (owner && owner->float_window_ == hwnd)
        owner->float_window_ = nullptr;
      break;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (owner && !(position->flags & SWP_NOZORDER) &&
          ::IsWindowVisible(hwnd) && owner->ArrangeOwnedWindows(nullptr)) {
        return 0;
      }
      break;
    }
    case UIM_GETLAYER:
      return kFloatLayer;
    case WM_MOUSEWHEEL:
      if (owner) {
        LRESULT result = 0;
        owner->HandleMessage(message, wparam, lparam, &result);
        return result;
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

namespace {

struct OwnedWindow {
  HWND hwnd;
  int layer;
  bool top_most;
};

}  // namespace

// static
void WindowContainer::CollectOwnedWindows(HWND owner, OwnedPairs* pairs) {
  pairs->clear();
  // Bottom to top: the windows above the owner, in z-order.
  std::vector<OwnedWindow> found;
  for (HWND at = GetWindow(owner, GW_HWNDPREV); at;
       at = GetWindow(at, GW_HWNDPREV)) {
    if (GetWindow(at, GW_OWNER) != owner)
      continue;
    const bool top_most =
        (GetWindowLongW(at, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    int layer = static_cast<int>(SendMessageW(at, UIM_GETLAYER, 0, 0));
    found.push_back({at, layer + (top_most ? 1000 : 0), top_most});
  }
  std::vector<OwnedWindow> sorted = found;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const OwnedWindow& a, const OwnedWindow& b) {
                     return a.layer < b.layer;
                   });
  int highest_below = 0;
  bool any_below = false;
  for (const OwnedWindow& window : found) {
    if (any_below && highest_below > window.layer) {
      // It belongs directly below the lowest window of a higher layer.
      for (const OwnedWindow& partner : sorted) {
        if (partner.layer > window.layer) {
          if (partner.top_most == window.top_most)
            pairs->emplace_back(window.hwnd, partner.hwnd);
          break;
        }
      }
    }
    highest_below =
        any_below ? std::max(highest_below, window.layer) : window.layer;
    any_below = true;
  }
}

bool WindowContainer::ArrangeOwnedWindows(const OwnedPairs* pairs) {
  if (arranging_ || !hwnd_)
    return false;
  arranging_ = true;
  OwnedPairs collected;
  if (!pairs) {
    CollectOwnedWindows(hwnd_, &collected);
    pairs = &collected;
  }
  if (!pairs->empty()) {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(pairs->size()));
    for (auto it = pairs->rbegin(); it != pairs->rend() && batch; ++it) {
      if (!IsWindow(it->first) || !IsWindow(it->second) ||
          !::IsWindowVisible(it->first)) {
        continue;
      }
      batch = DeferWindowPos(
          batch, it->first, it->second, 0, 0, 0, 0,
          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (batch)
      EndDeferWindowPos(batch);
  }
  arranging_ = false;
  return !pairs->empty();
}

bool WindowContainer::SetBlurBehind(bool on) {
  if (on != blur_behind_) {
    LoadDwmApi();
    blur_behind_ = on && IsCompositionEnabled();
    ApplyBlurBehind();
  }
  return blur_behind_;
}

void WindowContainer::ApplyBlurBehind() {
  if (!hwnd_ || !IsCompositionEnabled())
    return;
  const DwmApi& api = LoadDwmApi();
  if (!api.DwmEnableBlurBehindWindow)
    return;
  DWM_BLURBEHIND blur = {};
  blur.dwFlags = DWM_BB_ENABLE;
  blur.fEnable = blur_behind_;
  HRGN region = nullptr;
  if (blur_behind_ && window_shape_) {
    region = RegionToHrgn(window_shape_, 0, 0);
    blur.dwFlags |= DWM_BB_BLURREGION;
    blur.hRgnBlur = region;
  }
  api.DwmEnableBlurBehindWindow(hwnd_, &blur);
  if (region)
    DeleteObject(region);
}

void WindowContainer::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    ++bounds_update_depth_;
    ClearShape();
    const Bitmap* clip = item->GetPicture("ClipPic");
    const int32_t* sep = item->GetRect("ClipSep");
    if (clip && sep) {
      for (int i = 0; i < 4; ++i)
        clip_margins_[i] = sep[i];
      int w = clip->width();
      int h = clip->height();
      clip_picture_rect_ = RECT{w / 2, h / 2, w, h};
      RECT quarters[4] = {{0, 0, w / 2, h / 2},
                          {w / 2, 0, w, h / 2},
                          {0, h / 2, w / 2, h},
                          {w / 2, h / 2, w, h}};
      for (int i = 0; i < 4; ++i) {
        corners_[i] = cairo_region_create();
        RegionFromBitmapAlpha(corners_[i], *clip, quarters[i]);
      }
    }
    const int32_t* borders = item->GetRect("FrameBorders");
    for (int i = 0; i < 4; ++i)
      frame_borders_[i] = borders ? borders[i] : 0;
    region_size_ = RECT{0, 0, 0, 0};
    Container::ApplySkin(layout, item);
    if (--bounds_update_depth_ == 0 && hwnd_ && ::IsWindowVisible(hwnd_))
      SyncNativeWindow();
    else
      UpdateWindowRegion();
    return;
  }
  Container::ApplySkin(layout, item);
}

void WindowContainer::UpdateWindowRegion() {
  const int w = GetWidth();
  const int h = GetHeight();
  if (region_size_.right == w && region_size_.bottom == h)
    return;
  region_size_ = RECT{0, 0, w, h};
  if (window_shape_)
    cairo_region_destroy(window_shape_);
  window_shape_ = nullptr;
  HRGN region = nullptr;
  if (corners_[0]) {
    const int W = clip_picture_rect_.right;
    const int H = clip_picture_rect_.bottom;
    cairo_rectangle_int_t whole = {0, 0, w, h};
    window_shape_ = cairo_region_create_rectangle(&whole);
    const int dx[4] = {0, w - W, 0, w - W};
    const int dy[4] = {0, 0, h - H, h - H};
    for (int i = 0; i < 4; ++i) {
      cairo_region_t* corner = cairo_region_copy(corners_[i]);
      cairo_region_translate(corner, dx[i], dy[i]);
      cairo_region_subtract(window_shape_, corner);
      cairo_region_destroy(corner);
    }
    const int l = clip_margins_[0], t = clip_margins_[1];
    const int r = clip_margins_[2], b = clip_margins_[3];
    const RECT bands[4] = {{0, t, l, h - b},
                           {l, 0, w - r, t},
                           {w - r, t, w, h - b},
                           {l, h - b, w - r, h}};
    for (const RECT& band : bands) {
      if (IsRectEmpty(band))
        continue;
      cairo_rectangle_int_t box = ToCairo(band);
      cairo_region_subtract_rectangle(window_shape_, &box);
    }
    region = RegionToHrgn(window_shape_, 0, 0);
  }
  if (!hwnd_) {
    if (region)
      DeleteObject(region);
    return;
  }
  if (IsLayered()) {
    SetWindowRgn(hwnd_, nullptr, TRUE);
    ApplyBlurBehind();
  } else {
    // The window owns the region it is given; keep a copy of our own.
    HRGN given = nullptr;
    if (region) {
      given = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(given, region, nullptr, RGN_COPY);
    }
    SetWindowRgn(hwnd_, given, TRUE);
  }
  if (window_region_)
    DeleteObject(window_region_);
  window_region_ = region;
}

// Input routing.

Control* WindowContainer::SetFocusedControl(Control* control) {
  if (control && control->CanFocus()) {
    for (Control* node = control->parent(); node; node = node->parent()) {
      if (!node->IsVisible() || !node->IsEnabled(false))
        return nullptr;
    }
  }
  if (control == focused_)
    return control;
  Control* old = focused_;
  focused_ = control;
  if (old)
    old->SendMessage(WM_KILLFOCUS, 0, 0);
  if (!control)
    return nullptr;
  if (control->OwnsNativeWindow()) {
    HWND native = static_cast<WindowControl*>(control)->GetHwnd();
    if (native)
      ::SetFocus(native);
  } else {
    if (hwnd_ && GetFocus() != hwnd_)
      ::SetFocus(hwnd_);
    control->SendMessage(WM_SETFOCUS, 0, 0);
  }
  return control;
}

void WindowContainer::SetCaptureControl(Control* control) {
  capture_ = control;
  if (control) {
    if (hwnd_ && GetCapture() != hwnd_)
      SetCapture(hwnd_);
    POINT origin = {0, 0};
    control->ClientToScreen(&origin);
    SetHoverControl(control, origin.x, origin.y);
  } else if (hwnd_ && GetCapture() == hwnd_) {
    ReleaseCapture();
  }
}

void WindowContainer::SetHoverControl(Control* control,
                                      int screen_x,
                                      int screen_y) {
  if (control == hover_)
    return;
  Control* old = hover_;
  if (old && old != this && !Control::IsDescendantOf(control, old)) {
    POINT point = {screen_x, screen_y};
    old->ScreenToClient(&point);
    old->SendMessage(UIM_MOUSELEAVE, 0, PackPoint(point.x, point.y));
  }
  if (!control) {
    SendMessage(UIM_MOUSELEAVE, 0, 0);
    if (g_last_mouse_window == hwnd_)
      g_last_mouse_window = nullptr;
    hover_ = nullptr;
    return;
  }
  if (g_last_mouse_window != hwnd_) {
    if (g_last_mouse_window && IsWindow(g_last_mouse_window))
      PostMessageW(g_last_mouse_window, WM_MOUSELEAVE, 0, 0);
    g_last_mouse_window = hwnd_;
    POINT point = {screen_x, screen_y};
    ScreenToClient(&point);
    SendMessage(UIM_MOUSEENTER, 0, PackPoint(point.x, point.y));
  }
  if (control != this && !Control::IsDescendantOf(old, control)) {
    POINT point = {screen_x, screen_y};
    control->ScreenToClient(&point);
    control->SendMessage(UIM_MOUSEENTER, 0, PackPoint(point.x, point.y));
  }
  hover_ = control;
}

void WindowContainer::ReleaseControlRefs(Control* control, bool hiding) {
  if (!control)
    return;
  if (Container* container = control->AsContainer()) {
    std::vector<Control*> children = container->children();
    for (Control* child : children)
      ReleaseControlRefs(child, hiding);
  }
  if (!hiding && cancel_ == control)
    cancel_ = nullptr;
  if (focused_ == control) {
    focused_ = nullptr;
    control->SendMessage(WM_KILLFOCUS, 0, 0);
  }
  if (capture_ == control) {
    capture_ = nullptr;
    if (hwnd_ && GetCapture() == hwnd_)
      ReleaseCapture();
  }
  if (hover_ == control) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    SetHoverControl(nullptr, cursor.x, cursor.y);
  }
  if (pressed_control_ == control)
    pressed_control_ = nullptr;
  if (drop_control_ == control)
    drop_control_ = nullptr;
}

Control* WindowContainer::DropControlAt(POINTL point) {
  POINT client = {point.x, point.y};
  if (!hwnd_ || !::ScreenToClient(hwnd_, &client))
    return nullptr;
  return HitTest(client.x, client.y, false, true);
}

HRESULT WindowContainer::SwitchDropControl(Control* control,
                                           DWORD keys,
                                           POINTL point,
                                           DWORD* effect) {
  if (drop_control_)
    drop_control_->DragLeave();
  drop_control_ = control;
  return control->DragEnter(drag_data_, keys, point, effect);
}

HRESULT WindowContainer::DragEnter(IDataObject* data,
                                   DWORD keys,
                                   POINTL point,
                                   DWORD* effect) {
  if (!hwnd_ || !IsWindowEnabled(hwnd_))
    return S_OK;
  HRESULT hr = Control::DragEnter(data, keys, point, effect);
  if (FAILED(hr))
    return hr;
  // A DragEnter without the DragLeave of an earlier drag ends that one.
  DragLeave();
  drag_data_ = data;
  drag_data_->AddRef();
  Control* control = DropControlAt(point);
  if (!control)
    return hr;
  return SwitchDropControl(control, keys, point, effect);
}

HRESULT WindowContainer::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (!drag_data_)
    return S_OK;
  if (!effect)
    return E_INVALIDARG;
  Control* control = DropControlAt(point);
  if (!control) {
    // Off every control: the one it was over is left.
    if (drop_control_)
      drop_control_->DragLeave();
    drop_control_ = nullptr;
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (control != drop_control_)
    return SwitchDropControl(control, keys, point, effect);
  return control->DragOver(keys, point, effect);
}

HRESULT WindowContainer::DragLeave() {
  if (!drag_data_)
    return S_OK;
  if (drop_control_)
    drop_control_->DragLeave();
  drop_control_ = nullptr;
  IDataObject* data = drag_data_;
  drag_data_ = nullptr;
  data->Release();
  return S_OK;
}

HRESULT WindowContainer::Drop(IDataObject* data,
                              DWORD keys,
                              POINTL point,
                              DWORD* effect) {
  if (!drag_data_)
    return S_OK;
  if (!data || !effect)
    return E_INVALIDARG;
  Control* control = DropControlAt(point);
  if (!control) {
    DragLeave();
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (control != drop_control_) {
    DWORD entered = *effect;
    SwitchDropControl(control, keys, point, &entered);
  }
  DragLeave();
  return control->Drop(data, keys, point, effect);
}

bool WindowContainer::PreTranslateMessage(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  Control* target = nullptr;
  if (IsMouseMessage(message)) {
    POINT point = {SignedLow(lparam), SignedHigh(lparam)};
    if (IsWheel(message))
      ScreenToClient(&point);
    target = HitTest(point.x, point.y, true, true);
  }
  if (!target)
    target = this;
  TrackTooltip(message, lparam);
  if (IsWheel(message)) {
    POINT screen = {SignedLow(lparam), SignedHigh(lparam)};
    HWND under = WindowFromPoint(screen);
    DWORD process = 0;
    if (under)
      GetWindowThreadProcessId(under, &process);
    if (under && under != hwnd_ &&
        (process == GetCurrentProcessId() || InsideHostedWindow(under))) {
      // A window that would pass a forwarded wheel on again drops it
      // instead; the window under the cursor routes it as its own.
      if (g_forwarding_wheel)
        return true;
      g_forwarding_wheel = true;
      SendMessageW(under, message, wparam, lparam);
      g_forwarding_wheel = false;
      return true;
    }
  }
  // Only input obeys a disabled target; painting and life-cycle messages
  // of a disabled window keep flowing.
  const bool input = IsMouseMessage(message) || IsKeyMessage(message);
  if (input && !target->IsEnabled(true) && !capture_)
    return true;
  if (message == WM_SETCURSOR && UpdateCursor(lparam))
    return true;
  if (TrackHover(message, lparam, target))
    return true;
  if (RouteMouse(target, message, wparam, lparam, result))
    return true;
  if (HandleTabKey(message, wparam, lparam, result))
    return true;
  if (HandleKeyboard(message, wparam, lparam, result))
    return true;
  NotifyActivation(message, wparam);
  return false;
}

void WindowContainer::TrackTooltip(UINT message, LPARAM lparam) {
  HintWindow* hint = HintWindow::Instance();
  if (message == WM_MOUSEMOVE) {
    int x = SignedLow(lparam);
    int y = SignedHigh(lparam);
    Control* control = HitTest(x, y, false, false);
    std::wstring text;
    bool reset = false;
    if (control) {
      POINT local = {x, y};
      ::ClientToScreen(hwnd_, &local);
      control->ScreenToClient(&local);
      text = control->GetTooltipText(local.x, local.y, &reset);
    }
    POINT screen = {x, y};
    ::ClientToScreen(hwnd_, &screen);
    if (reset)
      hint->Update(std::wstring(), screen, nullptr);
    hint->Update(text, screen, text.empty() ? nullptr : control);
    return;
  }
  if (message == WM_MOUSELEAVE || message == WM_NCMOUSELEAVE) {
    hint->Update(std::wstring(), POINT{0, 0}, nullptr);
    return;
  }
  if (IsKeyMessage(message) || message == WM_NCMOUSEMOVE ||
      message == WM_COMMAND || message == WM_SYSCOMMAND ||
      (message >= WM_LBUTTONDOWN && message <= 0x20E) ||
      message == UIM_WINDOWACTIVATED) {
    hint->Hide();
  }
}

bool WindowContainer::UpdateCursor(LPARAM lparam) {
  if (LOWORD(lparam) != HTCLIENT)
    return false;
  POINT cursor;
  if (!GetCursorPos(&cursor))
    return false;
  ScreenToClient(&cursor);
  Control* control = HitTest(cursor.x, cursor.y, true, true);
  if (!control || !control->IsEnabled(true))
    return false;
  LRESULT ignored = 0;
  return control->HandleMessage(WM_SETCURSOR, 0, lparam, &ignored);
}

bool WindowContainer::TrackHover(UINT message, LPARAM lparam, Control* target) {
  if (message == WM_MOUSELEAVE) {
    leave_tracking_ = false;
  } else if (IsMouseMessage(message) && !IsWheel(message) && !leave_tracking_ &&
             hwnd_) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd_, 0};
    leave_tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (capture_ && capture_ == hover_)
    return false;
  if (IsMouseMessage(message) && !IsWheel(message)) {
    POINT point = {SignedLow(lparam), SignedHigh(lparam)};
    ::ClientToScreen(hwnd_, &point);
    SetHoverControl(target, point.x, point.y);
    return false;
  }
  if (message == WM_MOUSELEAVE) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    SetHoverControl(nullptr, cursor.x, cursor.y);
    return true;
  }
  return false;
}

bool WindowContainer::RouteMouse(Control* target,
                                 UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  if (!IsMouseMessage(message))
    return false;
  POINT screen = {SignedLow(lparam), SignedHigh(lparam)};
  if (!IsWheel(message))
    ::ClientToScreen(hwnd_, &screen);
  if (capture_) {
    POINT local = screen;
    capture_->ScreenToClient(&local);
    if (message == WM_LBUTTONUP)
      pressed_control_ = nullptr;
    capture_->HandleMessage(message, wparam, PackPoint(local.x, local.y),
                            result);
    return true;
  }
  if (message == WM_LBUTTONDOWN) {
    pressed_control_ = target;
  } else if (message == WM_LBUTTONUP && pressed_control_) {
    target = pressed_control_;
    pressed_control_ = nullptr;
  }
  if (!target || target == this)
    return false;
  POINT local = screen;
  target->ScreenToClient(&local);
  for (Control* node = target; node && node != this; node = node->parent()) {
    if (node->HandleMessage(message, wparam, PackPoint(local.x, local.y),
                            result)) {
      return true;
    }
    local.x += node->GetLeft();
    local.y += node->GetTop();
  }
  return false;
}

bool WindowContainer::HandleTabKey(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  if (IsKeyMessage(message) && wparam == VK_TAB) {
    if (focused_ && focused_->WantsTabKey())
      return focused_->HandleMessage(message, wparam, lparam, result);
    if (message == WM_KEYDOWN) {
      std::vector<Control*> stops;
      CollectTabStops(&stops);
      Control* next = nullptr;
      if (!stops.empty()) {
        auto at = std::find(stops.begin(), stops.end(), focused_);
        bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
        if (shift) {
          next = (at != stops.end() && at != stops.begin()) ? *(at - 1)
                                                            : stops.back();
        } else {
          next = (at != stops.end() && at + 1 != stops.end()) ? *(at + 1)
                                                              : stops.front();
        }
      }
      SetFocusedControl(next);
    }
    return true;
  }
  if (message == WM_KILLFOCUS) {
    HWND gaining = reinterpret_cast<HWND>(wparam);
    std::vector<WindowControl*> controls;
    CollectWindowControls(&controls);
    for (WindowControl* control : controls) {
      if (gaining && control->GetHwnd() == gaining) {
        if (focused_ && focused_ != control)
          focused_->SendMessage(WM_KILLFOCUS, 0, 0);
        focused_ = control;
        return false;
      }
    }
    if (focused_)
      focused_->SendMessage(WM_KILLFOCUS, 0, 0);
  } else if (message == WM_SETFOCUS && focused_) {
    focused_->SendMessage(WM_SETFOCUS, 0, 0);
  }
  return false;
}

bool WindowContainer::HandleKeyboard(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  if (!IsKeyMessage(message))
    return false;
  if (focused_ && focused_->HandleMessage(message, wparam, lparam, result))
    return true;
  if (wparam == VK_ESCAPE) {
    if (focused_ && focused_->WantsEscapeKey())
      return false;
    if (cancel_) {
      if (message == WM_KEYDOWN)
        cancel_->OnClick(0, 0);
      return true;
    }
  }
  return false;
}

void WindowContainer::NotifyActivation(UINT message, WPARAM wparam) {
  if (message == WM_ACTIVATE && LOWORD(wparam) == WA_ACTIVE) {
    PostMessageIfAlive(UIM_WINDOWACTIVATED, reinterpret_cast<WPARAM>(this), 0);
  } else if (message == WM_ACTIVATEAPP && !wparam) {
    PostMessageIfAlive(UIM_APPDEACTIVATED, 0, 0);
  }
}

}  // namespace velk_ui
