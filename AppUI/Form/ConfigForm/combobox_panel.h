// A titled read-only combo box of the lyric page.

#ifndef APPUI_FORM_CONFIGFORM_COMBOBOX_PANEL_H_
#define APPUI_FORM_CONFIGFORM_COMBOBOX_PANEL_H_

#include <string>

#include "ui_framework/core/controls/container.h"

class SimpleCombobox;

namespace velk_ui {
class Label;
}

class ComboboxPanel : public velk_ui::Container {
 public:
  explicit ComboboxPanel(const std::wstring& title);
  ~ComboboxPanel() override;

  // The first item with |text|, or -1.
  int FindItem(const std::wstring& text) const;
  std::wstring GetItemText(int index) const;

  SimpleCombobox* box() const { return box_; }

 private:
  // Children of the panel, which owns them.
  velk_ui::Label* title_ = nullptr;
  SimpleCombobox* box_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_COMBOBOX_PANEL_H_
