/*
 * Shuts down the UI layer's shared parts in a fixed order: hint window, animator, unreferenced
 * typefaces, timer service, and text resources last.
 */
#include "ui_framework/core/ui_shutdown.h"

#include "ui_framework/core/animator.h"
#include "ui_framework/core/hint_window.h"
#include "ui_framework/core/text_drawing.h"
#include "ui_framework/core/timer_service.h"
#include "ui_framework/core/typeface.h"

namespace velk_ui {

void UiShutdown() {
  HintWindow::Shutdown();
  Animator::Shutdown();
  Typeface::PurgeUnreferenced();
  TimerService::Shutdown();
  ReleaseTextResources();
}

}  // namespace velk_ui
