// What a control asks of the window at the root of its tree: the native
// window, the controls holding the keyboard focus and the mouse capture, and
// that it forget a control that goes or hides. The window container is the
// one host; controls reach it through this face, which keeps them below the
// windows they live in. UI thread only.

#ifndef UI_FRAMEWORK_CORE_CONTROLS_CONTROL_HOST_H_
#define UI_FRAMEWORK_CORE_CONTROLS_CONTROL_HOST_H_

#include "ui_framework/core/base/message_window.h"

namespace velk_ui {

class Control;

class ControlHost : public Window {
 public:
  virtual bool IsLayered() const = 0;
  // Answers the control that holds the focus afterwards.
  virtual Control* SetFocusedControl(Control* control) = 0;
  virtual void SetCaptureControl(Control* control) = 0;
  // |hiding|: the control stays but is hidden.
  virtual void ReleaseControlRefs(Control* control, bool hiding) = 0;
  virtual Control* focused_control() const = 0;
  virtual Control* capture_control() const = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_CONTROLS_CONTROL_HOST_H_
