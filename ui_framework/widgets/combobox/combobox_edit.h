// The edit part of a combo box: an edit box owning the drop button at its
// right edge, whose owner may take key and mouse events before the box does,
// and which shows "FrameSelecting" while the list is open.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_EDIT_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_EDIT_H_

#include <functional>
#include <memory>

#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/edit/edit_box.h"

namespace velk_ui {

class KeyEvent;
class MouseEvent;

// Checked (full) while the list is open.
class ComboboxEditButton : public CheckBoxButton {
 public:
  explicit ComboboxEditButton(std::function<void()> on_skinned);
  const char* GetTypeName() const override;
  void ApplySkin(bool layout, SkinItem* item) override;

 private:
  std::function<void()> on_skinned_;
};

class ComboboxEdit : public EditBox {
 public:
  // Answer true when the event is handled.
  typedef std::function<bool(const KeyEvent&)> KeyFunction;
  typedef std::function<bool(const MouseEvent&)> MouseFunction;

  ComboboxEdit();
  ~ComboboxEdit() override;

  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  const Bitmap* GetStateImage(int state) override;
  RECT GetInsets() const override;
  void UpdateView(const RECT* rect) override;

  // Unchecks the drop button and repaints.
  void ResetButton();
  ComboboxEditButton* button() const { return button_.get(); }
  void set_key_function(KeyFunction function) { key_ = std::move(function); }
  void set_mouse_function(MouseFunction function) {
    mouse_ = std::move(function);
  }

 private:
  SIZE ButtonPictureSize() const;

  std::unique_ptr<ComboboxEditButton> button_;
  KeyFunction key_;
  MouseFunction mouse_;
  const Bitmap* selecting_picture_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_EDIT_H_
