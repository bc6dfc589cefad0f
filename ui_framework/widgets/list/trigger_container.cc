/*
 * Sets the mouse and focus defaults that rows and lists start from, and answers the mouse hooks
 * with "unhandled" until a subclass overrides them. Messages pass straight through to Container.
 */
#include "ui_framework/widgets/list/trigger_container.h"

namespace velk_ui {

TriggerContainer::TriggerContainer() {
  // Derived constructors run after this one and may change these defaults: ListContainer turns
  // capture on, and ListItemContainer turns mouse transparency on.
  SetMouseTransparent(false);
  set_capture_on_press(false);
  set_record_events(false);
}

bool TriggerContainer::CanFocus() const {
  return true;
}

bool TriggerContainer::HandleMessage(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  return Container::HandleMessage(message, wparam, lparam, result);
}

// Answering without calling Container leaves out whatever the base would do on a move.
bool TriggerContainer::OnMouseMove(const MouseEvent&) {
  return false;
}

void TriggerContainer::OnMouseLeave() {}

bool TriggerContainer::OnTriggerMouseDown(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool TriggerContainer::OnTriggerMouseUp(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool TriggerContainer::OnTriggerMouseMove(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool TriggerContainer::OnTriggerDoubleClick(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool TriggerContainer::OnTriggerMouseWheel(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

}  // namespace velk_ui
