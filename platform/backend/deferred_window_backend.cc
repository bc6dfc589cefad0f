/*
 * Records window calls until one of them needs the display, then opens the real backend, replays
 * the record into it and forwards from there on. Most methods first load |real_| without a lock;
 * if it is null they take |mutex_| and load it again before recording anything. Calls that cannot
 * be answered from the record go through Opened, while a window that becomes visible goes through
 * OpenLocked, and both end in the same replay. The real backend is called outside |mutex_| except
 * during that replay.
 */
#include "platform/backend/deferred_window_backend.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace backend {

namespace {

// This bit alone decides whether a window may stay a mere record or forces the display open.
bool Shows(DWORD style) {
  return (style & WS_VISIBLE) != 0;
}

}  // namespace

DeferredWindowBackend::DeferredWindowBackend(Opener open)
    : open_(std::move(open)) {}

DeferredWindowBackend::~DeferredWindowBackend() = default;

WindowBackend& DeferredWindowBackend::Opened() {
  // Once the backend is open this load spares callers the lock. OpenLocked repeats it because
  // another thread may have opened the backend while this one waited for |mutex_|.
  if (WindowBackend* real = real_.load())
    return *real;
  std::lock_guard<std::mutex> hold(mutex_);
  return *OpenLocked();
}

WindowBackend* DeferredWindowBackend::OpenLocked() {
  if (WindowBackend* real = real_.load())
    return real;
  // Runs with |mutex_| held and |real_| still null, so neither the opener nor the replay below may
  // call back into a method here that takes the lock.
  owned_ = open_();
  // Windows are replayed in creation order, each before its icons. Stacking and activation follow
  // the loop because they refer to windows the backend must already know.
  for (const WindowPresentation& window : windows_) {
    owned_->WindowCreated(window);
    auto icons = icons_.find(window.hwnd);
    if (icons != icons_.end())
      owned_->WindowIconChanged(window.hwnd, icons->second);
  }
  if (!stack_.empty())
    owned_->StackChanged(stack_);
  if (active_)
    owned_->WindowActivated(active_);
  windows_.clear();
  icons_.clear();
  stack_.clear();
  // Published last: a caller that sees a non-null pointer skips the mutex, so an earlier store
  // would let its call overtake the replay.
  real_.store(owned_.get());
  return owned_.get();
}

// The pointer leads into |windows_|, so it holds only until that vector changes or |mutex_| is
// released.
WindowPresentation* DeferredWindowBackend::Find(HWND hwnd) {
  auto it = std::find_if(
      windows_.begin(), windows_.end(),
      [hwnd](const WindowPresentation& window) { return window.hwnd == hwnd; });
  return it == windows_.end() ? nullptr : &*it;
}

const char* DeferredWindowBackend::name() const {
  WindowBackend* real = real_.load();
  return real ? real->name() : "deferred";
}

void DeferredWindowBackend::WindowCreated(const WindowPresentation& window) {
  WindowBackend* real = real_.load();
  if (!real) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A hidden window is recorded only if the backend is still unopened under the lock; otherwise
    // the record would never be replayed.
    if (!real_.load() && !Shows(window.style)) {
      windows_.push_back(window);
      return;
    }
    // Opens the backend, or just fetches it if another thread was quicker. The new window is not
    // in |windows_|, so the replay leaves it out and the call below reports it once.
    real = OpenLocked();
  }
  real->WindowCreated(window);
}

void DeferredWindowBackend::WindowDestroyed(HWND hwnd) {
  if (!real_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The second load matters: if another thread opened the backend in between, the record has
    // already been replayed and this call has to be forwarded instead.
    if (!real_.load()) {
      windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                    [hwnd](const WindowPresentation& window) {
                                      return window.hwnd == hwnd;
                                    }),
                     windows_.end());
      // Every trace of the window goes, so that the replay gives no icons, stacking or activation
      // for a destroyed window.
      icons_.erase(hwnd);
      stack_.erase(std::remove(stack_.begin(), stack_.end(), hwnd),
                   stack_.end());
      if (active_ == hwnd)
        active_ = nullptr;
      return;
    }
  }
  real_.load()->WindowDestroyed(hwnd);
}

void DeferredWindowBackend::WindowTitleChanged(HWND hwnd,
                                               const std::wstring& title) {
  if (!real_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!real_.load()) {
      // A title for a window that was not recorded is dropped.
      if (WindowPresentation* window = Find(hwnd))
        window->title = title;
      return;
    }
  }
  real_.load()->WindowTitleChanged(hwnd, title);
}

void DeferredWindowBackend::WindowStyleChanged(HWND hwnd,
                                               DWORD style,
                                               DWORD exstyle) {
  WindowBackend* real = real_.load();
  if (!real) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Null here means either that the backend has been opened meanwhile or that the window is
    // unknown; the check on |real_| below tells the two apart.
    WindowPresentation* window = real_.load() ? nullptr : Find(hwnd);
    if (window && !Shows(style)) {
      window->style = style;
      window->exstyle = exstyle;
      return;
    }
    if (!window && !real_.load())
      return;
    // A recorded window is becoming visible. The replay creates it with its old hidden style, and
    // the forwarded call then brings the new one, so the backend sees the change from hidden to
    // shown.
    real = OpenLocked();
  }
  real->WindowStyleChanged(hwnd, style, exstyle);
}

bool DeferredWindowBackend::TrayIconAdded(
    uintptr_t id,
    const IconPicture& icon,
    const std::wstring& tip,
    std::function<void(UINT message)> on_mouse) {
  // Tray icons are not recorded, so adding one opens the display even if no window was ever shown.
  return Opened().TrayIconAdded(id, icon, tip, std::move(on_mouse));
}

void DeferredWindowBackend::TrayIconChanged(uintptr_t id,
                                            const IconPicture& icon,
                                            const std::wstring& tip) {
  Opened().TrayIconChanged(id, icon, tip);
}

void DeferredWindowBackend::TrayIconRemoved(uintptr_t id) {
  // An icon removed was added through the opened display.
  if (WindowBackend* real = real_.load())
    real->TrayIconRemoved(id);
}

std::string DeferredWindowBackend::DesktopWindowHandle(HWND hwnd) {
  return Opened().DesktopWindowHandle(hwnd);
}

uintptr_t DeferredWindowBackend::DisplayWindow(HWND hwnd) {
  return Opened().DisplayWindow(hwnd);
}

void DeferredWindowBackend::WindowIconChanged(
    HWND hwnd,
    const std::vector<IconPicture>& pictures) {
  if (!real_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!real_.load()) {
      // Icons are kept only for recorded windows, so |icons_| gains no entry that WindowDestroyed
      // would not clear. Later pictures replace earlier ones.
      if (Find(hwnd))
        icons_[hwnd] = pictures;
      return;
    }
  }
  real_.load()->WindowIconChanged(hwnd, pictures);
}

void DeferredWindowBackend::WindowChanged(const WindowPresentation& window) {
  WindowBackend* real = real_.load();
  if (!real) {
    std::lock_guard<std::mutex> hold(mutex_);
    WindowPresentation* known = real_.load() ? nullptr : Find(window.hwnd);
    if (known && !Shows(window.style)) {
      // As a backend takes it: no owner given keeps the one it had.
      const HWND owner = known->owner;
      *known = window;
      if (!window.owner)
        known->owner = owner;
      return;
    }
    // An unknown window is ignored even if its style is visible; only a recorded one can open the
    // display here.
    if (!known && !real_.load())
      return;
    real = OpenLocked();
  }
  real->WindowChanged(window);
}

void DeferredWindowBackend::StackChanged(
    const std::vector<HWND>& topmost_first) {
  if (!real_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!real_.load()) {
      // Each list replaces the one before, so only the latest stacking is replayed.
      stack_ = topmost_first;
      return;
    }
  }
  real_.load()->StackChanged(topmost_first);
}

void DeferredWindowBackend::ContentChanged(HWND hwnd, const RECT* damage) {
  // Pixels of windows nobody sees yet wait until they are shown.
  if (WindowBackend* real = real_.load())
    real->ContentChanged(hwnd, damage);
}

std::shared_ptr<LayeredSurface> DeferredWindowBackend::LendLayeredSurface(
    int width,
    int height) {
  // Asking for a surface does not open the display: until then the base class serves the request,
  // and Lent below falls back in the same way.
  if (WindowBackend* real = real_.load())
    return real->LendLayeredSurface(width, height);
  return WindowBackend::LendLayeredSurface(width, height);
}

bool DeferredWindowBackend::Lent(const LayeredSurface& surface) const {
  if (WindowBackend* real = real_.load())
    return real->Lent(surface);
  return WindowBackend::Lent(surface);
}

std::vector<MonitorDescription> DeferredWindowBackend::Monitors() const {
  // Opening changes members, hence the cast: this const query may be the call that opens the
  // display.
  return const_cast<DeferredWindowBackend*>(this)->Opened().Monitors();
}

void DeferredWindowBackend::WindowActivated(HWND hwnd) {
  if (!real_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!real_.load()) {
      active_ = hwnd;
      return;
    }
  }
  real_.load()->WindowActivated(hwnd);
}

// This and the calls below keep no record; each opens the display if needed and passes its
// arguments on.
void DeferredWindowBackend::CursorChanged(HCURSOR cursor) {
  Opened().CursorChanged(cursor);
}

void DeferredWindowBackend::ClipboardOffered(const ClipboardOffer& offer) {
  Opened().ClipboardOffered(offer);
}

bool DeferredWindowBackend::ClipboardOfOthers(ClipboardOffer* offer) {
  return Opened().ClipboardOfOthers(offer);
}

void DeferredWindowBackend::ExternalDragAnswered(const ExternalDragEvent& event,
                                                 DWORD effect) {
  Opened().ExternalDragAnswered(event, effect);
}

bool DeferredWindowBackend::ExternalDragFiles(
    const ExternalDragEvent& event,
    std::vector<std::wstring>* files) {
  return Opened().ExternalDragFiles(event, files);
}

bool DeferredWindowBackend::GrabHotKey(UINT modifiers, UINT vk) {
  return Opened().GrabHotKey(modifiers, vk);
}

void DeferredWindowBackend::ReleaseHotKey(UINT modifiers, UINT vk) {
  Opened().ReleaseHotKey(modifiers, vk);
}

void DeferredWindowBackend::CompositionMoved(HWND hwnd, POINT point) {
  Opened().CompositionMoved(hwnd, point);
}

}  // namespace backend
}  // namespace platform
