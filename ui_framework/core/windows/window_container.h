// The root of a control tree and the owner of one native popup window: it
// creates the window (class "qirvo_wnd_base"), passes the window's messages
// through its input routing and its own handler, collects invalidated areas
// into a dirty region and paints the tree into an off-screen canvas that it
// copies to the window, or hands to UpdateLayeredWindow for per-pixel alpha.
// It also shapes the window from the skin's clip picture, carries native
// child windows (in an owned float window while the window is layered) and
// keeps the windows it owns stacked by layer. UI thread only.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_WINDOW_CONTAINER_H_
#define UI_FRAMEWORK_CORE_WINDOWS_WINDOW_CONTAINER_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/base/native_window.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/control_host.h"
#include "ui_framework/core/windows/popup_message_loop.h"

typedef struct _cairo_region cairo_region_t;

namespace velk_ui {

class DIBCanvas;

class WindowContainer : public Container,
                        public ControlHost,
                        public NativeWindowOwner {
 public:
  static const wchar_t kClassName[];

  WindowContainer();
  ~WindowContainer() override;

  // Window face.
  HWND GetHwnd() const override { return hwnd_; }
  // Creates the window (hidden) owned by |owner|; answers it.
  bool Create(HWND owner) override;
  void SyncNativeWindow() override;

  // Class and styles before creation; the default adds WS_SYSMENU and
  // WS_MINIMIZEBOX, and WS_EX_TOPMOST for a top-most window.
  virtual void PreCreateWindow(WNDCLASSW* window_class,
                               DWORD* style,
                               DWORD* ex_style);
  virtual void OnActivate();
  virtual void OnDeactivate();
  virtual void OnShow();
  virtual void OnHide();
  virtual void OnClose();
  // The input routing; true when the message is done.
  virtual bool PreTranslateMessage(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result);
  virtual void OnFinalMessage(HWND hwnd);

  void SetBounds(const RECT* rect) override;
  void SetVisible(bool visible) override;
  const char* GetTypeName() const override;
  void SetText(const wchar_t* text) override;
  // How the desktop (window lists, task bars) names the window, for a
  // window that draws its title as a control of its own: its text stays
  // empty, so the window does not draw it again. Empty: the text names it.
  void SetWindowTitle(const std::wstring& title);
  const std::wstring& window_title() const { return window_title_; }
  void Invalidate(const RECT* rect) override;
  WindowContainer* GetWindowContainer() override { return this; }
  WindowContainer* AsWindowContainer() override { return this; }
  ControlHost* AsControlHost() override { return this; }
  bool ClientToScreen(POINT* point) override;
  bool ScreenToClient(POINT* point) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void RemoveChild(Control* child) override;
  // The window's drop target face (registered in Create): routes a drag to
  // the control under the cursor.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data,
                                      DWORD keys,
                                      POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys,
                                     POINTL point,
                                     DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data,
                                 DWORD keys,
                                 POINTL point,
                                 DWORD* effect) override;

  void ShowWindow(bool show, bool no_activate);
  // A canvas of the window's size (made again when the size changes).
  void EnsureSurface(int width, int height);
  // The whole tree into |canvas|.
  void PaintWindow(Canvas* canvas);
  DIBCanvas* canvas() const { return canvas_.get(); }

  bool IsLayered() const override;
  bool SetLayered(bool layered);
  void SetTopMost();
  // Glass behind the window's shape; stays off without composition.
  // Answers whether it is on.
  bool SetBlurBehind(bool on);
  void ApplyBlurBehind();
  bool blur_behind() const { return blur_behind_; }

  // Owned windows stack by layer: what UIM_GETLAYER answers, 1000 more for
  // a top-most window. Default -100; the float window is -200.
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  // (window, the higher-layer window it must sit directly below).
  using OwnedPairs = std::vector<std::pair<HWND, HWND>>;
  // The windows owned by |owner| that stand above a window of a higher
  // layer, each with the window to go below.
  static void CollectOwnedWindows(HWND owner, OwnedPairs* pairs);
  // Re-stacks this window's owned windows in one batch (|pairs| null:
  // collected here). Answers whether anything was out of order; false
  // while already arranging.
  bool ArrangeOwnedWindows(const OwnedPairs* pairs);

  // Shows the window as a pop-up and loops until a click elsewhere, a key
  // that ends it (Return answers 1, other keys 2), a WM_CLOSE (its wParam),
  // or another window's activation. Clicks on |context| (the control that
  // opened the pop-up) do not end it. Answers 0 when already running.
  virtual int RunPopupLoop(Control* context, const RECT* bounds, bool raise);
  bool popup_running() const { return popup_running_; }
  // Raises the window and makes it the foreground window.
  void BringToFront() override;
  // The window that stands for this one in the foreground (a float window
  // over it); null when there is none.
  virtual HWND GetFloatWindow() const { return float_window_; }

  // Set by WM_CLOSE with its wParam; the modal loop ends on it.
  bool closing() const { return closing_; }
  int close_code() const { return close_code_; }
  void ResetCloseState();

  // Input routing state.
  Control* SetFocusedControl(Control* control) override;
  void SetCaptureControl(Control* control) override;
  void SetHoverControl(Control* control, int screen_x, int screen_y);
  void ReleaseControlRefs(Control* control, bool hiding) override;
  Control* focused_control() const override { return focused_; }
  Control* capture_control() const override { return capture_; }
  Control* hover_control() const { return hover_; }
  Control* pressed_control() const { return pressed_control_; }
  Control* drop_control() const { return drop_control_; }
  IDataObject* drag_data() const { return drag_data_; }
  Control* cancel_control() const { return cancel_; }
  void set_cancel_control(Control* control) { cancel_ = control; }
  bool paint_pending() const { return paint_pending_; }

  // The shape from "ClipPic" and "ClipSep" for the current size; null
  // without a clip picture.
  void UpdateWindowRegion();
  const cairo_region_t* window_shape() const { return window_shape_; }
  const int* frame_borders() const { return frame_borders_; }
  const int* clip_margins() const { return clip_margins_; }

  using Window::IsWindowVisible;

  // The framework window of |hwnd| on this thread; null for other windows.
  static WindowContainer* FromHwnd(HWND hwnd);

 protected:
  virtual void OnSize(UINT type);
  void OnSizing(UINT edge, RECT* rect);
  void set_no_pre_translate(bool skip) { no_pre_translate_ = skip; }
  // For pop-ups that run a loop of their own instead of RunPopupLoop.
  void set_popup_running(bool running) { popup_running_ = running; }
  int bounds_update_depth() const { return bounds_update_depth_; }
  bool in_size_move() const { return in_size_move_; }

 private:
  // What one message does to RunPopupLoop's loop; sets |result| when it
  // gives the loop's answer.
  PopupMessageLoop::Step PopupStep(const MSG& message,
                                   Control* context,
                                   int* result);

  // The float window's messages reach its owner through this.
  class FloatWindowOwner : public NativeWindowOwner {
   public:
    explicit FloatWindowOwner(WindowContainer* container)
        : container_(container) {}
    bool HandleNativeMessage(HWND hwnd,
                             UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) override;
    void OnNativeWindowDestroyed(HWND hwnd) override;

   private:
    WindowContainer* const container_;
  };

  // NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowCreated(HWND hwnd) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;

  // Each answers one message of HandleMessage's table (or passes it on).
  bool HandleCreate(UINT message,
                    WPARAM wparam,
                    LPARAM lparam,
                    LRESULT* result);
  bool HandleDestroy(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result);
  bool HandleSize(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleActivate(UINT message,
                      WPARAM wparam,
                      LPARAM lparam,
                      LRESULT* result);
  bool HandlePaint(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleClose(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleEraseBackground(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result);
  bool HandleShowWindow(UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        LRESULT* result);
  bool HandleWindowPosChanged(UINT message,
                              WPARAM wparam,
                              LPARAM lparam,
                              LRESULT* result);
  bool HandleGetDlgCode(UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        LRESULT* result);
  bool HandleSysKeyDown(UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        LRESULT* result);
  bool HandleSysCommand(UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        LRESULT* result);
  bool HandleSizing(UINT message,
                    WPARAM wparam,
                    LPARAM lparam,
                    LRESULT* result);
  bool HandleCaptureChanged(UINT message,
                            WPARAM wparam,
                            LPARAM lparam,
                            LRESULT* result);
  bool HandleEnterSizeMove(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result);
  bool HandleExitSizeMove(UINT message,
                          WPARAM wparam,
                          LPARAM lparam,
                          LRESULT* result);
  bool HandleMove(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleGetLayer(UINT message,
                      WPARAM wparam,
                      LPARAM lparam,
                      LRESULT* result);
  bool HandleMouseActivate(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result);
  bool HandleImeNotify(UINT message,
                       WPARAM wparam,
                       LPARAM lparam,
                       LRESULT* result);
  bool HandleDisplayChange(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result);
  void PaintSteps();
  void OnWatchdog();
  void ClearShape();
  void EnsureFloatWindow();
  void DestroyFloatWindow();
  // Moves the float window onto the window after a move of its own.
  void FollowWithFloatWindow();

  // Routing steps.
  void TrackTooltip(UINT message, LPARAM lparam);
  bool UpdateCursor(LPARAM lparam);
  bool TrackHover(UINT message, LPARAM lparam, Control* target);
  bool RouteMouse(Control* target,
                  UINT message,
                  WPARAM wparam,
                  LPARAM lparam,
                  LRESULT* result);
  bool HandleTabKey(UINT message,
                    WPARAM wparam,
                    LPARAM lparam,
                    LRESULT* result);
  bool HandleKeyboard(UINT message,
                      WPARAM wparam,
                      LPARAM lparam,
                      LRESULT* result);
  void NotifyActivation(UINT message, WPARAM wparam);
  // The control a drag at |point| (screen) is over, or null.
  Control* DropControlAt(POINTL point);
  // Makes |control| the drop control: DragLeave to the old one, DragEnter
  // to the new one (its answer).
  HRESULT SwitchDropControl(Control* control,
                            DWORD keys,
                            POINTL point,
                            DWORD* effect);

  HWND hwnd_ = nullptr;
  std::wstring window_title_;
  // Carries the native children while the window is layered; owned by this
  // window, destroyed before it.
  HWND float_window_ = nullptr;
  FloatWindowOwner float_owner_{this};
  // Our copy of the float window's shape (the window owns the one it got).
  HRGN float_region_ = nullptr;
  bool layered_ = false;
  bool blur_behind_ = false;
  bool arranging_ = false;
  Control* focused_ = nullptr;
  cairo_region_t* dirty_;
  std::unique_ptr<DIBCanvas> canvas_;
  Control* hover_ = nullptr;
  Control* capture_ = nullptr;
  bool paint_pending_ = false;
  cairo_region_t* window_shape_ = nullptr;
  cairo_region_t* corners_[4] = {};
  RECT clip_picture_rect_ = {0, 0, 0, 0};
  int clip_margins_[4] = {};
  int frame_borders_[4] = {};
  HRGN window_region_ = nullptr;
  RECT region_size_ = {0, 0, 0, 0};
  bool no_pre_translate_ = false;
  bool in_size_move_ = false;
  RECT size_move_current_ = {0, 0, 0, 0};
  RECT size_move_start_ = {0, 0, 0, 0};
  int min_track_width_ = 0;
  int min_track_height_ = 0;
  bool leave_tracking_ = false;
  bool active_ = false;
  Control* cancel_ = nullptr;
  Control* pressed_control_ = nullptr;
  // A drag over the window: the control it is over, and one reference to
  // its data between DragEnter and DragLeave or Drop.
  Control* drop_control_ = nullptr;
  IDataObject* drag_data_ = nullptr;
  bool top_most_ = false;
  int layer_ = -100;
  int bounds_update_depth_ = 0;
  bool size_messages_enabled_ = true;
  DWORD last_paint_time_ = 0;
  DWORD creation_time_ = 0;
  bool closing_ = false;
  int close_code_ = 0;
  bool popup_running_ = false;
  void* watchdog_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_WINDOW_CONTAINER_H_
