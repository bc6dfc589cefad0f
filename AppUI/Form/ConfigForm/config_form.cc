/*
 * Runs the settings dialog from one table of page names and factories. A page's index is its place
 * in that table, its row's tag and its slot in the page array, and these must agree. Selecting a
 * row, by click or from the constructor, leads through OnPageSelectionChanged to ShowPage, which
 * makes the page if needed and hides the others. The buttons then apply the modified pages, close
 * the window, or both.
 */
#include "AppUI/Form/ConfigForm/config_form.h"

#include <memory>
#include <utility>

#include "AppUI/Form/ConfigForm/config_list_item.h"
#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/download_config_panel.h"
#include "AppUI/Form/ConfigForm/general_config_panel.h"
#include "AppUI/Form/ConfigForm/hot_key_config_panel.h"
#include "AppUI/Form/ConfigForm/lyric_config_panel.h"
#include "AppUI/Form/ConfigForm/timer_config_panel.h"
#include "AppUI/Form/ConfigForm/upgrade_config_panel.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// Gives every page class the same function signature, so the table can hold plain function
// pointers that return the base type.
template <class Page>
std::unique_ptr<ConfigPanel> MakePage(const ConfigServices& services) {
  return std::make_unique<Page>(services);
}

struct PageKind {
  const wchar_t* name;
  std::unique_ptr<ConfigPanel> (*make)(const ConfigServices& services);
};

// The order must follow ConfigForm::Page. An entry left out would still compile, leaving a null
// name and a null factory at the end.
const PageKind kPages[ConfigForm::kPageCount] = {
    {L"常规配置", &MakePage<GeneralConfigPanel>},
    {L"下载配置", &MakePage<DownloadConfigPanel>},
    {L"歌词配置", &MakePage<LyricConfigPanel>},
    {L"热键配置", &MakePage<HotKeyConfigPanel>},
    {L"定时关机", &MakePage<TimerConfigPanel>},
    {L"软件更新", &MakePage<UpgradeConfigPanel>},
};

// Stateless; outlives every page list made over it.
ConfigListItemFactory* RowFactory() {
  static ConfigListItemFactory* factory = new ConfigListItemFactory();
  return factory;
}

std::unique_ptr<velk_ui::Button> MakeButton(const char* name,
                                            const wchar_t* text) {
  auto button = std::make_unique<velk_ui::Button>();
  button->set_element_name(name);
  // The close button passes null and stays without text.
  if (text)
    button->SetText(text);
  return button;
}

}  // namespace

ConfigForm::ConfigForm(int page_index, ConfigServices services)
    : services_(std::move(services)), requested_page_(page_index) {
  set_element_name("ConfigForm");
  SetWindowTitle(L"设置");
  DisableMaximize();

  top_back_ = AddChild(std::make_unique<velk_ui::Image>());
  top_back_->set_element_name("ConfigTopBack");
  top_back_->set_no_focus(true);
  top_back_->SetMouseTransparent(true);
  title_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  title_->set_element_name("ConfigFormTitle");
  title_->SetText(L"设置");
  title_->SetMouseTransparent(true);
  auto clicked = [this](velk_ui::Control* control) {
    OnButtonClicked(control);
  };
  close_button_ = AddChild(MakeButton("ConfigFormClose", nullptr));
  close_button_->SetClickHandler(clicked);
  page_list_ = AddChild(std::make_unique<velk_ui::ExtTreeView>(RowFactory()));
  page_list_->set_element_name("ConfigList");
  page_list_->set_no_focus(true);
  page_list_->SetDefaultRowHeight(kRowHeight);
  // Set before the SelectPage call below, whose selection has to reach this handler for the first
  // page to be made.
  page_list_->SetSelectionChangedHandler(
      [this](velk_ui::ExtTreeView* list) { OnPageSelectionChanged(list); });
  ok_button_ = AddChild(MakeButton("ConfigFormConfirm", L"确定"));
  apply_button_ = AddChild(MakeButton("ConfigFormApply", L"应用"));
  cancel_button_ = AddChild(MakeButton("ConfigFormCancel", L"取消"));
  for (velk_ui::Button* button : {ok_button_, apply_button_, cancel_button_})
    button->SetClickHandler(clicked);
  for (int index = 0; index < kPageCount; ++index)
    AddPageNode(index);
  SelectPage(requested_page_);
}

ConfigForm::~ConfigForm() {
  // DestroyWindow sends its messages before it returns, so they arrive while the form's members
  // still exist.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

bool ConfigForm::Create(HWND owner) {
  if (!velk_ui::Form::Create(owner))
    return false;
  // The skin gave the names its own colour; the current page's stands out.
  ColourRows();
  return true;
}

void ConfigForm::OnWindowCreated() {
  velk_ui::Form::OnWindowCreated();
  SetLayered(true);
}

// static
const wchar_t* ConfigForm::PageName(int index) {
  return index >= 0 && index < kPageCount ? kPages[index].name : L"";
}

void ConfigForm::AddPageNode(int index) {
  // The cast holds because the tree makes its rows with the factory from RowFactory.
  auto* row = static_cast<ConfigListItem*>(page_list_->AppendNode(nullptr));
  row->SetTag(index);
  row->SetNameColor(ConfigListItem::kNameColor);
  row->name()->SetText(PageName(index));
}

// Matches the tag, not the position. An index no row carries, such as 9, changes nothing.
void ConfigForm::SelectPage(int index) {
  for (int i = 0; i < page_list_->GetChildCount(nullptr); ++i) {
    velk_ui::ExtTreeNode* row = page_list_->GetChildNode(nullptr, i);
    if (row->GetTag() == index) {
      page_list_->SetNodeSelected(row, true);
      return;
    }
  }
}

ConfigPanel* ConfigForm::GetPage(int index) {
  if (index < 0 || index >= kPageCount)
    index = kGeneralPage;
  // A page loads its settings only once. Coming back to it returns the same object, so edits not
  // yet applied survive a change of page.
  if (pages_[index])
    return pages_[index];
  std::unique_ptr<ConfigPanel> made = kPages[index].make(services_);
  made->LoadConfig();
  ConfigPanel* page = AddChild(std::move(made));
  pages_[index] = page;
  // A page made after the window opened is laid out and painted like the
  // others.
  if (GetHwnd()) {
    if (velk_ui::SkinManager* skins = velk_ui::SkinManager::global())
      skins->ApplySkinToControl(page, true);
  }
  return page;
}

void ConfigForm::ShowPage(int index) {
  // Hides all pages made so far before showing one, so at most one is visible, including when
  // GetPage has just added a new one.
  for (ConfigPanel* page : pages_) {
    if (page)
      page->SetVisible(false);
  }
  GetPage(index)->SetVisible(true);
}

void ConfigForm::ApplyChangedPages() {
  for (ConfigPanel* page : pages_) {
    // An empty slot is a page never opened, which has nothing to save. The flag is cleared after
    // applying, so Apply followed by OK does not write the same page twice.
    if (page && page->modified()) {
      page->ApplyConfig();
      page->set_modified(false);
    }
  }
}

// Apply leaves the dialog open. The other three buttons close it, and only OK applies the changes
// as well; without a window nothing is posted, yet OK still applies.
void ConfigForm::OnButtonClicked(velk_ui::Control* clicked) {
  if (clicked == apply_button_) {
    ApplyChangedPages();
    return;
  }
  if (clicked != close_button_ && clicked != cancel_button_ &&
      clicked != ok_button_)
    return;
  // Posted: the pages are applied before the loop sees the close.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, 2, 0);
  if (clicked == ok_button_)
    ApplyChangedPages();
}

void ConfigForm::OnPageSelectionChanged(velk_ui::ExtTreeView* list) {
  std::vector<velk_ui::ExtTreeNode*> selected;
  list->GetSelectedNodes(&selected);
  // With nothing selected, the last page stays on show and its row keeps its colour.
  if (selected.empty())
    return;
  // The old row is reset before the new one is marked. In the other order, selecting the current
  // row again would leave it in the plain colour.
  if (current_row_)
    current_row_->SetNameColor(ConfigListItem::kNameColor);
  current_row_ = static_cast<ConfigListItem*>(selected.front());
  current_row_->SetNameColor(ConfigListItem::kSelectedNameColor);
  ShowPage(current_row_->GetTag());
}

// Sets every row again from current_row_; while that is null, all names get the plain colour.
void ConfigForm::ColourRows() {
  for (int i = 0; i < page_list_->GetChildCount(nullptr); ++i) {
    auto* row =
        static_cast<ConfigListItem*>(page_list_->GetChildNode(nullptr, i));
    row->SetNameColor(row == current_row_ ? ConfigListItem::kSelectedNameColor
                                          : ConfigListItem::kNameColor);
  }
}
