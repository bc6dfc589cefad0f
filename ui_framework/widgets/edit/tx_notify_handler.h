// What an edit box tells its owner: Return pressed (before the text services
// see it), the text changed, a filter removed typed characters, the maximum
// length was reached. Each does nothing unless the owner overrides it; the
// box does not own its handler.

#ifndef UI_FRAMEWORK_WIDGETS_EDIT_TX_NOTIFY_HANDLER_H_
#define UI_FRAMEWORK_WIDGETS_EDIT_TX_NOTIFY_HANDLER_H_

namespace velk_ui {

class EditBox;

class TxNotifyHandler {
 public:
  virtual ~TxNotifyHandler() = default;
  virtual void OnReturnKey(EditBox* box) {}
  virtual void OnTextChanged(EditBox* box) {}
  virtual void OnTextFiltered(EditBox* box) {}
  virtual void OnMaxText(EditBox* box) {}
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_EDIT_TX_NOTIFY_HANDLER_H_
