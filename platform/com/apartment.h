// Internal to the COM area: whether the calling thread may create objects.

#ifndef PLATFORM_COM_APARTMENT_H_
#define PLATFORM_COM_APARTMENT_H_

namespace platform {
namespace com {

bool IsComUsableOnThisThread();
// Whether OleInitialize is in force on the calling thread.
bool IsOleInitializedOnThisThread();

}  // namespace com
}  // namespace platform

#endif  // PLATFORM_COM_APARTMENT_H_
