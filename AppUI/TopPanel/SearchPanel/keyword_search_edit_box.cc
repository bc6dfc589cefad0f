/*
 * Builds the suggestion list from a bare column head, the shared row factory and a plain modeled
 * list, then hands all three to the base. When rows change, the base acts first and the box then
 * fits itself again.
 */
#include "AppUI/TopPanel/SearchPanel/keyword_search_edit_box.h"

#include <new>

#include "AppControl/list/modeled_list.h"
#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node_factory.h"
#include "ui_framework/widgets/list/column_head.h"

KeywordSearchEditBox::KeywordSearchEditBox() {
  set_element_name("KeywordSearchEditBox");
  auto factory = std::make_unique<KeywordSearchListNodeFactory>();
  // Made before the factory is moved away, since it takes the factory's raw pointer.
  auto list = std::make_unique<ModeledList>(factory.get());
  list->set_element_name("KeywordSearchTipList");
  SetList(MakeColumnHead("KeywordSearchTipListHead"), std::move(factory),
          std::move(list));
}

KeywordSearchEditBox::~KeywordSearchEditBox() = default;

const char* KeywordSearchEditBox::GetTypeName() const {
  return "KeywordSearchEditBox";
}

void KeywordSearchEditBox::SetDropRect(const RECT& rect) {
  FitHeight(rect, kBottomMargin, false);
}

bool KeywordSearchEditBox::AcceptsText(const std::wstring& text) {
  return !text.empty();
}

void KeywordSearchEditBox::OnListChanged() {
  BaseSearchDropBox::OnListChanged();
  // Tested after the base call, so it sees the window as that call left it; a box without a window
  // or hidden is not resized.
  if (GetHwnd() && ::IsWindowVisible(GetHwnd()))
    SetDropRect(GetBounds());
}

BaseSearchDropBox* CreateKeywordSearchEditBox() {
  return new (std::nothrow) KeywordSearchEditBox();
}
