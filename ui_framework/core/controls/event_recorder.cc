/*
 * Keeps one process-wide hook and passes UI events and key events to it. With no hook set, both
 * record calls do nothing, and a key event's path is not even built.
 */
#include "ui_framework/core/controls/event_recorder.h"

#include "ui_framework/core/controls/container.h"

namespace velk_ui {

namespace {

UiEventHook& Hook() {
  static UiEventHook* hook = new UiEventHook;
  return *hook;
}

}  // namespace

void SetUiEventHook(UiEventHook hook) {
  Hook() = std::move(hook);
}

void RecordUiEvent(const std::string& element_path,
                   int kind,
                   WPARAM wparam,
                   LPARAM lparam) {
  if (Hook())
    Hook()(element_path, kind, wparam, lparam);
}

std::string ElementPath(const Control* control) {
  std::string path;
  for (const Control* node = control; node; node = node->parent()) {
    const char* name = node->element_name();
    // Each ancestor goes in front: "Play", then "Panel/Play". The slash depends on the path so
    // far, so an unnamed leaf leaves none behind.
    path = std::string(name ? name : "") + (path.empty() ? "" : "/") + path;
  }
  return path;
}

void RecordKeyEvent(Control* control, int kind, WPARAM wparam, LPARAM lparam) {
  if (Hook() && control)
    Hook()(ElementPath(control), kind, wparam, lparam);
}

}  // namespace velk_ui
