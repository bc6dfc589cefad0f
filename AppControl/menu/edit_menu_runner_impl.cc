/*
 * Asks the edit box what it can do, packs the answers into bits for an EditMenu and turns the
 * chosen id back into a call on the same box. ShowMenuAtPoint blocks until the menu is done, so
 * the box pointer is set only around that call.
 */
#include "AppControl/menu/edit_menu_runner_impl.h"

#include "AppControl/menu/edit_menu.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/edit/edit_box.h"

namespace {

struct EditCommand {
  int id;
  void (velk_ui::EditBox::*action)();
};

const EditCommand kEditCommands[] = {
    {EditMenu::kCut, &velk_ui::EditBox::Cut},
    {EditMenu::kCopy, &velk_ui::EditBox::Copy},
    {EditMenu::kPaste, &velk_ui::EditBox::Paste},
    {EditMenu::kDelete, &velk_ui::EditBox::DeleteSelection},
    {EditMenu::kSelectAll, &velk_ui::EditBox::SelectAll},
};

}  // namespace

EditMenuRunnerImpl::EditMenuRunnerImpl() = default;

EditMenuRunnerImpl::~EditMenuRunnerImpl() = default;

void EditMenuRunnerImpl::Run(velk_ui::EditBox* box, const POINT& screen_point) {
  edit_ = box;
  // Delete shares Cut's condition. A box where only CanPaste and HasText hold gives 4 | 16 = 20,
  // which enables Paste and Select all.
  const int bits = (box->CanCut() ? 1 << EditMenu::kCut : 0) |
                   (box->CanCopy() ? 1 << EditMenu::kCopy : 0) |
                   (box->CanPaste() ? 1 << EditMenu::kPaste : 0) |
                   (box->CanCut() ? 1 << EditMenu::kDelete : 0) |
                   (box->HasText() ? 1 << EditMenu::kSelectAll : 0);
  {
    EditMenu menu([this](int id) { OnCommand(id); }, bits);
    ShowMenuAtPoint(&menu, box->GetWindowContainer(), screen_point);
  }
  // The block above has destroyed the menu, and its callback into this object, before the pointer
  // is cleared.
  edit_ = nullptr;
}

void EditMenuRunnerImpl::OnCommand(int command_id) {
  if (!edit_)
    return;
  for (const EditCommand& command : kEditCommands) {
    if (command.id == command_id) {
      (edit_->*command.action)();
      return;
    }
  }
}

std::shared_ptr<velk_ui::EditMenuRunner> MakeEditMenuRunner() {
  return std::make_shared<EditMenuRunnerImpl>();
}
