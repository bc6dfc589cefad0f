// The row of controls above the download lists: the two radio buttons that
// choose the finished or the running downloads, the buttons that start and
// pause them all, the download folder as a clickable text, and the buttons
// that choose another folder and open the download settings. The list
// panel that owns it answers the radio selection and three of the buttons.
// UI thread only.

#ifndef APPUI_CONTENTPANEL_DOWNLOAD_CONTROL_PANEL_H_
#define APPUI_CONTENTPANEL_DOWNLOAD_CONTROL_PANEL_H_

#include <functional>
#include <memory>
#include <string>

#include "core/Config/config_changed_observer.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/label/label.h"

namespace velk_ui {
class Button;
class RadioBoxButton;
class RadioGroup;
}  // namespace velk_ui

class DownloadControlPanel : public velk_ui::Container,
                             public velk_ui::Label::EventListener,
                             public ConfigChangedObserver {
 public:
  // The download list panel's side.
  class Owner {
   public:
    virtual void OnStatusRadioSelected(velk_ui::RadioBoxButton* button) = 0;
    virtual void OnDownloadAllClicked(velk_ui::Control* sender) = 0;
    virtual void OnPauseAllClicked(velk_ui::Control* sender) = 0;
    virtual void OnChangeDirectoryClicked(velk_ui::Control* sender) = 0;

   protected:
    ~Owner() {}
  };
  struct Services {
    // The download folder as the settings hold it.
    std::function<std::wstring()> read_folder;
    // Shows a folder in the file manager; -1 when it is no folder.
    std::function<int(const std::wstring& folder)> open_folder;
    // The settings dialog on its download page.
    std::function<void()> open_settings;
    static Services Program();
  };

  static const wchar_t kDirectoryPrefix[];

  DownloadControlPanel(Owner* owner, Services services);
  ~DownloadControlPanel() override;
  DownloadControlPanel(const DownloadControlPanel&) = delete;
  DownloadControlPanel& operator=(const DownloadControlPanel&) = delete;

  // "下载目录：" and the folder, the label's width fitted to it.
  void UpdateDirectoryLabel();

  // ConfigChangedObserver: the folder alone, the width kept.
  void OnConfigChanged() override;
  // velk_ui::Label::EventListener: a click on the folder's text opens it.
  void OnLabelClicked(velk_ui::Label* label, int part) override;

  velk_ui::RadioGroup* status_group() const { return group_; }
  velk_ui::RadioBoxButton* downloaded_radio() const {
    return downloaded_.get();
  }
  velk_ui::RadioBoxButton* downloading_radio() const {
    return downloading_.get();
  }
  velk_ui::Button* download_all_button() const { return download_all_; }
  velk_ui::Button* pause_all_button() const { return pause_all_; }
  velk_ui::Label* directory_label() const { return directory_; }
  velk_ui::Button* change_directory_button() const { return change_directory_; }
  velk_ui::Button* settings_button() const { return settings_; }

 private:
  template <typename T>
  T* Add(std::unique_ptr<T> control, const char* element_name);

  Owner* const owner_;
  Services services_;
  // Children the panel owns as their parent.
  velk_ui::RadioGroup* group_ = nullptr;
  // Made in the group, which lists them; held here and gone before it.
  std::unique_ptr<velk_ui::RadioBoxButton> downloaded_;
  std::unique_ptr<velk_ui::RadioBoxButton> downloading_;
  velk_ui::Button* download_all_ = nullptr;
  velk_ui::Button* pause_all_ = nullptr;
  velk_ui::Label* directory_ = nullptr;
  velk_ui::Button* change_directory_ = nullptr;
  velk_ui::Button* settings_ = nullptr;
};

#endif  // APPUI_CONTENTPANEL_DOWNLOAD_CONTROL_PANEL_H_
