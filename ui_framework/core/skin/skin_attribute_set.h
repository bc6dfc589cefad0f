// One element of the skin definition: its tag, its element name (the
// "Name" attribute), its other attributes by name and, when built
// recursively, its child elements. Names are held in code page 936 and
// compared without regard to ASCII letter case.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_SET_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_SET_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui_framework/core/skin/skin_attribute.h"

class XmlNode;

namespace velk_ui {

// Byte-wise order that ignores the case of ASCII letters only.
struct AsciiNoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
bool EqualsAsciiNoCase(const std::string& a, const std::string& b);

class SkinAttributeSet {
 public:
  SkinAttributeSet(const XmlNode& element, bool recursive);
  ~SkinAttributeSet();

  SkinAttributeSet(const SkinAttributeSet&) = delete;
  SkinAttributeSet& operator=(const SkinAttributeSet&) = delete;

  // Null when the element has no "Name".
  const char* element_name() const {
    return has_name_ ? element_name_.c_str() : nullptr;
  }
  const std::string& tag_name() const { return tag_name_; }
  const std::vector<std::unique_ptr<SkinAttributeSet>>& children() const {
    return children_;
  }

  // The first child whose element name matches; a null name matches only a
  // child without one.
  SkinAttributeSet* FindChild(const char* element_name) const;
  // The first child whose tag matches.
  SkinAttributeSet* FindChildByTag(const std::string& tag) const;

  // Null when the attribute is absent; the typed reads throw
  // SkinAttributeError as SkinAttribute::Get does.
  const wchar_t* GetString(const char* name);
  const uint32_t* GetInt(const char* name);
  const uint32_t* GetColor(const char* name);
  // left, top, right, bottom (or the reader's four numbers).
  const int32_t* GetRect(const char* name);
  const int32_t* GetSize(const char* name);
  // The bits of "Anchors".
  const uint32_t* GetAnchors();

 private:
  SkinAttribute* Find(const char* name);

  std::string element_name_;
  bool has_name_ = false;
  std::string tag_name_;
  std::map<std::string, SkinAttribute, AsciiNoCaseLess> values_;
  std::vector<std::unique_ptr<SkinAttributeSet>> children_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_ATTRIBUTE_SET_H_
