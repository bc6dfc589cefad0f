// The table "SearchHistoryItem": one row per user, the keywords joined by
// "#", oldest first; a "#" or "\" inside a keyword is written after a "\".

#ifndef CORE_SEARCH_DAO_SEARCH_HISTORY_ITEM_H_
#define CORE_SEARCH_DAO_SEARCH_HISTORY_ITEM_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "core/database/dao_base_template_item.h"

struct SearchHistoryItem {
  int32_t TUID = 0;
  // Oldest first.
  std::vector<std::wstring> Keywords;
};

class DAOSearchHistoryItem : public DaoBaseTemplateItem<SearchHistoryItem> {
 public:
  DAOSearchHistoryItem();
  ~DAOSearchHistoryItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const SearchHistoryItem& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;

  // "a#b" <-> (a, b), "a\#b" <-> (a#b); pieces are trimmed when read.
  static std::wstring JoinKeywords(const std::vector<std::wstring>& keywords);
  static std::vector<std::wstring> SplitKeywords(const std::wstring& text);
};

#endif  // CORE_SEARCH_DAO_SEARCH_HISTORY_ITEM_H_
