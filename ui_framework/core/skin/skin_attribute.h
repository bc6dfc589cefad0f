// One attribute of a skin definition element: its text, parsed on the first
// typed read and kept in the kind it was first read as. Reading it later as
// another kind is an attribute error (SkinAttributeError).
//
// Syntaxes: int and colour are one unsigned 32-bit number with automatic
// base ("0x" hexadecimal, leading "0" octal); rect is four and size two
// signed decimal fields; anchors are the words left, top, right and bottom.
// Fields are separated by commas; runs of commas and commas at the ends
// count as one separator.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_H_

#include <stdint.h>

#include <stdexcept>
#include <string>

namespace velk_ui {

// Raised by a typed read that does not fit the attribute's text or kind.
// what() is "Xml属性定义错误" in code page 936.
class SkinAttributeError : public std::runtime_error {
 public:
  SkinAttributeError();
};

// Anchor bits.
enum Anchor {
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
};

class SkinAttribute {
 public:
  enum Kind {
    kNotParsed = 0,
    kAnchors,
    kInt,
    kColor,
    kSize,
    kRect,
  };

  SkinAttribute(std::string name, std::wstring text);

  const std::string& name() const { return name_; }
  // The text; afterwards the attribute can only be read as text.
  const wchar_t* GetString();

  // The parsed value: one int (anchors, int, colour), two (size) or four
  // (rect). Throws SkinAttributeError when the text does not parse as
  // |kind| or the attribute was first read as another kind.
  const int32_t* Get(Kind kind);

  // The syntaxes on their own, for readers of texts outside the skin.
  static uint32_t ParseUnsigned(const wchar_t* text);
  static int32_t ParseSigned(const wchar_t* text);

 private:
  void Parse(Kind kind);

  std::string name_;
  std::wstring text_;
  Kind kind_ = kNotParsed;
  bool parsed_ = false;
  int32_t value_[4] = {};
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_H_
