#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

std::mutex& GdiLock() {
  // Never destroyed: objects may be deleted by threads during process exit.
  static std::mutex* lock = new std::mutex();
  return *lock;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
  return HandleTable::Get().Insert(std::move(object));
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
  return HandleTable::Get().LookupAs<GdiObject>(handle, ObjectType::kGdiObject);
}

}  // namespace gdi
}  // namespace platform
