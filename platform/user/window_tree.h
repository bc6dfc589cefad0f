// The window tree's lists, shared by the tree calls and window creation and
// destruction (internal to platform/user). All under UserLock().

#ifndef PLATFORM_USER_WINDOW_TREE_H_
#define PLATFORM_USER_WINDOW_TREE_H_

#include <map>
#include <memory>
#include <vector>

#include "platform/user/user_internal.h"

namespace platform {
namespace user {

// Top-level windows (children of the desktop), topmost first.
std::vector<HWND>& TopLevelWindows();
std::vector<HWND>& MessageOnlyWindows();
// Windows whose handles come from the window directory (see
// window_directory.h); all others are in the handle table.
std::map<HWND, std::shared_ptr<Window>>& PublishedWindows();

// The window's siblings (its parent's children, the top-level or the
// message-only list); null when its parent is gone.
std::vector<HWND>* SiblingsOf(const Window& window);
// The window's children, copied.
std::vector<HWND> ChildrenOf(const std::shared_ptr<Window>& window);

// Posts each window below |changed| that watches its ancestors
// (PlatformWatchAncestors) its message; told after |changed| moved, was
// sized, shown, hidden or given a new parent. Called without UserLock held;
// costs nothing while no window watches.
void TellAncestorWatchers(HWND changed);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_TREE_H_
