// Class lookups for window creation (internal to platform/user).

#ifndef PLATFORM_USER_WINDOW_CLASS_H_
#define PLATFORM_USER_WINDOW_CLASS_H_

#include <memory>
#include <string>

#include "platform/user/user_internal.h"

namespace platform {
namespace user {

// The folded class name a caller gave (a string or an atom); false if an
// atom is unknown. Under UserLock().
bool ClassNameArg(LPCWSTR name, std::wstring* folded);

// Class lookup for CreateWindowExW: the instance's class, a global class,
// then any class of that name (only the first with |exact_only|). Under
// UserLock().
std::shared_ptr<WindowClass> FindClass(const std::wstring& folded,
                                       HINSTANCE instance,
                                       bool exact_only);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_CLASS_H_
