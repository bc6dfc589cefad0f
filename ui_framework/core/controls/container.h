// A control that holds controls: children in z-order (painting, hit
// testing) and in tab order (keyboard navigation), the anchor layout when
// its bounds change, skin and window notices passed down the tree, and an
// optional nine-grid frame picture ("FramePic" with its centre "FrameSep").

#ifndef UI_FRAMEWORK_CORE_CONTROLS_CONTAINER_H_
#define UI_FRAMEWORK_CORE_CONTROLS_CONTAINER_H_

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui_framework/core/controls/control.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

class WindowControl;

class Container : public Control {
 public:
  enum ChildList { kZOrder, kTabOrder };

  Container();
  ~Container() override;

  // Appends |child| to both lists; the container owns it from then on and
  // deletes it with itself. A child listed here already (held) stays where
  // it is and becomes owned. Answers the child, for the caller to keep a
  // pointer to while the tree lives.
  template <typename T>
  T* AddChild(std::unique_ptr<T> child) {
    T* added = child.get();
    AddOwnedChild(std::unique_ptr<Control>(std::move(child)));
    return added;
  }
  // Appends a child whose caller keeps it alive (a member, or a shared
  // pointer to a control that outlives this tree): the container never
  // deletes it, and its destructor takes it off the lists. A child this
  // container has already (a radio button its group took as it was made)
  // stays where it is and becomes held.
  int AddHeldChild(Control* child);
  // Appends to both lists and answers the new last index; -1 for null. A
  // child not added held before is owned, as by AddChild(unique_ptr).
  virtual int AddChild(Control* child);
  // Detaches without deleting; a child the container owned is its
  // caller's from then on.
  virtual void RemoveChild(Control* child);
  // Detaches every child |which| names, without deleting, in one pass over
  // the lists (RemoveChild one by one costs a search of the lists each).
  // RemoveChild overrides are not called.
  void DetachChildren(const std::function<bool(Control*)>& which);
  // The smallest size that keeps every visible child at its minimum size.
  virtual void GetChildrenMinSize(int* width, int* height);
  // The control under (x, y) of this container's coordinates.
  virtual Control* HitTest(int x,
                           int y,
                           bool include_disabled,
                           bool skip_all_transparent);

  void SetVisible(bool visible) override;
  RECT* ApplyConstraints(RECT* rect) override;
  void OnBoundsChanged(const RECT* old_bounds, bool force) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  bool OnMouseHWheel(const MouseEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnKeyUp(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  bool CanFocus() const override;
  const char* GetTypeName() const override;
  std::vector<SkinTarget*> GetSkinChildren() override;
  Container* AsContainer() override { return this; }

  // Moves |child| to |index| of one list; -1 when it is not there.
  int SetChildIndex(Control* child, ChildList list, int index);
  // Steps back from |position| (an index into the z-order list, exclusive)
  // to the next visible child containing (x, y); answers the index just
  // after it, or 0 when there is none.
  int ChildAtPoint(int position, int x, int y) const;
  void CollectTabStops(std::vector<Control*>* stops);
  void CollectWindowControls(std::vector<WindowControl*>* controls);
  void PaintChildren(Canvas* canvas);

  const std::vector<Control*>& children() const { return z_order_; }
  const std::vector<Control*>& tab_order() const { return tab_order_; }
  const Bitmap* frame_picture() const { return frame_picture_; }
  const RECT* frame_center() const {
    return has_frame_center_ ? &frame_center_ : nullptr;
  }
  void SetFrame(const Bitmap* picture, const RECT* center);

 private:
  void AddOwnedChild(std::unique_ptr<Control> child);

  std::vector<Control*> z_order_;
  std::vector<Control*> tab_order_;
  const Bitmap* frame_picture_ = nullptr;
  // The frame came from a skin (not from SetFrame).
  bool frame_from_skin_ = false;
  RECT frame_center_ = {0, 0, 0, 0};
  bool has_frame_center_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_CONTROLS_CONTAINER_H_
