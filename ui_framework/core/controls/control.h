// The base of every element of the skinned interface. A control has no
// native window: it lives in a tree whose root, a WindowContainer, owns the
// window, routes its messages into the tree and paints the tree off-screen.
// A control keeps its bounds in its parent's coordinates, its flags, text,
// skin element name and event functions, and turns window messages into
// virtual events. Every control is also a drop target, which refuses every
// drop unless a widget overrides it, and a drop source, which drops on the
// release of the left button and cancels on Escape. Controls are not
// reference counted: AddRef and Release of both faces answer 1. UI thread
// only.

#ifndef UI_FRAMEWORK_CORE_CONTROLS_CONTROL_H_
#define UI_FRAMEWORK_CORE_CONTROLS_CONTROL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/ole.h"
#include "platform/user.h"
#include "platform/window_manager.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_target.h"

// A control that keeps a text of its own (a label, a tree row) declares its
// SetText(const std::wstring&) between these: it hides SetText(const
// wchar_t*) on purpose, so its callers' literals reach the text it draws.
#if defined(__clang__)
#define VELK_OWN_SET_TEXT_BEGIN    \
  _Pragma("clang diagnostic push") \
      _Pragma("clang diagnostic ignored \"-Woverloaded-virtual\"")
#define VELK_OWN_SET_TEXT_END _Pragma("clang diagnostic pop")
#else
#define VELK_OWN_SET_TEXT_BEGIN
#define VELK_OWN_SET_TEXT_END
#endif

namespace velk_ui {

class Canvas;
class Container;
class ControlHost;
class KeyEvent;
class MouseEvent;
class SkinItem;
class WindowContainer;

class Control : public IDropTarget, public IDropSource, public SkinTarget {
 public:
  typedef std::function<void(Control*)> ControlFunction;
  typedef std::function<void(bool layout, SkinItem* item)> SkinFunction;
  typedef std::function<void(Control*, bool gained)> FocusFunction;
  // The bounds before a change, and whether they changed (or were forced).
  typedef std::function<void(Control*, const RECT& old_bounds, bool changed)>
      BoundsFunction;

  static const int kMaxSize = 9999;

  Control();
  virtual ~Control();

  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual int GetLeft() const;
  virtual int GetTop() const;
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual RECT GetBounds() const;
  // Clamped by the size constraints; null means an empty rectangle.
  virtual void SetBounds(const RECT* rect);
  virtual bool IsVisible() const;
  virtual void SetVisible(bool visible);
  // With |include_ancestors| also false when any ancestor is disabled.
  virtual bool IsEnabled(bool include_ancestors) const;
  virtual void SetEnabled(bool enabled);
  virtual bool CanFocus() const;
  bool HasFocus() const;
  virtual bool SetFocus(bool focus);
  virtual std::wstring GetTooltipText(int x, int y, bool* reset_delay);
  virtual bool WantsTabKey() const;
  virtual bool WantsReturnKey() const;
  virtual bool WantsEscapeKey() const;
  virtual void SetTabIndex(int index);
  // The skin finds the control's class element by this name.
  const char* GetTypeName() const override;
  virtual void SetText(const wchar_t* text);
  const std::wstring& text() const { return text_; }
  int GetTag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  virtual void SetParent(Container* parent);
  Container* parent() const { return parent_; }
  virtual bool ClipsToBounds() const;
  // Records the area (local coordinates; the whole control when null) for
  // the window's next paint.
  virtual void Invalidate(const RECT* rect);
  virtual WindowContainer* GetWindowContainer();
  // The window at the root of the tree, as the controls see it; null
  // outside a window.
  ControlHost* GetControlHost();
  virtual bool ClientToScreen(POINT* point);
  virtual bool ScreenToClient(POINT* point);
  virtual int GetKindId() const;
  virtual void BringToFront();
  virtual void SetMouseTransparent(bool transparent);
  bool mouse_transparent() const { return mouse_transparent_; }
  virtual RECT* ApplyConstraints(RECT* rect);
  virtual void OnBoundsChanged(const RECT* old_bounds, bool force);
  virtual bool HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result);
  virtual void OnClick(int x, int y);
  virtual void OnRightClick(int x, int y);
  // Window-client coordinates.
  virtual void OnDoubleClick(int x, int y);
  // Draws the control in its own coordinates.
  virtual void Paint(Canvas* canvas);
  // The mouse, cracked here once from the window's messages: the event's
  // point is in the control's own coordinates. Each answers whether the
  // control took the message.
  virtual bool OnMouseDown(const MouseEvent& event);
  virtual bool OnMouseMove(const MouseEvent& event);
  virtual bool OnMouseUp(const MouseEvent& event);
  virtual bool OnMouseWheel(const MouseEvent& event);
  virtual bool OnMouseHWheel(const MouseEvent& event);
  // The keyboard, cracked here once: presses and releases carry the key,
  // character messages the character.
  virtual bool OnKeyDown(const KeyEvent& event);
  virtual bool OnKeyUp(const KeyEvent& event);
  virtual bool OnChar(const KeyEvent& event);
  virtual void OnMouseEnter(int x, int y);
  virtual void OnMouseLeave();
  virtual void ApplySkin(bool layout, SkinItem* item);
  virtual void OnSkinChanged();
  virtual void OnLinkedControlDestroyed(Control* control);
  virtual void OnWindowCreated();
  virtual void OnWindowDestroyed();

  // Both faces: IID_IUnknown only.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // Drop target face.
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
  // Drop source face.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape_pressed,
                                              DWORD key_state) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
  // A drag this control started was cancelled, or dropped with the cursor
  // at |cursor| (screen).
  virtual void OnDragCancel();
  virtual void OnDragDrop(POINT* cursor);

  // Skin target face.
  const char* GetSkinElementName() const override;
  SkinTarget* GetSkinParent() override;
  std::vector<SkinTarget*> GetSkinChildren() override;
  LRESULT SendSkinMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // The kind of the control without a cast.
  virtual Container* AsContainer() { return nullptr; }
  virtual WindowContainer* AsWindowContainer() { return nullptr; }
  virtual ControlHost* AsControlHost() { return nullptr; }
  // Controls with a native window of their own paint themselves.
  virtual bool OwnsNativeWindow() const { return false; }

  LRESULT SendMessage(UINT message, WPARAM wparam, LPARAM lparam);
  RECT GetLocalRect() const;
  RectF GetLocalRectF() const;
  bool HasCapture() const;
  // Takes the keyboard focus from another control of the window.
  void DropWindowFocus();
  static bool IsDescendantOf(const Control* control, const Control* ancestor);
  static void Link(Control* a, Control* b);
  static void Unlink(Control* a, Control* b);

  void SetMouseEnterHandler(ControlFunction function);
  void SetMouseLeaveHandler(ControlFunction function);
  void SetSkinHandler(SkinFunction function);
  void SetFocusHandler(FocusFunction function);
  void SetClickHandler(ControlFunction function);
  void SetRightClickHandler(ControlFunction function);
  // Called by the controls that report their bounds (list rows and lists).
  void SetBoundsHandler(BoundsFunction function);
  const BoundsFunction& bounds_function() const { return bounds_function_; }

  // The skin element's name; not owned (element names are literals).
  const char* element_name() const { return element_name_; }
  void set_element_name(const char* name) { element_name_ = name; }
  const RECT& requested_bounds() const { return requested_bounds_; }
  const RECT& skin_position() const { return skin_position_; }
  void SetMinSize(int width, int height);
  void SetMaxSize(int width, int height);
  int min_width() const { return min_width_; }
  int min_height() const { return min_height_; }
  int max_width() const { return max_width_; }
  int max_height() const { return max_height_; }
  uint8_t anchors() const { return anchors_; }
  void set_anchors(uint8_t anchors) { anchors_ = anchors; }
  int text_size() const { return text_size_; }
  void set_text_size(int size) { text_size_ = size; }
  uint32_t text_color() const { return text_color_; }
  void set_text_color(uint32_t color) { text_color_ = color; }
  bool pressed() const { return pressed_; }
  bool tab_stop() const { return tab_stop_; }
  void set_tab_stop(bool tab_stop) { tab_stop_ = tab_stop; }
  bool position_from_skin() const { return position_from_skin_; }
  void set_position_from_skin(bool from_skin) {
    position_from_skin_ = from_skin;
  }
  void set_focus_on_click(bool focus) { focus_on_click_ = focus; }
  void set_no_focus(bool no_focus) { no_focus_ = no_focus; }
  int center_offset_x() const { return center_offset_x_; }
  int center_offset_y() const { return center_offset_y_; }
  int cursor_id() const { return cursor_id_; }
  void set_cursor_id(int id) { cursor_id_ = id; }
  const std::wstring& tooltip() const { return tooltip_; }
  void set_tooltip(const std::wstring& tooltip) { tooltip_ = tooltip; }
  bool capture_on_press() const { return capture_on_press_; }
  void set_capture_on_press(bool capture) { capture_on_press_ = capture; }
  // Whether the control's input is offered to the event recorders.
  bool record_events() const { return record_events_; }
  void set_record_events(bool record) { record_events_ = record; }
  const std::vector<Control*>& links() const { return links_; }

  // The system cursor of an id (IDC_ARROW and friends); null for others.
  static HCURSOR CursorFor(int id);

 protected:
  // A container keeps its children's parent pointers.
  friend class Container;

  void set_bounds_direct(const RECT& bounds) { bounds_ = bounds; }
  const RECT& dirty_area() const { return dirty_area_; }
  void clear_dirty_area() { dirty_area_ = RECT{0, 0, 0, 0}; }
  void ClearEventFunctions();

 private:
  bool HandlePress(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleRelease(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result);
  void HandleDoubleClick(UINT message, WPARAM wparam, LPARAM lparam);

  RECT bounds_ = {0, 0, 0, 0};
  RECT requested_bounds_ = {0, 0, 0, 0};
  RECT skin_position_ = {0, 0, 0, 0};
  int min_width_ = 0;
  int max_width_ = kMaxSize;
  int min_height_ = 0;
  int max_height_ = kMaxSize;
  uint8_t anchors_ = 3;
  bool visible_ = true;
  bool enabled_ = true;
  const char* element_name_ = nullptr;
  std::wstring text_;
  int text_size_ = 12;
  uint32_t text_color_ = 0xFF000000;
  int tag_ = 0;
  Container* parent_ = nullptr;
  RECT dirty_area_ = {0, 0, 0, 0};
  bool pressed_ = false;
  bool tab_stop_ = true;
  bool position_from_skin_ = true;
  bool focus_on_click_ = false;
  bool no_focus_ = false;
  int center_offset_x_ = 0;
  int center_offset_y_ = 0;
  std::vector<Control*> links_;
  ControlFunction mouse_enter_;
  ControlFunction mouse_leave_;
  SkinFunction skin_;
  FocusFunction focus_;
  ControlFunction click_;
  ControlFunction right_click_;
  BoundsFunction bounds_function_;
  // Whether the parent deletes this control with itself; a container sets
  // it as the control is added (owned unless added held).
  bool owned_by_parent_ = true;
  int cursor_id_ = 0x7F00;
  std::wstring tooltip_;

 protected:
  bool mouse_transparent_ = false;

 private:
  bool capture_on_press_ = true;
  bool record_events_ = true;
};

// A control its owner holds by a shared pointer rather than through a child
// list, named after its skin element; the owner adds it with AddHeldChild.
template <typename T, typename... Args>
std::shared_ptr<T> MakeHeldControl(const char* element_name, Args... args) {
  auto control = std::make_shared<T>(args...);
  control->set_element_name(element_name);
  return control;
}

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_CONTROLS_CONTROL_H_
