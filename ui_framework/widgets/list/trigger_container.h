// A container that takes part in focus handling; the base of list rows and
// lists. It takes no capture on a press and passes mouse moves on.

#ifndef UI_FRAMEWORK_WIDGETS_LIST_TRIGGER_CONTAINER_H_
#define UI_FRAMEWORK_WIDGETS_LIST_TRIGGER_CONTAINER_H_

#include "ui_framework/core/controls/container.h"

namespace velk_ui {

class TriggerContainer : public Container {
 public:
  TriggerContainer();

  bool CanFocus() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  bool OnMouseMove(const MouseEvent& event) override;
  // The mouse-leave function is not fired.
  void OnMouseLeave() override;

  // Mouse hooks for subclasses; each answers false (unhandled) here.
  virtual bool OnTriggerMouseDown(UINT message,
                                  WPARAM flags,
                                  LPARAM point,
                                  LRESULT* result);
  virtual bool OnTriggerMouseUp(UINT message,
                                WPARAM flags,
                                LPARAM point,
                                LRESULT* result);
  virtual bool OnTriggerMouseMove(UINT message,
                                  WPARAM flags,
                                  LPARAM point,
                                  LRESULT* result);
  virtual bool OnTriggerDoubleClick(UINT message,
                                    WPARAM flags,
                                    LPARAM point,
                                    LRESULT* result);
  virtual bool OnTriggerMouseWheel(UINT message,
                                   WPARAM flags,
                                   LPARAM point,
                                   LRESULT* result);
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LIST_TRIGGER_CONTAINER_H_
