// The suggestion box: opens only for a non-empty text, and fits its height
// to its rows.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_EDIT_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_EDIT_BOX_H_

#include <string>

#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

class KeywordSearchEditBox : public BaseSearchDropBox {
 public:
  KeywordSearchEditBox();
  ~KeywordSearchEditBox() override;

  // The class node of the box's looks.
  const char* GetTypeName() const override;

  // Without rows the rectangle is taken as given.
  void SetDropRect(const RECT& rect) override;
  bool AcceptsText(const std::wstring& text) override;
  // The owner hears first; an open box then re-fits its height.
  void OnListChanged() override;
};

BaseSearchDropBox* CreateKeywordSearchEditBox();

#endif  // APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_EDIT_BOX_H_
