#include "platform/backend/window_backend.h"

#include <stdlib.h>

#include <atomic>
#include <memory>

#include "platform/backend/deferred_window_backend.h"
#include "platform/backend/headless/headless_window_backend.h"
#include "platform/backend/x11/x11_window_backend.h"

namespace platform {
namespace backend {

namespace {

std::atomic<WindowBackend*> g_testing_backend{nullptr};

WindowBackend* ChooseBackend() {
  const char* display = getenv("DISPLAY");
  if (!display || !*display)
    return new HeadlessWindowBackend();
  // The display is opened when something is first shown on it.
  return new DeferredWindowBackend([]() -> std::unique_ptr<WindowBackend> {
    if (std::unique_ptr<X11WindowBackend> x11 = X11WindowBackend::Open(""))
      return x11;
    return std::make_unique<HeadlessWindowBackend>();
  });
}

}  // namespace

std::vector<MonitorDescription> WindowBackend::Monitors() const {
  // One full-HD monitor with a taskbar along the bottom.
  MonitorDescription monitor;
  monitor.monitor = {0, 0, 1920, 1080};
  monitor.work = {0, 0, 1920, 1040};
  return {monitor};
}

std::shared_ptr<LayeredSurface> WindowBackend::LendLayeredSurface(int width,
                                                                  int height) {
  return NewPlainLayeredSurface(width, height);
}

bool WindowBackend::Lent(const LayeredSurface& surface) const {
  return surface.lender() == nullptr;
}

WindowBackend& CurrentWindowBackend() {
  if (WindowBackend* testing = g_testing_backend.load())
    return *testing;
  // Chosen once and kept for the process: windows live as long.
  static WindowBackend* const chosen = ChooseBackend();
  return *chosen;
}

void SetWindowBackendForTesting(WindowBackend* backend) {
  g_testing_backend.store(backend);
}

}  // namespace backend
}  // namespace platform
