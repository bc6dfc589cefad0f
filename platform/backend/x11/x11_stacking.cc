// The X11 backend's stacking: the layer's order of the top-level windows
// put to the display, among the frames a window manager gives the managed
// ones.

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// Last: it brings X11's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

void X11WindowBackend::StackChanged(const std::vector<HWND>& topmost_first) {
  State& s = *state_;
  std::vector<HWND> moved;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.order = topmost_first;
    std::vector<HWND> shown;
    for (HWND hwnd : topmost_first) {
      auto it = s.windows.find(hwnd);
      if (it != s.windows.end() && it->second.mapped)
        shown.push_back(hwnd);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i >= s.stacked.size() || s.stacked[i] != shown[i])
        moved.push_back(shown[i]);
    }
    s.stacked = shown;
  }
  s.RestackShown();
  // What a raised window uncovers shows its pixels at once, not only when
  // the event thread gets to the expose events.
  for (HWND hwnd : moved)
    s.Present(hwnd);
}

void X11WindowBackend::State::RestackShown() {
  std::lock_guard<std::mutex> restacking(stack_mutex);
  std::vector<::Window> ids;
  {
    std::lock_guard<std::mutex> hold(mutex);
    for (HWND hwnd : order) {
      auto it = windows.find(hwnd);
      if (it != windows.end() && it->second.mapped)
        ids.push_back(it->second.id);
    }
  }
  if (ids.empty())
    return;
  Restack(ids);
  XFlush(display);
}

void X11WindowBackend::State::Restack(const std::vector<::Window>& ids) {
  // A managed window lies in its manager's frame, and only the root's
  // children stack among each other: the frames and the windows of our own
  // placing are stacked together, or a window we place stays over every
  // form the manager shows after it (a layered form's float over the
  // dialog opened from it).
  std::vector<::Window> stack;
  size_t first_framed = ids.size();
  for (::Window id : ids) {
    const ::Window top = RootChildOf(id);
    if (!top || std::find(stack.begin(), stack.end(), top) != stack.end())
      continue;
    if (top != id && first_framed == ids.size())
      first_framed = stack.size();
    stack.push_back(top);
  }
  if (stack.empty())
    return;
  first_framed = std::min(first_framed, stack.size());
  // Windows of our own placing above every form go above everything, as a
  // menu must; the forms stay where the manager keeps the topmost of them
  // (its layers), with the rest of ours in order below it.
  if (first_framed > 0) {
    XRaiseWindow(display, stack[0]);
    XRestackWindows(display, stack.data(), static_cast<int>(first_framed));
  }
  if (first_framed < stack.size()) {
    XRestackWindows(display, stack.data() + first_framed,
                    static_cast<int>(stack.size() - first_framed));
  }
}

bool X11WindowBackend::State::OwnedWindowUnderItsOwner() {
  std::vector<std::pair<::Window, ::Window>> owned_and_owner;
  {
    std::lock_guard<std::mutex> hold(mutex);
    for (const auto& entry : windows) {
      const Shown& shown = entry.second;
      if (!shown.mapped || !shown.override_redirect || !shown.owner)
        continue;
      auto owner = windows.find(shown.owner);
      if (owner != windows.end() && owner->second.mapped)
        owned_and_owner.emplace_back(shown.id, owner->second.id);
    }
  }
  if (owned_and_owner.empty())
    return false;
  ::Window root_of = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root_of, &parent, &children, &count))
    return false;
  // The root's children, bottom first.
  std::unordered_map<::Window, unsigned int> height;
  for (unsigned int i = 0; i < count; ++i)
    height[children[i]] = i;
  if (children)
    XFree(children);
  for (const auto& pair : owned_and_owner) {
    auto owned = height.find(RootChildOf(pair.first));
    auto owner = height.find(RootChildOf(pair.second));
    if (owned != height.end() && owner != height.end() &&
        owned->second < owner->second)
      return true;
  }
  return false;
}

::Window X11WindowBackend::State::RootChildOf(::Window id) {
  for (::Window at = id;;) {
    ::Window root_of = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, at, &root_of, &parent, &children, &count))
      return 0;
    if (children)
      XFree(children);
    if (!parent || parent == root_of)
      return at;
    at = parent;
  }
}

}  // namespace backend
}  // namespace platform
