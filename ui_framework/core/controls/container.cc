/*
 * Keeps the same child pointers in two lists, one for stacking and one for keyboard order.
 * Painting walks the stacking list forwards and hit testing walks it backwards, so the last child
 * is on top. Messages and bounds changes enter at a container, which passes them to its children;
 * a child container repeats the step. Those loops run over a copy of the list, so a handler that
 * changes the list doesn't disturb them. A flag on the child decides whether the destructor
 * deletes it or lets it go.
 */
#include "ui_framework/core/controls/container.h"

#include <algorithm>
#include <memory>

#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/control_host.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_attribute.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

Container::Container() {
  // HitTest looks through a transparent container to its children and siblings, and the input
  // handlers below answer false while this is set.
  mouse_transparent_ = true;
}

Container::~Container() {
  ClearEventFunctions();
  SetParent(nullptr);
  // Front child first, as ever, but each taken from the back of the
  // reversed list: one pass however many children there are. The rest
  // stay listed meanwhile, so a child whose destructor deletes a sibling
  // it owns still has that sibling removed from here, never deleted twice.
  tab_order_.clear();
  std::reverse(z_order_.begin(), z_order_.end());
  while (!z_order_.empty()) {
    Control* child = z_order_.back();
    z_order_.pop_back();
    // Cut before the delete, so the child's destructor finds no parent whose lists it would have
    // to leave.
    child->parent_ = nullptr;
    if (child->owned_by_parent_)
      delete child;
  }
}

void Container::AddOwnedChild(std::unique_ptr<Control> child) {
  if (!child)
    return;
  child->owned_by_parent_ = true;
  // A child listed here already (a row joins its view as it is made) stays
  // where it is and becomes owned.
  if (child->parent_ == this) {
    // The list entry now carries the ownership; without the release the child would be deleted on
    // return while still listed.
    child.release();
    return;
  }
  AddChild(child.release());
}

int Container::AddHeldChild(Control* child) {
  if (!child)
    return -1;
  child->owned_by_parent_ = false;
  if (child->parent_ == this) {
    auto found = std::find(z_order_.begin(), z_order_.end(), child);
    return static_cast<int>(found - z_order_.begin());
  }
  return AddChild(child);
}

// Neither list is searched first, so the child must not be listed yet. The ownership flag is left
// as it was, which is why the two wrappers above set it before coming here.
int Container::AddChild(Control* child) {
  DCHECK_ON_UI_THREAD();
  if (!child)
    return -1;
  z_order_.push_back(child);
  tab_order_.push_back(child);
  child->parent_ = this;
  Invalidate(nullptr);
  return static_cast<int>(z_order_.size()) - 1;
}

// The ownership flag survives removal: a child that was owned here is owned again by the next
// container that takes it through AddChild.
void Container::RemoveChild(Control* child) {
  DCHECK_ON_UI_THREAD();
  if (!child)
    return;
  auto in_z = std::find(z_order_.begin(), z_order_.end(), child);
  if (in_z != z_order_.end())
    z_order_.erase(in_z);
  tab_order_.erase(std::remove(tab_order_.begin(), tab_order_.end(), child),
                   tab_order_.end());
  if (ControlHost* window = GetControlHost())
    window->ReleaseControlRefs(child, false);
  child->parent_ = nullptr;
  Invalidate(nullptr);
}

// The predicate runs three times for a child, once to collect and once per list, so it must give
// the same answer each time and not depend on the order of calls.
void Container::DetachChildren(const std::function<bool(Control*)>& which) {
  DCHECK_ON_UI_THREAD();
  std::vector<Control*> detached;
  // The standard algorithms take their predicate by value; this wrapper copies a reference instead
  // of the whole std::function.
  auto leaving = [&which](Control* child) { return which(child); };
  for (Control* child : z_order_) {
    if (leaving(child))
      detached.push_back(child);
  }
  if (detached.empty())
    return;
  z_order_.erase(std::remove_if(z_order_.begin(), z_order_.end(), leaving),
                 z_order_.end());
  tab_order_.erase(
      std::remove_if(tab_order_.begin(), tab_order_.end(), leaving),
      tab_order_.end());
  ControlHost* window = GetControlHost();
  for (Control* child : detached) {
    if (window)
      window->ReleaseControlRefs(child, false);
    child->parent_ = nullptr;
  }
  Invalidate(nullptr);
}

void Container::GetChildrenMinSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  for (Control* child : z_order_) {
    if (!child->IsVisible())
      continue;
    int w = 0, h = 0;
    if (Container* container = child->AsContainer()) {
      container->GetChildrenMinSize(&w, &h);
    } else {
      // A child tied to both sides keeps its margins, so they add to its minimum: in a container
      // 300 wide, a child 200 wide with minimum 100 needs 100 + 300 - 200 = 200. Other anchorings
      // ask for nothing.
      uint8_t anchors = child->anchors();
      if ((anchors & kAnchorLeft) && (anchors & kAnchorRight))
        w = child->min_width() + GetWidth() - child->GetWidth();
      if ((anchors & kAnchorTop) && (anchors & kAnchorBottom))
        h = child->min_height() + GetHeight() - child->GetHeight();
    }
    *width = std::max(*width, w);
    *height = std::max(*height, h);
  }
}

int Container::ChildAtPoint(int position, int x, int y) const {
  if (!RectContains(GetLocalRect(), x, y))
    return 0;
  // The answer is index + 1 so that 0 can mean none. With three children, a hit on index 2 answers
  // 3; the caller goes on below it by passing 2, which starts at index 1.
  for (int i = position - 1; i >= 0; --i) {
    Control* child = z_order_[i];
    if (child->IsVisible() && RectContains(child->GetBounds(), x, y))
      return i + 1;
  }
  return 0;
}

Control* Container::HitTest(int x,
                            int y,
                            bool include_disabled,
                            bool skip_all_transparent) {
  int position = ChildAtPoint(static_cast<int>(z_order_.size()), x, y);
  while (position > 0) {
    Control* child = z_order_[position - 1];
    // A disabled child is passed over with its whole subtree, and the search goes on with the
    // siblings beneath it.
    bool passed_over = !include_disabled && !child->IsEnabled(false);
    if (!passed_over) {
      // Descendants are asked before the container itself, so the deepest match wins.
      if (Container* container = child->AsContainer()) {
        Control* found =
            container->HitTest(x - child->GetLeft(), y - child->GetTop(),
                               include_disabled, skip_all_transparent);
        if (found)
          return found;
      }
      if (!child->mouse_transparent())
        return child;
      // A transparent child can still be the answer if it has tooltip text at this point, unless
      // the caller rules that out.
      if (!skip_all_transparent) {
        bool reset = false;
        if (!child
                 ->GetTooltipText(x - child->GetLeft(), y - child->GetTop(),
                                  &reset)
                 .empty()) {
          return child;
        }
      }
    }
    position = ChildAtPoint(position - 1, x, y);
  }
  return nullptr;
}

void Container::SetVisible(bool visible) {
  if (visible == IsVisible())
    return;
  Control::SetVisible(visible);
  if (ControlHost* window = GetControlHost())
    window->SyncNativeWindow();
  Invalidate(nullptr);
}

RECT* Container::ApplyConstraints(RECT* rect) {
  int min_w = 0, min_h = 0;
  GetChildrenMinSize(&min_w, &min_h);
  int stored_w = min_width();
  int stored_h = min_height();
  // The children's needs raise the minimum just for this one clamp. With a stored 50 and children
  // needing 200, the base clamps to 200 and 50 is put back, so the container can shrink again once
  // those children go.
  SetMinSize(std::max(stored_w, min_w), std::max(stored_h, min_h));
  Control::ApplyConstraints(rect);
  SetMinSize(stored_w, stored_h);
  return rect;
}

void Container::OnBoundsChanged(const RECT* old_bounds, bool force) {
  RECT now = GetBounds();
  const int old_width = old_bounds->right - old_bounds->left;
  const int old_height = old_bounds->bottom - old_bounds->top;
  if (now.left != old_bounds->left || now.top != old_bounds->top ||
      now.right != old_bounds->right || now.bottom != old_bounds->bottom) {
    // Any moved edge, even a plain shift, makes both axes run and lets the children be told again
    // below.
    force = true;
  }
  const int dw = GetWidth() - old_width;
  const int dh = GetHeight() - old_height;
  // A snapshot: a child's own layout may not change this list, but a
  // handler could.
  std::vector<Control*> children = z_order_;
  for (Control* child : children) {
    // Works from the bounds the child asked for, not the clamped ones. A child at 50..250 with
    // minimum 100, in a container going from 300 to 100 wide, asks for 50..50 but stays 100 wide;
    // growing back to 300 gives 50..250 again.
    RECT c = child->requested_bounds();
    RECT previous = child->GetBounds();
    uint8_t anchors = child->anchors();
    if (dw != 0 || force) {
      bool left = anchors & kAnchorLeft;
      bool right = anchors & kAnchorRight;
      // Centring starts from the stored offset rather than from dw, so halving never adds up
      // rounding errors. With offset 50 and width 100, a container 500 wide gives 250 - 50 = 200,
      // hence 200..300.
      if (!left && !right) {
        LONG width = c.right - c.left;
        c.left = GetWidth() / 2 - child->center_offset_x();
        c.right = c.left + width;
      } else if (right && !left) {
        // From 300 to 340 wide, a right-anchored child at 240..290 moves to 280..330, while one
        // anchored on both sides at 10..290 stretches to 10..330.
        c.left += dw;
        c.right += dw;
      } else if (left && right) {
        c.right += dw;
      }
    }
    if (dh != 0 || force) {
      bool top = anchors & kAnchorTop;
      bool bottom = anchors & kAnchorBottom;
      if (!top && !bottom) {
        LONG height = c.bottom - c.top;
        c.top = GetHeight() / 2 - child->center_offset_y();
        c.bottom = c.top + height;
      } else if (bottom && !top) {
        c.top += dh;
        c.bottom += dh;
      } else if (top && bottom) {
        c.bottom += dh;
      }
    }
    child->SetBounds(&c);
    RECT after = child->GetBounds();
    if (force &&
        (after.left != previous.left || after.top != previous.top ||
         after.right != previous.right || after.bottom != previous.bottom)) {
      // The new bounds are passed as the old ones, so a child container sees dw and dh of 0: its
      // edge-anchored children don't shift a second time, while unanchored ones are centred again.
      child->OnBoundsChanged(&after, force);
    }
  }
}

bool Container::HandleMessage(UINT message,
                              WPARAM wparam,
                              LPARAM lparam,
                              LRESULT* result) {
  DCHECK_ON_UI_THREAD();
  switch (message) {
    case WM_PAINT: {
      Canvas* canvas = reinterpret_cast<Canvas*>(wparam);
      if (!canvas)
        return false;
      Paint(canvas);
      PaintChildren(canvas);
      return true;
    }
    case UIM_APPLYSKIN: {
      Control::HandleMessage(message, wparam, lparam, result);
      SkinManager* manager = SkinManager::global();
      SkinItem* item = reinterpret_cast<SkinItem*>(lparam);
      std::vector<Control*> children = z_order_;
      for (Control* child : children) {
        // The message carries a bare pointer, so this local keeps the item alive until the child
        // has handled it. A null item here means null for the children too.
        std::shared_ptr<SkinItem> child_item;
        if (item && manager)
          child_item = manager->CreateSkinItem(child);
        child->SendMessage(UIM_APPLYSKIN, wparam,
                           reinterpret_cast<LPARAM>(child_item.get()));
      }
      return true;
    }
    case UIM_WINDOWCREATED: {
      // Creation is told parent first and destruction children first, so a container's own hook
      // runs while its children still await the news in one case and have had it in the other.
      OnWindowCreated();
      std::vector<Control*> children = z_order_;
      for (Control* child : children)
        child->SendMessage(message, 0, 0);
      return false;
    }
    case UIM_WINDOWDESTROYED: {
      std::vector<Control*> children = z_order_;
      for (Control* child : children)
        child->SendMessage(message, 0, 0);
      OnWindowDestroyed();
      return false;
    }
    case UIM_SKINCHANGED: {
      OnSkinChanged();
      std::vector<Control*> children = z_order_;
      for (Control* child : children)
        child->SendMessage(message, 0, 0);
      return false;
    }
    default:
      return Control::HandleMessage(message, wparam, lparam, result);
  }
}

void Container::PaintChildren(Canvas* canvas) {
  for (size_t i = 0; i < z_order_.size(); ++i) {
    Control* child = z_order_[i];
    if (child->OwnsNativeWindow() || !child->IsVisible())
      continue;
    // Save and Restore keep one child's shift and clip from reaching the next. The shift comes
    // before the clip because the clip is in the child's own coordinates.
    canvas->Save();
    canvas->Translate(child->GetLeft(), child->GetTop());
    RECT local = child->GetLocalRect();
    if (child->ClipsToBounds())
      canvas->ClipRect(local);
    if (!canvas->QuickReject(local))
      child->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas), 0);
    canvas->Restore();
  }
}

void Container::Paint(Canvas* canvas) {
  DCHECK_ON_UI_THREAD();
  // A picture without a centre rectangle isn't drawn at all.
  if (frame_picture_ && has_frame_center_)
    canvas->DrawBitmapNine(*frame_picture_, frame_center_, GetLocalRect());
}

void Container::ApplySkin(bool layout, SkinItem* item) {
  // Without an element, a frame an earlier skin gave goes with that skin's
  // pictures.
  if (layout && (item || frame_from_skin_)) {
    // An element without a picture clears the frame, even one set by SetFrame; with no element, a
    // SetFrame picture stays.
    frame_picture_ = item ? item->GetPicture("FramePic") : nullptr;
    frame_from_skin_ = true;
    has_frame_center_ = false;
    if (frame_picture_) {
      if (const int32_t* sep = item->GetRect("FrameSep")) {
        frame_center_ = RECT{sep[0], sep[1], sep[2], sep[3]};
        has_frame_center_ = true;
      }
    }
  }
  Control::ApplySkin(layout, item);
}

void Container::SetFrame(const Bitmap* picture, const RECT* center) {
  // Just the pointer is kept, so the bitmap must outlive its use here.
  frame_picture_ = picture;
  frame_from_skin_ = false;
  has_frame_center_ = center != nullptr;
  if (center)
    frame_center_ = *center;
  Invalidate(nullptr);
}

bool Container::OnMouseDown(const MouseEvent&) {
  return !mouse_transparent();
}

bool Container::OnMouseMove(const MouseEvent&) {
  return !mouse_transparent();
}

bool Container::OnMouseUp(const MouseEvent&) {
  return !mouse_transparent();
}

// Wheel turns are declined even by a container that isn't transparent, unlike the other mouse
// events.
bool Container::OnMouseWheel(const MouseEvent&) {
  return false;
}

bool Container::OnMouseHWheel(const MouseEvent&) {
  return false;
}

bool Container::OnKeyDown(const KeyEvent&) {
  return !mouse_transparent();
}

bool Container::OnKeyUp(const KeyEvent&) {
  return !mouse_transparent();
}

bool Container::OnChar(const KeyEvent&) {
  return !mouse_transparent();
}

bool Container::CanFocus() const {
  return false;
}

std::vector<SkinTarget*> Container::GetSkinChildren() {
  return std::vector<SkinTarget*>(z_order_.begin(), z_order_.end());
}

const char* Container::GetTypeName() const {
  return "Container";
}

int Container::SetChildIndex(Control* child, ChildList list, int index) {
  DCHECK_ON_UI_THREAD();
  std::vector<Control*>& children = list == kZOrder ? z_order_ : tab_order_;
  auto found = std::find(children.begin(), children.end(), child);
  if (found == children.end())
    return -1;
  children.erase(found);
  if (index < 0)
    index = 0;
  if (index > static_cast<int>(children.size()))
    index = static_cast<int>(children.size());
  // The index counts after the removal: in A, B, C, moving A to 2 gives B, C, A, and asking for 9
  // also ends at 2.
  children.insert(children.begin() + index, child);
  return index;
}

void Container::CollectTabStops(std::vector<Control*>* stops) {
  for (Control* child : tab_order_) {
    // A container that is no tab stop takes its whole subtree out; otherwise its descendants come
    // before itself.
    if (!child->tab_stop())
      continue;
    if (Container* container = child->AsContainer())
      container->CollectTabStops(stops);
    if (child->CanFocus() && child->IsVisible() && child->IsEnabled(false))
      stops->push_back(child);
  }
}

void Container::CollectWindowControls(std::vector<WindowControl*>* controls) {
  for (Control* child : z_order_) {
    // The cast relies on a rule: whatever answers true to OwnsNativeWindow must be a
    // WindowControl.
    if (child->OwnsNativeWindow())
      controls->push_back(static_cast<WindowControl*>(child));
    if (Container* container = child->AsContainer())
      container->CollectWindowControls(controls);
  }
}

}  // namespace velk_ui
