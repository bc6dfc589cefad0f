// Drop target registrations and the per-thread OLE window (internal to the
// layer).

#ifndef PLATFORM_OLE_DROP_TARGETS_H_
#define PLATFORM_OLE_DROP_TARGETS_H_

#include "platform/backend/window_backend.h"
#include "platform/ole.h"

namespace platform {
namespace ole {

// The target registered for |hwnd| or its nearest registered ancestor, when
// that window belongs to the calling thread; a reference is taken for the
// caller. Null when there is none.
IDropTarget* FindDropTarget(HWND hwnd, HWND* registered);

// Forgets |hwnd|'s registration as the window goes. No Release: whoever
// registered should have revoked, and the object may be gone already.
void ForgetDropTarget(HWND hwnd);

// The calling thread's hidden OLE window, made on first use: DoDragDrop
// holds the mouse capture with it, and drags of other programs reach the
// thread through it.
HWND ThreadOleWindow();

// Any thread (a backend's): hands |event| to the thread of event.window,
// whose OLE window plays it against the registered targets.
void QueueExternalDrag(const backend::ExternalDragEvent& event);

}  // namespace ole
}  // namespace platform

#endif  // PLATFORM_OLE_DROP_TARGETS_H_
