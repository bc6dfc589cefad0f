// Records one hot key: a click on its box starts a nested run of the UI
// loop in which the box turns key presses into a combination, until a
// press outside the box, the wheel, another window's activation or the
// program's deactivation ends it. A changed combination goes to the
// change callback; the message that ended the run is then handled as
// usual.

#ifndef APPUI_FORM_CONFIGFORM_HOT_KEY_EDIT_H_
#define APPUI_FORM_CONFIGFORM_HOT_KEY_EDIT_H_

#include <stdint.h>

#include <functional>

#include "base/message_pump_dispatcher.h"
#include "core/Config/config_key.h"
#include "platform/user.h"

namespace velk_ui {
class HotKey;
}

class HotKeyEdit : public base::MessagePumpDispatcher {
 public:
  typedef std::function<void(ConfigKey key, uint16_t value)> ChangeCallback;
  enum CaptureState { kCapturing = 0, kEnded = 2 };

  static constexpr uint32_t kTextColor = 0xFF9AA1AD;
  static constexpr uint32_t kFocusedTextColor = 0xFFE6E8EC;

  // |box| is the row's child; the row outlives the edit.
  HotKeyEdit(velk_ui::HotKey* box, ConfigKey key, ChangeCallback changed);
  ~HotKeyEdit() override;

  void Capture();
  bool Dispatch(const tagMSG& msg) override;

  velk_ui::HotKey* box() const { return box_; }
  ConfigKey key() const { return key_; }
  bool capturing() const { return state_ == kCapturing; }

 private:
  bool EndsCapture(const tagMSG& msg) const;

  velk_ui::HotKey* const box_;
  int state_ = kEnded;
  // The message that ended the last run, dispatched once the run is over.
  tagMSG ending_message_ = {};
  bool has_ending_message_ = false;
  const ConfigKey key_;
  ChangeCallback changed_;
};

#endif  // APPUI_FORM_CONFIGFORM_HOT_KEY_EDIT_H_
