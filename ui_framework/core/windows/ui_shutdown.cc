/*
 * Shuts the framework's shared services down in a fixed order, from the hint window to the text
 * resources, purging typefaces once the animator is down.
 */
#include "ui_framework/core/windows/ui_shutdown.h"

#include "ui_framework/core/animation/animator.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/drawing/typeface.h"
#include "ui_framework/core/windows/hint_window.h"

namespace velk_ui {

void UiShutdown() {
  HintWindow::Shutdown();
  Animator::Shutdown();
  Typeface::PurgeUnreferenced();
  TimerService::Shutdown();
  ReleaseTextResources();
}

}  // namespace velk_ui
