#include "AppUI/TopPanel/SearchPanel/keyword_search_edit_box.h"

#include <new>

KeywordSearchEditBox::KeywordSearchEditBox() {
  set_element_name("KeywordSearchEditBox");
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
  if (GetHwnd() && ::IsWindowVisible(GetHwnd()))
    SetDropRect(GetBounds());
}

BaseSearchDropBox* CreateKeywordSearchEditBox() {
  return new (std::nothrow) KeywordSearchEditBox();
}
