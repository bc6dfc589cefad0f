// The tokenizer and element parser behind XmlNode::ParseString. One parser
// reads one text once.

#ifndef COMMON_XML_PARSER_H_
#define COMMON_XML_PARSER_H_

#include <stddef.h>

#include <string>

#include "common/xml_node.h"

struct XmlNodeData;

class XmlParser {
 public:
  explicit XmlParser(const wchar_t* text);

  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  XmlNode Parse(const wchar_t* wanted_name);
  int error() const { return error_; }

 private:
  enum TokenType {
    kEnd,
    kClear,
    kQuoted,
    kEndTagStart,
    kDeclarationStart,
    kTagStart,
    kClose,
    kEquals,
    kShortClose,
    kText,
  };

  struct Token {
    TokenType type;
    size_t start;
    size_t end;
    int clear_kind;
  };

  Token NextToken();
  size_t TextTokenEnd(size_t from) const;
  bool IsWhitespace(size_t pos) const;

  // Each returns false when parsing stops (at the end of the text or on an
  // error).
  bool ParseElement(XmlNodeData* node, int depth);
  bool ParseStartTag(XmlNodeData* node, bool* has_content);
  bool ParseContent(XmlNodeData* node, int depth);
  bool AddPendingText(XmlNodeData* node, size_t from, size_t to);
  bool ReadClearItem(XmlNodeData* node, const Token& opener);
  bool DecodeEntities(const wchar_t* begin,
                      const wchar_t* end,
                      std::wstring* out);
  // Whether the end-tag name starting at |tag_pos| closes |node|.
  bool EndTagMatches(const XmlNodeData* node, size_t tag_pos) const;

  void SetError(int code);
  void SetWarning(int code);

  const wchar_t* text_;
  size_t length_;
  size_t pos_ = 0;
  int error_ = kXmlOk;
  // While unwinding after an end tag that closed no element at its level:
  // where its name starts in the text.
  bool end_tag_pending_ = false;
  size_t pending_end_tag_pos_ = 0;
};

#endif  // COMMON_XML_PARSER_H_
