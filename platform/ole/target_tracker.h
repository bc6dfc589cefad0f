// The drop target under a drag's pointer (internal): enters, moves over,
// leaves and drops on registered targets as the pointer goes, for
// DoDragDrop and for drags of other programs alike.

#ifndef PLATFORM_OLE_TARGET_TRACKER_H_
#define PLATFORM_OLE_TARGET_TRACKER_H_

#include "platform/ole.h"

namespace platform {
namespace ole {

class TargetTracker {
 public:
  TargetTracker() = default;
  ~TargetTracker();
  TargetTracker(const TargetTracker&) = delete;
  TargetTracker& operator=(const TargetTracker&) = delete;

  // The pointer is at |point|: DragLeave for a target it left, DragEnter
  // for one it reached (no DragOver in the same step), DragOver otherwise.
  // Answers the effect, within |allowed|.
  DWORD Move(IDataObject* data, DWORD keys, POINT point, DWORD allowed);
  // DragLeave to the current target, if any.
  void Leave();
  // Drop on the current target when its last answer took the data, else
  // DragLeave; answers the effect performed.
  DWORD Drop(IDataObject* data, DWORD keys, POINT point, DWORD allowed);

  HWND window() const { return window_; }
  DWORD effect() const { return effect_; }

 private:
  void Forget();

  HWND window_ = nullptr;
  IDropTarget* target_ = nullptr;  // One reference.
  DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace ole
}  // namespace platform

#endif  // PLATFORM_OLE_TARGET_TRACKER_H_
