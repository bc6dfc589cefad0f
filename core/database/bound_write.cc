/*
 * Holds a write as SQL text plus the values for its '?' places, and can spell both out as one
 * statement.
 */
#include "core/database/bound_write.h"

#include <utility>

#include "sql/stored_text.h"

BoundWrite::BoundWrite() = default;

// An empty text leaves |statement| null, which empty() reports and CommandBatch::Add refuses.
BoundWrite::BoundWrite(const std::wstring& sql)
    : statement(sql.empty() ? nullptr
                            : std::make_shared<const std::string>(
                                  sql::WideToStoredText(sql))) {}

BoundWrite::BoundWrite(std::shared_ptr<const std::string> text,
                       std::vector<SqlValue> bound)
    : statement(std::move(text)), values(std::move(bound)) {}

BoundWrite::BoundWrite(BoundWrite&&) = default;
BoundWrite& BoundWrite::operator=(BoundWrite&&) = default;
BoundWrite::~BoundWrite() = default;

std::wstring BoundWrite::ToText() const {
  if (empty())
    return std::wstring();
  const std::wstring text =
      sql::StoredTextToWide(statement->data(), statement->size());
  if (values.empty())
    return text;
  // Names and keywords hold no '?': each one is a value's place.
  std::wstring written;
  size_t next = 0;
  for (wchar_t c : text) {
    // Only the statement's own text is scanned, so a '?' inside a value is no place: values(?,?)
    // with the text ? and the number 7 becomes values('?',7).
    if (c == L'?' && next < values.size())
      written += values[next++].ToSqlLiteral();
    else
      written.push_back(c);
  }
  return written;
}
