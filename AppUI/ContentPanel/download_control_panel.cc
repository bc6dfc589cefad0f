/*
 * Builds the control row, connects each control to its handler and keeps the folder label in step
 * with the settings. Radio choices and three of the buttons are passed to the owner, while the
 * settings button and the folder text work through the services handed to the constructor. The
 * folder is not stored here: the label and a click on it read it again through read_folder.
 */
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
  // Asks the settings at each call, so a folder saved later is seen by the next label refresh or
  // click.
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

// Ownership moves to the container; the plain pointer returned is valid while the panel keeps the
// child.
template <typename T>
T* DownloadControlPanel::Add(std::unique_ptr<T> control,
                             const char* element_name) {
  control->set_element_name(element_name);
  return AddChild(std::move(control));
}

DownloadControlPanel::DownloadControlPanel(Owner* owner, Services services)
    : owner_(owner), services_(std::move(services)) {
  set_no_focus(true);
  group_ =
      Add(std::make_unique<velk_ui::RadioGroup>(), "DownloadStatusRadioGroup");
  // Set before either radio button exists, so no selection can happen without a handler.
  group_->SetSelectionChangedHandler([this](velk_ui::RadioBoxButton* button) {
    if (owner_)
      owner_->OnStatusRadioSelected(button);
  });
  // A radio button joins its group as it is made.
  downloaded_ = std::make_unique<velk_ui::RadioBoxButton>(group_);
  downloaded_->set_element_name("DownloadedRadio");
  // The group gets a plain pointer and the unique_ptr keeps ownership. Members are destroyed
  // before the Container base, so the radio buttons go while the group is still there.
  group_->AddHeldChild(downloaded_.get());
  downloaded_->SetText(L"已下载");
  downloaded_->set_bold_text(true);
  downloaded_->set_stretch_picture(true);
  downloading_ = std::make_unique<velk_ui::RadioBoxButton>(group_);
  downloading_->set_element_name("DownloadingRadio");
  group_->AddHeldChild(downloading_.get());
  downloading_->SetText(L"正在下载");
  downloading_->set_bold_text(true);
  // Its chosen look is the same stretched underline as the other one.
  downloading_->set_stretch_picture(true);

  download_all_ = Add(std::make_unique<velk_ui::Button>(), "DownloadAllButton");
  download_all_->set_tooltip(L"全部下载");
  download_all_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnDownloadAllClicked(sender);
  });
  pause_all_ = Add(std::make_unique<velk_ui::Button>(), "PauseAllButton");
  pause_all_->set_tooltip(L"全部暂停");
  pause_all_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnPauseAllClicked(sender);
  });

  directory_ =
      Add(std::make_unique<velk_ui::Label>(this), "DownloadDirectoryLabel");
  directory_->set_horizontal_alignment(2);
  directory_->set_vertical_alignment(1);
  directory_->set_text_color(0xFF999999);
  directory_->set_underline(true);
  directory_->set_underline_on_hover(true);
  // A click beside the text must not open the folder, however wide the label is.
  directory_->set_text_only_hit_area(true);

  change_directory_ =
      Add(std::make_unique<velk_ui::Button>(), "ChangeDownloadDirectoryButton");
  change_directory_->SetText(L"更改目录");
  change_directory_->set_no_focus(true);
  change_directory_->SetClickHandler([this](velk_ui::Control* sender) {
    if (owner_)
      owner_->OnChangeDirectoryClicked(sender);
  });
  settings_ =
      Add(std::make_unique<velk_ui::Button>(), "OpenDownloadConfigureButton");
  settings_->SetText(L"下载设置");
  settings_->set_no_focus(true);
  settings_->SetClickHandler([this](velk_ui::Control*) {
    if (services_.open_settings)
      services_.open_settings();
  });
  // Needs directory_, so it comes after the label is made.
  UpdateDirectoryLabel();
}

DownloadControlPanel::~DownloadControlPanel() = default;

void DownloadControlPanel::UpdateDirectoryLabel() {
  // Without a reader the label shows the prefix alone. The text is set before the fitting, which
  // measures it.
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
  // Opening needs both services. The result of open_folder is dropped, so a folder that can't be
  // shown gives no message.
  if (label != directory_ || !services_.read_folder || !services_.open_folder) {
    return;
  }
  services_.open_folder(services_.read_folder());
}
