#include "AppControl/menu/edit_menu.h"

EditMenu::MainModel::MainModel() {
  // Every item is added enabled: the menu's bits decide.
  AddItem(kCut, L"剪切", true);
  AddItem(kCopy, L"复制", true);
  AddItem(kPaste, L"粘贴", true);
  AddItem(kDelete, L"删除", true);
  AddSeparator();
  AddItem(kSelectAll, L"全选", true);
}

EditMenu::EditMenu(std::function<void(int)> command, int enable_bits)
    : model_(std::make_unique<MainModel>()),
      command_(std::move(command)),
      enable_bits_(enable_bits) {
  set_name("EditMenuRunnerImpl_EditMenu");
  SetModel(model_.get());
}

// The model goes before Menu's destructor releases the runner: the item
// views never read it again.
EditMenu::~EditMenu() {
  command_ = nullptr;
}

bool EditMenu::IsCommandEnabled(int command_id) {
  if (command_id < kCut || command_id > kSelectAll)
    return false;
  return (enable_bits_ >> command_id) & 1;
}

void EditMenu::ExecuteCommand(int command_id) {
  if (command_)
    command_(command_id);
}
