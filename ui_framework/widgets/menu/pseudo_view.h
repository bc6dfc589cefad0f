// The light container every menu view derives from: typed mouse and key
// events, preferred sizes, layout on a change of bounds, scrolling a
// rectangle into view through the parents, and a drop-target face that
// asks the views upwards whether they take a drop (no menu view does).

#ifndef UI_FRAMEWORK_WIDGETS_MENU_PSEUDO_VIEW_H_
#define UI_FRAMEWORK_WIDGETS_MENU_PSEUDO_VIEW_H_

#include "ui_framework/core/controls/container.h"

struct IDropTargetHelper;

namespace velk_ui {

class KeyEvent;
class MouseEvent;

namespace internal {

class PseudoView : public Container {
 public:
  PseudoView();
  ~PseudoView() override;

  // The control of the window under |point| (this view's coordinates):
  // this view for a hit on itself or an ancestor, else the hit control.
  virtual Control* GetEventHandlerForPoint(POINT point);
  virtual RECT GetInsets() const;
  virtual SIZE GetPreferredSize();
  // |rect| in this view's coordinates.
  virtual void ScrollRectToVisible(const RECT& rect);
  virtual bool CanDrop(IDataObject* data);
  virtual Container* GetParentView();
  virtual void Layout(const RECT& bounds);
  virtual void OnDragEntered(IDataObject* data, const MouseEvent* event);
  virtual void OnDragExited();
  // 0 none, 1 move, 2 copy, 4 link.
  virtual int OnDragUpdated(IDataObject* data, const MouseEvent* event);
  virtual bool OnMouseDoubleClick(const MouseEvent& event);
  virtual bool OnKeyPressed(const KeyEvent& event);
  virtual bool OnKeyReleased(const KeyEvent& event);
  virtual void OnMouseExited(const MouseEvent& event);
  virtual bool OnMouseMoved(const MouseEvent& event);
  virtual bool OnMousePressed(const MouseEvent& event);
  virtual bool OnMouseReleased(const MouseEvent& event);
  bool OnMouseWheel(const MouseEvent& event) override;
  virtual int OnPerformDrop(IDataObject* data,
                            const MouseEvent* event,
                            int operation);

  void SetBounds(const RECT* rect) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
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

  bool view_pressed() const { return view_pressed_; }
  // (x, y) of this view in its window's client coordinates.
  POINT OffsetInWindow() const;

 private:
  bool DispatchEvent(const MSG& message);
  // The first view from |from| upwards that takes a drop, or null.
  static PseudoView* FindDropTarget(Control* from, IDataObject* data);
  bool ContainsScreenPoint(POINTL point, POINT* local);
  static IDropTargetHelper* DragImage();

  bool view_pressed_ = false;
  IDataObject* drag_data_ = nullptr;
};

}  // namespace internal
}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_PSEUDO_VIEW_H_
