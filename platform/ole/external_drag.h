// Drags of other programs over the process's windows (internal): played on
// the thread of the window they are over, against its registered targets,
// with a data object that offers the dragged files as CF_HDROP.

#ifndef PLATFORM_OLE_EXTERNAL_DRAG_H_
#define PLATFORM_OLE_EXTERNAL_DRAG_H_

#include "platform/backend/window_backend.h"

namespace platform {
namespace ole {

// On the window's thread: one event of the drag; positions and the drop
// are answered through the backend.
void PlayExternalDrag(const backend::ExternalDragEvent& event);

}  // namespace ole
}  // namespace platform

#endif  // PLATFORM_OLE_EXTERNAL_DRAG_H_
