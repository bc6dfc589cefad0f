/*
 * Builds item views from a model tree and routes each delegate call back to the model that holds
 * the command. Building records, for each view with a filled submenu, the model behind it, and the
 * show and hide notices go through that map. Queries and execution ignore the map and search from
 * the root model anew each time, so the root model has to be set before them. An id not found
 * there gets false, an empty label or no action.
 */
#include "ui_framework/widgets/menu/menu_model_adapter.h"

#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_model.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

struct KindOfType {
  MenuModel::ItemType type;
  MenuItemKind kind;
};

const KindOfType kKinds[] = {
    {MenuModel::Command, MenuItemKind::Normal},
    {MenuModel::Check, MenuItemKind::Checkbox},
    {MenuModel::Radio, MenuItemKind::Radio},
    {MenuModel::Separator, MenuItemKind::Separator},
    {MenuModel::Submenu, MenuItemKind::Submenu},
};

// A type missing from the table, such as 4, becomes a Normal item.
MenuItemKind KindOf(MenuModel::ItemType type) {
  for (const KindOfType& entry : kKinds) {
    if (entry.type == type)
      return entry.kind;
  }
  return MenuItemKind::Normal;
}

}  // namespace

MenuModelAdapter::MenuModelAdapter() = default;

MenuModelAdapter::~MenuModelAdapter() = default;

bool MenuModelAdapter::IsItemChecked(int command_id) {
  MenuModel* model = nullptr;
  int index = 0;
  return FindCommand(command_id, &model, &index) &&
         model->IsItemCheckedAt(index);
}

std::wstring MenuModelAdapter::GetLabel(int command_id) {
  MenuModel* model = nullptr;
  int index = 0;
  if (!FindCommand(command_id, &model, &index))
    return std::wstring();
  return model->GetLabelAt(index);
}

bool MenuModelAdapter::IsCommandEnabled(int command_id) {
  MenuModel* model = nullptr;
  int index = 0;
  return FindCommand(command_id, &model, &index) && model->IsEnabledAt(index);
}

void MenuModelAdapter::ExecuteCommand(int command_id) {
  MenuModel* model = nullptr;
  int index = 0;
  if (FindCommand(command_id, &model, &index))
    model->ActivatedAt(index);
}

void MenuModelAdapter::ExecuteCommandWithFlags(int command_id,
                                               int event_flags) {
  MenuModel* model = nullptr;
  int index = 0;
  // An unknown id stops here, so an overriding ExecuteCommand isn't reached either.
  if (!FindCommand(command_id, &model, &index))
    return;
  model->ActivatedAtWithFlags(index, event_flags);
  // Virtual: a menu deriving from the adapter runs its own command.
  ExecuteCommand(command_id);
}

// Only items whose submenu was filled from a model have an entry; a notice for another item is
// dropped.
void MenuModelAdapter::WillShowMenu(MenuItemView* item) {
  auto found = view_models_.find(item);
  if (found != view_models_.end())
    found->second->MenuWillShow();
}

void MenuModelAdapter::WillHideMenu(MenuItemView* item) {
  auto found = view_models_.find(item);
  if (found != view_models_.end())
    found->second->MenuClosed();
}

void MenuModelAdapter::BuildMenu(MenuItemView* item, MenuModel* model) {
  // A controller on the root item marks a run in progress. It decides both what happens to the old
  // views and whether the map is cleared.
  const bool running = item->GetRootMenuItem()->controller() != nullptr;
  if (SubmenuView* submenu = item->submenu()) {
    while (!submenu->children().empty()) {
      Control* child = submenu->children().front();
      // Taking the child out is what lets the loop end, and it leaves the child to this method to
      // delete or to retire.
      submenu->RemoveChild(child);
      // Views of a running menu may still be shown or selected: they go
      // with the adapter instead.
      if (running)
        retired_views_.emplace_back(child);
      else
        delete child;
    }
  }
  // Idle, the old views have just been deleted, so the map must not keep them as keys. During a
  // run they live on in retired_views_, and a late show or hide notice for one still finds its
  // entry.
  if (!running)
    view_models_.clear();
  view_models_[item] = model;
  FillMenu(item, model);
}

void MenuModelAdapter::FillMenu(MenuItemView* item, MenuModel* model) {
  const int count = model->GetItemCount();
  for (int index = 0; index < count; ++index) {
    MenuItemView* added = AppendItemFromModel(model, item, index);
    if (added && model->GetTypeAt(index) == MenuModel::Submenu) {
      MenuModel* submodel = model->GetSubmenuModelAt(index);
      // A submenu item without a model keeps its view but gets no items and no map entry.
      if (submodel) {
        FillMenu(added, submodel);
        view_models_[added] = submodel;
      }
    }
  }
  if (SubmenuView* submenu = item->submenu()) {
    RECT bounds = submenu->GetBounds();
    submenu->SetBounds(&bounds);
  }
}

MenuItemView* MenuModelAdapter::AppendItemFromModel(MenuModel* model,
                                                    MenuItemView* parent,
                                                    int index) {
  const MenuModel::ItemType type = model->GetTypeAt(index);
  const MenuItemKind kind = KindOf(type);
  // Check, radio and separator items keep all four pictures null; the model isn't asked for them.
  MenuIcons icons;
  if (type == MenuModel::Command || type == MenuModel::Submenu)
    icons = model->GetIconsAt(index);
  return parent->AppendItem(model->GetCommandIdAt(index), kind,
                            model->GetLabelAt(index), icons);
}

bool MenuModelAdapter::FindCommand(int id, MenuModel** model, int* index) {
  return root_model_ && FindIn(root_model_, id, model, index);
}

// The first match ends the search, so of two plain siblings with one id the lower index answers.
// |found| and |index| are written only on a hit. A submenu item without a model can't be entered,
// but its own id still matches.
bool MenuModelAdapter::FindIn(MenuModel* model,
                              int id,
                              MenuModel** found,
                              int* index) {
  const int count = model->GetItemCount();
  for (int i = 0; i < count; ++i) {
    if (model->GetTypeAt(i) == MenuModel::Submenu) {
      MenuModel* submodel = model->GetSubmenuModelAt(i);
      if (submodel && FindIn(submodel, id, found, index))
        return true;
    }
    if (model->GetCommandIdAt(i) == id) {
      *found = model;
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace velk_ui
