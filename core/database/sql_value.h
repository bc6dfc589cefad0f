// A value a data-access object writes into a statement: an integer, a text
// or NULL. A value reaches a statement's text only through ToSqlLiteral,
// which quotes texts, or is bound to it; a record can never paste its raw
// text into a statement.

#ifndef CORE_DATABASE_SQL_VALUE_H_
#define CORE_DATABASE_SQL_VALUE_H_

#include <stdint.h>

#include <string>
#include <type_traits>

class SqlValue {
 public:
  enum class Type { kNull, kInteger, kText };

  // NULL.
  SqlValue();
  template <typename Integer,
            typename = std::enable_if_t<std::is_integral<Integer>::value &&
                                        !std::is_same<Integer, bool>::value &&
                                        !std::is_same<Integer, wchar_t>::value>>
  SqlValue(Integer value)  // NOLINT(runtime/explicit)
      : type_(Type::kInteger), integer_(static_cast<int64_t>(value)) {}
  SqlValue(bool value);                // NOLINT(runtime/explicit)
  SqlValue(const std::wstring& text);  // NOLINT(runtime/explicit)
  SqlValue(std::wstring&& text);       // NOLINT(runtime/explicit)
  SqlValue(const wchar_t* text);       // NOLINT(runtime/explicit)

  Type type() const { return type_; }
  int64_t integer() const { return integer_; }
  const std::wstring& text() const { return text_; }

  // The value as it stands in a statement: decimal digits, a text between
  // single quotes with every quote inside doubled (NUL characters dropped,
  // since a statement's text ends there), or NULL.
  std::wstring ToSqlLiteral() const;
  // A text as a bound value stores it: the literal's characters, in the
  // database's text form.
  std::string StoredText() const;

  bool operator==(const SqlValue& other) const;
  bool operator!=(const SqlValue& other) const { return !(*this == other); }

 private:
  Type type_;
  int64_t integer_ = 0;
  std::wstring text_;
};

#endif  // CORE_DATABASE_SQL_VALUE_H_
