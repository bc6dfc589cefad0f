// The box a person presses a key combination into, as for the global hot
// keys: it keeps the chord as a value (the virtual key in the low byte, the
// modifiers above it, as the system's hot-key boxes do) and shows it with
// the keyboard's own key names, "Ctrl + Alt + P".

#ifndef UI_FRAMEWORK_WIDGETS_HOT_KEY_HOT_KEY_H_
#define UI_FRAMEWORK_WIDGETS_HOT_KEY_HOT_KEY_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

class HotKey : public Control {
 public:
  typedef std::function<void(HotKey*)> ChangeFunction;

  // Modifier bits of the value, above the key's byte.
  static constexpr uint16_t kShift = 0x100;
  static constexpr uint16_t kControl = 0x200;
  static constexpr uint16_t kAlt = 0x400;
  static constexpr uint16_t kExtended = 0x800;

  HotKey();
  ~HotKey() override;

  // Stores and shows |value|; the change handler fires only when it differs.
  void SetHotKey(uint16_t value);
  uint16_t hot_key() const { return value_; }

  // "" for 0; otherwise the modifiers' names (Control, Shift, Alt) and the
  // key's, each modifier followed by " + ".
  static std::wstring FormatHotKey(uint16_t value);
  // The keyboard's name of a key; "" when it has none.
  static std::wstring GetKeyName(UINT virtual_key, bool extended);

  void set_change_function(ChangeFunction function) {
    changed_ = std::move(function);
  }
  void set_centred(bool centred) { centred_ = centred; }
  void set_focus_text_color(uint32_t color) { focus_text_color_ = color; }

  bool WantsEscapeKey() const override;
  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnKeyUp(const KeyEvent& event) override;
  void ApplySkin(bool layout, SkinItem* item) override;

 private:
  ChangeFunction changed_;
  uint16_t value_ = 0;
  const Bitmap* background_ = nullptr;
  const Bitmap* focus_picture_ = nullptr;
  bool centred_ = false;
  uint32_t focus_text_color_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_HOT_KEY_HOT_KEY_H_
