#include "AppUI/ContentPanel/download_control_panel.h"

#include <utility>

#include "AppUI/MainForm/dialog_launchers.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"

const wchar_t DownloadControlPanel::kDirectoryPrefix[] = L"下载目录：";

DownloadControlPanel::Services DownloadControlPanel::Services::Program() {
  Services services;
  services.read_folder = [] {
    return ConfigEx::GetInstance()->GetFolder(kConfigDownloadDirectory, false);
  };
  services.open_folder = [](const std::wstring& folder) {
    return OpenFolderInExplorer(folder);
  };
  // The settings dialog's download page.
  services.open_settings = [] { ShowConfigForm(1); };
  return services;
}

template <typename T>
void DownloadControlPanel::Add(velk_ui::Container* parent,
                               const std::shared_ptr<T>& control,
                               const char* element_name) {
  control->set_element_name(element_name);
  if (parent)
    parent->AddHeldChild(control.get());
}

DownloadControlPanel::DownloadControlPanel(Owner* owner, Services services)
    : owner_(owner),
      services_(std::move(services)),
      group_(std::make_shared<velk_ui::RadioGroup>()) {
  set_no_focus(true);
  Add(this, group_, "DownloadStatusRadioGroup");
  group_->SetSelectionChangedHandler([this](velk_ui::RadioBoxButton* button) {
    if (owner_)
      owner_->OnStatusRadioSelected(button);
  });
  // A radio button joins its group as it is made.
  downloaded_ = std::make_shared<velk_ui::RadioBoxButton>(group_.get());
  Add(group_.get(), downloaded_, "DownloadedRadio");
  downloaded_->SetText(L"已下载");
  downloaded_->set_bold_text(true);
  downloaded_->set_stretch_picture(true);
  downloading_ = std::make_shared<velk_ui::RadioBoxButton>(group_.get());
  Add(group_.get(), downloading_, "DownloadingRadio");
  downloading_->SetText(L"正在下载");
  downloading_->set_bold_text(true);
  // Its chosen look is the same stretched underline as the other one.
  downloading_->set_stretch_picture(true);

  download_all_ = std::make_shared<velk_ui::Button>();
  Add(this, download_all_, "DownloadAllButton");
  download_all_->set_tooltip(L"全部下载");
  download_all_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnDownloadAllClicked(sender);
  });
  pause_all_ = std::make_shared<velk_ui::Button>();
  Add(this, pause_all_, "PauseAllButton");
  pause_all_->set_tooltip(L"全部暂停");
  pause_all_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnPauseAllClicked(sender);
  });

  directory_ = std::make_shared<velk_ui::Label>(this);
  Add(this, directory_, "DownloadDirectoryLabel");
  directory_->set_horizontal_alignment(2);
  directory_->set_vertical_alignment(1);
  directory_->set_text_color(0xFF999999);
  directory_->set_underline(true);
  directory_->set_underline_on_hover(true);
  directory_->set_text_only_hit_area(true);

  change_directory_ = std::make_shared<velk_ui::Button>();
  Add(this, change_directory_, "ChangeDownloadDirectoryButton");
  change_directory_->SetText(L"更改目录");
  change_directory_->set_no_focus(true);
  change_directory_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnChangeDirectoryClicked(sender);
  });
  settings_ = std::make_shared<velk_ui::Button>();
  Add(this, settings_, "OpenDownloadConfigureButton");
  settings_->SetText(L"下载设置");
  settings_->set_no_focus(true);
  settings_->SetClickHandler([this](velk_ui::Control*) {
    if (services_.open_settings)
      services_.open_settings();
  });
  UpdateDirectoryLabel();
}

DownloadControlPanel::~DownloadControlPanel() {
  group_->RemoveChild(downloaded_.get());
  group_->RemoveChild(downloading_.get());
  velk_ui::Control* children[] = {
      group_.get(),     download_all_.get(),     pause_all_.get(),
      directory_.get(), change_directory_.get(), settings_.get()};
  for (velk_ui::Control* child : children)
    RemoveChild(child);
}

void DownloadControlPanel::UpdateDirectoryLabel() {
  const std::wstring folder =
      services_.read_folder ? services_.read_folder() : std::wstring();
  directory_->SetText(kDirectoryPrefix + folder);
  directory_->FitWidthToText();
}

void DownloadControlPanel::OnConfigChanged() {
  directory_->SetText(services_.read_folder ? services_.read_folder()
                                            : std::wstring());
}

void DownloadControlPanel::OnLabelClicked(velk_ui::Label* label, int part) {
  if (label != directory_.get() || !services_.read_folder ||
      !services_.open_folder) {
    return;
  }
  services_.open_folder(services_.read_folder());
}
