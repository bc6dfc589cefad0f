/*
 * Decodes one client message in two steps: its type, matched against the atoms, picks the event's
 * kind, and that kind decides what the five values mean. Nothing is remembered between calls, and
 * a field the kind does not carry keeps what the caller left in it.
 */
#include "platform/backend/x11/xdnd_message.h"

#include <algorithm>

#include "platform/ole.h"

namespace platform {
namespace backend {

bool ReadXdndMessage(const XdndAtoms& atoms,
                     unsigned long type,
                     const long data[5],
                     const XdndTypeList& type_list,
                     ExternalDragEvent* event) {
  // An unknown type returns before any write, leaving |event| as it was.
  if (type == atoms.enter)
    event->kind = ExternalDragEvent::kEnter;
  else if (type == atoms.position)
    event->kind = ExternalDragEvent::kPosition;
  else if (type == atoms.leave)
    event->kind = ExternalDragEvent::kLeave;
  else if (type == atoms.drop)
    event->kind = ExternalDragEvent::kDrop;
  else
    return false;
  event->source = static_cast<unsigned long>(data[0]);
  switch (event->kind) {
    case ExternalDragEvent::kEnter: {
      std::vector<unsigned long> types;
      if (data[1] & 1) {
        // More than three types: the list is on the source's window.
        types = type_list();
      } else {
        for (int i = 2; i < 5; ++i) {
          // Zero marks an empty slot; kept, it would match a |uri_list| atom left at 0.
          if (data[i])
            types.push_back(static_cast<unsigned long>(data[i]));
        }
      }
      event->has_files =
          std::find(types.begin(), types.end(), atoms.uri_list) != types.end();
      break;
    }
    case ExternalDragEvent::kPosition: {
      // Both coordinates share one value, x in the high 16 bits: 0x006400C8 gives (100, 200).
      const unsigned long at = static_cast<unsigned long>(data[2]);
      event->point = {static_cast<LONG>((at >> 16) & 0xFFFF),
                      static_cast<LONG>(at & 0xFFFF)};
      event->time = static_cast<unsigned long>(data[3]);
      // A copy is always allowed; the source may ask for more.
      const unsigned long action = static_cast<unsigned long>(data[4]);
      // Any action but move or link leaves copy alone.
      event->effects = DROPEFFECT_COPY;
      if (action == atoms.action_move)
        event->effects |= DROPEFFECT_MOVE;
      else if (action == atoms.action_link)
        event->effects |= DROPEFFECT_LINK;
      break;
    }
    case ExternalDragEvent::kDrop:
      // A drop has its time where a position has its point.
      event->time = static_cast<unsigned long>(data[2]);
      break;
    case ExternalDragEvent::kLeave:
      break;
  }
  return true;
}

}  // namespace backend
}  // namespace platform
