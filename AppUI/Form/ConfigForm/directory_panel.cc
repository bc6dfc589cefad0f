/*
 * Shows a folder and leaves the decision about a new one to its owner. A click runs the folder
 * dialog, the choice goes to the handler, and the box changes only if that answers true.
 */
#include "AppUI/Form/ConfigForm/directory_panel.h"

#include <memory>

#include "core/songcenter/local_music_file_tool.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

DirectoryPanel::DirectoryPanel(const std::wstring& title, Handler chosen)
    : chosen_(std::move(chosen)) {
  title_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  title_->set_element_name("DirectoryLabel");
  title_->SetText(title);
  edit_ = AddChild(std::make_unique<velk_ui::EditBox>(nullptr));
  edit_->set_element_name("DirectoryEdit");
  edit_->set_read_only(true);
  change_ = AddChild(std::make_unique<velk_ui::Button>());
  change_->set_element_name("ChangeDirectoryButton");
  change_->SetText(L"更新目录");
  change_->SetClickHandler([this](velk_ui::Control*) { OnChangeClicked(); });
}

DirectoryPanel::~DirectoryPanel() {}

// Does not call the handler, so a page can fill the row without causing a change.
void DirectoryPanel::SetFolder(const std::wstring& folder) {
  edit_->SetText(folder.c_str());
}

std::wstring DirectoryPanel::GetFolder() const {
  return edit_->GetText();
}

void DirectoryPanel::OnChangeClicked() {
  velk_ui::WindowContainer* window = GetWindowContainer();
  std::wstring folder;
  // Outside a window the dialog gets no owner. A false answer ends here with the row unchanged.
  if (!LocalMusicFileTool::GetInstance()->ShowSelectFolderDialog(
          window ? window->GetHwnd() : nullptr, &folder))
    return;
  // Without a handler the choice is dropped.
  if (chosen_ && chosen_(this, folder))
    SetFolder(folder);
}
