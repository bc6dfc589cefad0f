// The node record behind an XmlNode handle. Internal to the XML reader.

#ifndef COMMON_XML_NODE_DATA_H_
#define COMMON_XML_NODE_DATA_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "common/xml_node.h"

struct XmlClearItem {
  std::wstring value;  // Raw, not decoded.
  XmlClearKind kind;
};

struct XmlAttribute {
  std::wstring name;
  std::optional<std::wstring> value;  // Absent when written without "=".
};

// Kinds of the entries of XmlNodeData::order.
enum XmlOrderKind : uint32_t {
  kXmlOrderChild = 0,
  kXmlOrderText = 2,
  kXmlOrderClear = 3,
};

struct XmlNodeData {
  std::optional<std::wstring> name;  // Absent for the document root.
  bool declaration = false;
  XmlNodeData* parent = nullptr;  // Not owned; cleared when the parent goes.
  std::vector<XmlNode> children;
  std::vector<std::wstring> texts;
  std::vector<XmlClearItem> clear_items;
  std::vector<XmlAttribute> attributes;
  // Document order of the content: index << 2 | XmlOrderKind.
  std::vector<uint32_t> order;
  int ref_count = 1;
};

// Case-insensitive equality of element and attribute names.
bool XmlNamesEqual(const wchar_t* a, size_t a_length, const wchar_t* b);

#endif  // COMMON_XML_NODE_DATA_H_
