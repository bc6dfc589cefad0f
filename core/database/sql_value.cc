/*
 * Holds an integer, a text or NULL and renders it either as a literal for a statement or as text
 * for binding. Both forms drop NUL characters, so a text keeps the same content by either route.
 */
#include "core/database/sql_value.h"

#include <algorithm>
#include <utility>

#include "sql/stored_text.h"

SqlValue::SqlValue() : type_(Type::kNull) {}

SqlValue::SqlValue(bool value) : type_(Type::kInteger), integer_(value) {}

SqlValue::SqlValue(const std::wstring& text)
    : type_(Type::kText), text_(text) {}

SqlValue::SqlValue(std::wstring&& text)
    : type_(Type::kText), text_(std::move(text)) {}

// A null pointer becomes an empty text, not NULL.
SqlValue::SqlValue(const wchar_t* text)
    : type_(Type::kText), text_(text ? text : L"") {}

std::wstring SqlValue::ToSqlLiteral() const {
  switch (type_) {
    case Type::kNull:
      return L"NULL";
    case Type::kInteger:
      return std::to_wstring(integer_);
    case Type::kText:
      break;
  }
  std::wstring literal;
  literal.reserve(text_.size() + 2);
  literal.push_back(L'\'');
  for (wchar_t c : text_) {
    if (c == L'\0')
      continue;
    // The text it's becomes 'it''s', so a quote can't end the literal early.
    if (c == L'\'')
      literal.push_back(L'\'');
    literal.push_back(c);
  }
  literal.push_back(L'\'');
  return literal;
}

std::string SqlValue::StoredText() const {
  if (text_.find(L'\0') == std::wstring::npos)
    return sql::WideToStoredText(text_);
  std::wstring kept = text_;
  kept.erase(std::remove(kept.begin(), kept.end(), L'\0'), kept.end());
  return sql::WideToStoredText(kept);
}

bool SqlValue::operator==(const SqlValue& other) const {
  // NULL, integer 0 and an empty text hold equal fields; only type_ tells them apart.
  return type_ == other.type_ && integer_ == other.integer_ &&
         text_ == other.text_;
}
