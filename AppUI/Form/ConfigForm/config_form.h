// The modal settings dialog: a list of six page names at the left, one
// page at a time at the right, OK, Apply and Cancel at its foot. Pages are
// made on their first selection and live until the dialog goes; OK and
// Apply write and apply only the pages the listener changed, Close and
// Cancel drop the changes. Every way out closes with 2. UI thread only.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_FORM_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_FORM_H_

#include <array>

#include "AppUI/Form/ConfigForm/config_services.h"
#include "ui_framework/core/windows/form.h"

class ConfigListItem;
class ConfigPanel;

namespace velk_ui {
class Button;
class ExtTreeView;
class Image;
class Label;
}  // namespace velk_ui

class ConfigForm : public velk_ui::Form {
 public:
  enum Page {
    kGeneralPage = 0,
    kDownloadPage,
    kLyricPage,
    kHotKeyPage,
    kTimerPage,
    kUpgradePage,
    kPageCount
  };
  // The page list's rows; the tree takes no height from the skin.
  static constexpr int kRowHeight = 36;

  // Shows the page of |page_index| first; an index without a row shows
  // none until the listener picks one.
  ConfigForm(int page_index, ConfigServices services);
  ~ConfigForm() override;

  bool Create(HWND owner) override;
  void OnWindowCreated() override;

  // The page list's text of a page.
  static const wchar_t* PageName(int index);

  void AddPageNode(int index);
  void SelectPage(int index);
  // The page of |index| (the general page for one outside the table), made
  // and loaded on first use.
  ConfigPanel* GetPage(int index);
  void ShowPage(int index);
  void ApplyChangedPages();
  void OnButtonClicked(velk_ui::Control* clicked);
  void OnPageSelectionChanged(velk_ui::ExtTreeView* list);

  // Null until made; owned by the form as its children.
  ConfigPanel* page(int index) const { return pages_[index]; }
  velk_ui::ExtTreeView* page_list() const { return page_list_; }
  velk_ui::Button* close_button() const { return close_button_; }
  velk_ui::Button* ok_button() const { return ok_button_; }
  velk_ui::Button* apply_button() const { return apply_button_; }
  velk_ui::Button* cancel_button() const { return cancel_button_; }
  ConfigListItem* current_row() const { return current_row_; }

 private:
  void ColourRows();

  const ConfigServices services_;
  // The form's children, which it owns.
  velk_ui::Image* top_back_ = nullptr;
  velk_ui::Label* title_ = nullptr;
  velk_ui::Button* close_button_ = nullptr;
  velk_ui::ExtTreeView* page_list_ = nullptr;
  velk_ui::Button* ok_button_ = nullptr;
  velk_ui::Button* apply_button_ = nullptr;
  velk_ui::Button* cancel_button_ = nullptr;
  std::array<ConfigPanel*, kPageCount> pages_ = {};
  const int requested_page_;
  ConfigListItem* current_row_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_FORM_H_
