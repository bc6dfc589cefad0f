// The toast window: one line of text floating over the lower part of the
// main window, never taking the focus, without a task-bar button. Its
// timekeeping is counted by the toast manager's ticks. UI thread only.

#ifndef APPUI_FORM_TOAST_BOX_H_
#define APPUI_FORM_TOAST_BOX_H_

#include <stdint.h>

#include <string>

#include "ui_framework/core/windows/form.h"

namespace velk_ui {
class Label;
}

class ToastBox : public velk_ui::Form {
 public:
  // WS_POPUP | WS_CLIPSIBLINGS, and nothing else.
  static constexpr uint32_t kStyle = 0x84000000;
  // WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW.
  static constexpr uint32_t kExtendedStyle = 0x08000080;
  // Around the text: 30 px left and right, 18 px above and below.
  static constexpr int kExtraWidth = 60;
  static constexpr int kExtraHeight = 36;
  // The toast's bottom edge above the main window's.
  static constexpr int kBottomGap = 120;

  ToastBox();
  ~ToastBox() override;

  // The form's own background, colour and transparency are not the
  // toast's: it is skinned as a plain window.
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  void DrawBackground(velk_ui::Canvas* canvas) override {}
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;
  void OnWindowCreated() override;

  void SetToastText(const std::wstring& text);
  // Sizes the toast to its text, centres it over the main window near its
  // bottom and shows it. Nothing without a main window.
  void UpdateLayout();

  velk_ui::Label* label() const { return label_; }
  int display_ms() const { return display_ms_; }
  void set_display_ms(int ms) { display_ms_ = ms; }
  int shown_ms() const { return shown_ms_; }
  void set_shown_ms(int ms) { shown_ms_ = ms; }

 private:
  // Owned by the toast as its only child.
  velk_ui::Label* label_ = nullptr;
  int display_ms_ = 3000;
  int shown_ms_ = 0;
};

#endif  // APPUI_FORM_TOAST_BOX_H_
