// XDND client messages another program sends while it drags over one of
// the process's windows (enter, position, leave, drop), read into the
// layer's drag event. Atoms are handed in, so the reading needs no display.

#ifndef PLATFORM_BACKEND_X11_XDND_MESSAGE_H_
#define PLATFORM_BACKEND_X11_XDND_MESSAGE_H_

#include <functional>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/types.h"

namespace platform {
namespace backend {

struct XdndAtoms {
  unsigned long enter = 0;
  unsigned long position = 0;
  unsigned long leave = 0;
  unsigned long drop = 0;
  unsigned long uri_list = 0;
  unsigned long action_move = 0;
  unsigned long action_link = 0;
};

// The source's XdndTypeList: the types it offers beyond the three a
// message has room for.
using XdndTypeList = std::function<std::vector<unsigned long>()>;

// Fills |event| (all but its window) from a client message of |type| with
// the five values |data|; false when the message is no XDND message.
PLATFORM_EXPORT_FOR_TESTING bool ReadXdndMessage(const XdndAtoms& atoms,
                                                 unsigned long type,
                                                 const long data[5],
                                                 const XdndTypeList& type_list,
                                                 ExternalDragEvent* event);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_XDND_MESSAGE_H_
