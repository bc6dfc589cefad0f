// An XML text as the program parses its skin and settings documents: the
// whole tree walked, every name, attribute, text and clear item read.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/utf_string_conversions.h"
#include "common/xml_node.h"

namespace {

void Walk(const XmlNode& node, int depth) {
  if (node.IsEmpty() || depth > XmlNode::kMaxDepth + 1)
    return;
  node.GetName();
  node.IsDeclaration();
  for (int i = 0; i < node.AttributeCount(); ++i) {
    const wchar_t* name = node.GetAttributeName(i);
    node.GetAttributeValue(i);
    if (name)
      node.GetAttribute(name);
  }
  for (int i = 0; i < node.TextCount(); ++i)
    node.GetText(i);
  for (int i = 0; i < node.ClearItemCount(); ++i)
    node.GetClearItem(i);
  for (int i = 0; i < node.ChildCount(); ++i)
    Walk(node.GetChildNodeAt(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // The first byte picks the element asked for: any, or a named one.
  static const wchar_t* const kNames[] = {nullptr, L"skin", L"a", L"?xml"};
  const wchar_t* wanted = kNames[data[0] % 4];
  std::wstring text = UTF8ToWide(
      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  int error = 0;
  XmlNode root = XmlNode::ParseString(text.c_str(), wanted, &error);
  Walk(root, 0);
  return 0;
}
