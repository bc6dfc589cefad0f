// Internal to the COM area: whether the calling thread may create objects.

#ifndef PLATFORM_COM_APARTMENT_H_
#define PLATFORM_COM_APARTMENT_H_

namespace platform {
namespace com {

bool IsComUsableOnThisThread();
// Whether OleInitialize is in force on the calling thread.
bool IsOleInitializedOnThisThread();
// Waits for the class modules the calling thread has being prepared on
// threads of their own (PlatformPrepareClass): the apartment that asked
// ends, and the process soon after it, which must not take apart libraries
// a preparation still runs in.
void WaitForClassPreparations();

}  // namespace com
}  // namespace platform

#endif  // PLATFORM_COM_APARTMENT_H_
