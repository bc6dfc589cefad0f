/*
 * Follows one drag over registered drop targets and turns pointer positions into the OLE sequence
 * of DragEnter, DragOver, DragLeave and Drop. Move compares the target found at the point with the
 * stored one, and Leave and Drop both finish through Forget, which gives back the one reference
 * held. The stored effect is what the last Move answered, and Drop relies on it.
 */
#include "platform/ole/target_tracker.h"

#include "platform/ole/drop_targets.h"
#include "platform/window_manager.h"

namespace platform {
namespace ole {

namespace {

POINTL ToPointl(POINT point) {
  return POINTL{point.x, point.y};
}

}  // namespace

TargetTracker::~TargetTracker() {
  Forget();
}

void TargetTracker::Forget() {
  if (target_)
    target_->Release();
  target_ = nullptr;
  window_ = nullptr;
  effect_ = DROPEFFECT_NONE;
}

DWORD TargetTracker::Move(IDataObject* data,
                          DWORD keys,
                          POINT point,
                          DWORD allowed) {
  HWND registered = nullptr;
  IDropTarget* found = FindDropTarget(WindowFromPoint(point), &registered);
  // Object and window must both match, so one object registered on two windows still gets a leave
  // and a new enter between them.
  if (found && found == target_ && registered == window_) {
    found->Release();
    DWORD effect = allowed;
    if (FAILED(target_->DragOver(keys, ToPointl(point), &effect)))
      effect = DROPEFFECT_NONE;
    effect_ = effect & allowed;
    return effect_;
  }
  Leave();
  if (!found)
    return DROPEFFECT_NONE;
  DWORD effect = allowed;
  if (FAILED(found->DragEnter(data, keys, ToPointl(point), &effect))) {
    // A target that fails DragEnter is no target for this drag.
    found->Release();
    return DROPEFFECT_NONE;
  }
  target_ = found;
  window_ = registered;
  effect_ = effect & allowed;
  return effect_;
}

void TargetTracker::Leave() {
  if (target_)
    target_->DragLeave();
  Forget();
}

DWORD TargetTracker::Drop(IDataObject* data,
                          DWORD keys,
                          POINT point,
                          DWORD allowed) {
  if (!target_ || effect_ == DROPEFFECT_NONE) {
    Leave();
    return DROPEFFECT_NONE;
  }
  DWORD effect = allowed;
  if (FAILED(target_->Drop(data, keys, ToPointl(point), &effect)))
    effect = DROPEFFECT_NONE;
  Forget();
  return effect & allowed;
}

}  // namespace ole
}  // namespace platform
