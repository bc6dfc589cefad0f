// The XDND client messages another program sends while it drags over a
// window: the first byte picks the message kind (or none), then its five
// values, then the source's type list (as 32-bit atoms).

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "platform/backend/x11/xdnd_message.h"
#include "platform/ole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::backend::ExternalDragEvent;
  platform::backend::XdndAtoms atoms;
  atoms.enter = 101;
  atoms.position = 102;
  atoms.leave = 103;
  atoms.drop = 104;
  atoms.uri_list = 200;
  atoms.action_move = 201;
  atoms.action_link = 202;
  if (size < 1 + 5 * sizeof(long))
    return 0;
  const unsigned long type = 100 + data[0] % 6;
  long values[5];
  memcpy(values, data + 1, sizeof(values));
  std::vector<unsigned long> listed;
  for (size_t at = 1 + sizeof(values); at + 4 <= size; at += 4) {
    uint32_t atom = 0;
    memcpy(&atom, data + at, 4);
    listed.push_back(atom);
  }
  ExternalDragEvent event;
  const bool read = platform::backend::ReadXdndMessage(
      atoms, type, values, [&listed] { return listed; }, &event);
  if (read != (type >= 101 && type <= 104))
    __builtin_trap();
  if (read && event.kind == ExternalDragEvent::kPosition &&
      (!(event.effects & DROPEFFECT_COPY) || event.point.x < 0 ||
       event.point.x > 0xFFFF || event.point.y < 0 || event.point.y > 0xFFFF)) {
    __builtin_trap();
  }
  return 0;
}
