/*
 * Copies one XML element into lookup tables and serves its attributes by name. The constructor
 * takes the tag, diverts "Name" to the element name, stores the other attributes as unparsed
 * SkinAttribute objects and, when recursive, builds the same for the child elements. The getters
 * go through Find and leave parsing and its errors to SkinAttribute, so a read can change the
 * stored attribute.
 */
#include "ui_framework/core/skin/skin_attribute_set.h"

#include "common/code_page_util.h"
#include "common/xml_node.h"

namespace velk_ui {

namespace {

unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

// Bytes compare as unsigned, so those from 0x80 up sort after ASCII; when one name is the start of
// the other, the shorter comes first.
bool AsciiNoCaseLess::operator()(const std::string& a,
                                 const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Lower(static_cast<unsigned char>(a[i]));
    unsigned char y = Lower(static_cast<unsigned char>(b[i]));
    if (x != y)
      return x < y;
  }
  return a.size() < b.size();
}

bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(static_cast<unsigned char>(a[i])) !=
        Lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

SkinAttributeSet::SkinAttributeSet(const XmlNode& element, bool recursive) {
  if (const wchar_t* tag = element.GetName())
    tag_name_ = WideToGbk(tag);
  for (int i = 0; i < element.AttributeCount(); ++i) {
    const wchar_t* wide_name = element.GetAttributeName(i);
    if (!wide_name)
      continue;
    const wchar_t* value = element.GetAttributeValue(i);
    std::string name = WideToGbk(wide_name);
    // "Name" in whatever letter case goes to element_name_ and stays out of values_, so Find does
    // not see it. Given twice, the later one wins.
    if (EqualsAsciiNoCase(name, "Name")) {
      element_name_ = value ? WideToGbk(value) : std::string();
      has_name_ = true;
      continue;
    }
    // emplace keeps an entry that is already there, so the old one is erased first. The map
    // ignores case, so "maincolor" replaces "MainColor".
    values_.erase(name);
    values_.emplace(name, SkinAttribute(name, value ? value : L""));
  }
  if (!recursive)
    return;
  for (int i = 0; i < element.ChildCount(); ++i) {
    XmlNode child = element.GetChildNodeAt(i);
    if (child.IsEmpty() || child.IsDeclaration() || !child.GetName())
      continue;
    children_.push_back(std::make_unique<SkinAttributeSet>(child, true));
  }
}

SkinAttributeSet::~SkinAttributeSet() = default;

SkinAttributeSet* SkinAttributeSet::FindChild(const char* element_name) const {
  for (const auto& child : children_) {
    const char* name = child->element_name();
    // Null and empty names differ: null matches a child without "Name", "" matches one whose
    // "Name" is empty.
    if (!element_name ? !name : name && EqualsAsciiNoCase(name, element_name)) {
      return child.get();
    }
  }
  return nullptr;
}

SkinAttributeSet* SkinAttributeSet::FindChildByTag(
    const std::string& tag) const {
  for (const auto& child : children_) {
    if (EqualsAsciiNoCase(child->tag_name(), tag))
      return child.get();
  }
  return nullptr;
}

// The key is built as a std::string, so the name must not be null.
SkinAttribute* SkinAttributeSet::Find(const char* name) {
  auto found = values_.find(name);
  return found == values_.end() ? nullptr : &found->second;
}

const wchar_t* SkinAttributeSet::GetString(const char* name) {
  SkinAttribute* attribute = Find(name);
  return attribute ? attribute->GetString() : nullptr;
}

const uint32_t* SkinAttributeSet::GetInt(const char* name) {
  SkinAttribute* attribute = Find(name);
  // The value is stored as int32_t and handed out as unsigned with the same bits: 0xFF3A7BD5 comes
  // back unchanged. The pointer refers into the attribute and lives as long as this set.
  return attribute ? reinterpret_cast<const uint32_t*>(
                         attribute->Get(SkinAttribute::kInt))
                   : nullptr;
}

// Same syntax as GetInt but a kind of its own, so one attribute cannot be read through both.
const uint32_t* SkinAttributeSet::GetColor(const char* name) {
  SkinAttribute* attribute = Find(name);
  return attribute ? reinterpret_cast<const uint32_t*>(
                         attribute->Get(SkinAttribute::kColor))
                   : nullptr;
}

const int32_t* SkinAttributeSet::GetRect(const char* name) {
  SkinAttribute* attribute = Find(name);
  return attribute ? attribute->Get(SkinAttribute::kRect) : nullptr;
}

const int32_t* SkinAttributeSet::GetSize(const char* name) {
  SkinAttribute* attribute = Find(name);
  return attribute ? attribute->Get(SkinAttribute::kSize) : nullptr;
}

const uint32_t* SkinAttributeSet::GetAnchors() {
  SkinAttribute* attribute = Find("Anchors");
  return attribute ? reinterpret_cast<const uint32_t*>(
                         attribute->Get(SkinAttribute::kAnchors))
                   : nullptr;
}

}  // namespace velk_ui
