// One row of the hot key page: the action's name, its hot key box and the
// note that the system refused the key.

#ifndef APPUI_FORM_CONFIGFORM_HOT_KEY_PANEL_H_
#define APPUI_FORM_CONFIGFORM_HOT_KEY_PANEL_H_

#include <memory>
#include <string>

#include "AppUI/Form/ConfigForm/hot_key_edit.h"
#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class Label;
}

class HotKeyPanel : public velk_ui::Container {
 public:
  HotKeyPanel(const std::wstring& label,
              ConfigKey key,
              HotKeyEdit::ChangeCallback changed);
  ~HotKeyPanel() override;

  HotKeyEdit* edit() const { return edit_.get(); }
  velk_ui::Label* fail_tips() const { return fail_tips_; }

 private:
  std::unique_ptr<HotKeyEdit> edit_;
  // Owned by the row as its children (the edit's box too).
  velk_ui::Label* name_ = nullptr;
  velk_ui::Label* fail_tips_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_HOT_KEY_PANEL_H_
