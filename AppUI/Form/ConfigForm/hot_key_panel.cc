/*
 * Builds the row's children and leaves the recording to a HotKeyEdit that works on the box among
 * them.
 */
#include "AppUI/Form/ConfigForm/hot_key_panel.h"

#include <memory>
#include <utility>

#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/label/label.h"

HotKeyPanel::HotKeyPanel(const std::wstring& label,
                         ConfigKey key,
                         HotKeyEdit::ChangeCallback changed) {
  name_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  name_->set_element_name("HotKeyNameLabel");
  name_->SetText(label);
  name_->set_horizontal_alignment(2);
  // The row takes the box as a child, and the edit gets only a raw pointer. As a member, edit_ is
  // destroyed before the base class, so the box is still there when it goes.
  edit_ = std::make_unique<HotKeyEdit>(
      AddChild(std::make_unique<velk_ui::HotKey>()), key, std::move(changed));
  fail_tips_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  fail_tips_->set_element_name("FailTipsLabel");
  fail_tips_->SetText(L"热键冲突");
  fail_tips_->set_horizontal_alignment(2);
  fail_tips_->SetVisible(false);
}

HotKeyPanel::~HotKeyPanel() {}
