/*
 * Maps a user's search history to a table row and back. Writing goes through ItemToValues and
 * JoinKeywords, reading through RowToItem and SplitKeywords, so the two keyword functions must
 * agree on separator and escape.
 */
#include "core/search/dao_search_history_item.h"

#include <memory>

#include "sql/statement.h"

namespace {

const wchar_t kTuid[] = L"TUID";
const wchar_t kKeywords[] = L"Keywords";
const wchar_t kWhitespace[] = L" \t\r\n\x3000";

std::wstring Trim(const std::wstring& text) {
  size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::wstring::npos)
    return std::wstring();
  size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

}  // namespace

DAOSearchHistoryItem::DAOSearchHistoryItem() = default;

DAOSearchHistoryItem::~DAOSearchHistoryItem() = default;

std::wstring DAOSearchHistoryItem::GetTableName() const {
  return L"SearchHistoryItem";
}

// RowToItem reads by position, 0 for TUID and 1 for Keywords, so a change of order here must be
// made there too.
bool DAOSearchHistoryItem::GetColumns(ColumnList* columns) {
  columns->emplace_back(kTuid, L"integer NOT NULL");
  columns->emplace_back(kKeywords, L"text DEFAULT ''");
  return true;
}

void DAOSearchHistoryItem::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(kTuid);
}

DAOBase::ValueList DAOSearchHistoryItem::ItemToValues(
    const SearchHistoryItem& item) {
  ValueList values;
  values.emplace_back(kTuid, item.TUID);
  // A literal the statement builder escapes, so a quote in a keyword can
  // neither end the text nor reach another user's row.
  values.emplace_back(kKeywords, JoinKeywords(item.Keywords));
  return values;
}

DAOSearchHistoryItem::ItemPtr DAOSearchHistoryItem::RowToItem(
    sql::Statement* statement) {
  auto item = std::make_shared<SearchHistoryItem>();
  item->TUID = statement->ColumnInt(0);
  item->Keywords = SplitKeywords(statement->ColumnString16(1));
  return item;
}

// The keywords "a#b" and "c\" become "a\#b#c\\". An empty list and a list holding one empty
// keyword both give an empty text, which reads back as an empty list.
std::wstring DAOSearchHistoryItem::JoinKeywords(
    const std::vector<std::wstring>& keywords) {
  std::wstring text;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (i)
      text += L'#';
    for (wchar_t c : keywords[i]) {
      if (c == L'#' || c == L'\\')
        text += L'\\';
      text += c;
    }
  }
  return text;
}

std::vector<std::wstring> DAOSearchHistoryItem::SplitKeywords(
    const std::wstring& text) {
  std::vector<std::wstring> keywords;
  if (text.empty())
    return keywords;
  std::wstring keyword;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // A backslash at the very end sees a null character as |next|, so it is kept as an ordinary
    // character.
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    if (c == L'\\' && (next == L'#' || next == L'\\')) {
      keyword += next;
      // Skips the escaped character, which would otherwise be taken as a separator or as the start
      // of another escape.
      ++i;
    } else if (c == L'#') {
      keywords.push_back(Trim(keyword));
      keyword.clear();
    } else {
      // Rows written before the escape keep any other backslash as typed.
      keyword += c;
    }
  }
  // The last piece has no separator after it. Empty pieces are kept: "a##b" gives "a", "" and "b".
  keywords.push_back(Trim(keyword));
  return keywords;
}
