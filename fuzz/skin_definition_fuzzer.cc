// A skin definition as the skin manager reads it: UTF-8 text parsed for
// "SkinRoot", its "Common" and "Forms" parts built into element sets, and
// the attributes the framework reads taken as every kind, in an order the
// first byte picks (a kind that does not fit raises the attribute error,
// which the framework catches).

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "common/code_page_util.h"
#include "common/xml_node.h"
#include "ui_framework/core/skin/skin_attribute_set.h"

namespace {

const char* const kNames[] = {"Position",  "Constraints", "Anchors",
                              "TextSize",  "TextColor",   "FrameSep",
                              "MainColor", "V",           "FramePic"};

void Read(velk_ui::SkinAttributeSet* set, unsigned order, int depth) {
  if (depth > 300)
    return;
  for (const char* name : kNames) {
    for (unsigned step = 0; step < 6; ++step) {
      try {
        switch ((order + step) % 6) {
          case 0:
            set->GetString(name);
            break;
          case 1:
            set->GetInt(name);
            break;
          case 2:
            set->GetColor(name);
            break;
          case 3:
            set->GetRect(name);
            break;
          case 4:
            set->GetSize(name);
            break;
          case 5:
            set->GetAnchors();
            break;
        }
      } catch (const velk_ui::SkinAttributeError&) {
      }
    }
  }
  set->FindChild(nullptr);
  set->FindChild("Main");
  for (const auto& child : set->children())
    Read(child.get(), order, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  unsigned order = data[0];
  std::wstring text = Utf8ToWide(
      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  XmlNode root = XmlNode::ParseString(text.c_str(), L"SkinRoot");
  if (root.IsEmpty() || !root.GetName())
    return 0;
  velk_ui::SkinAttributeSet root_set(root, false);
  Read(&root_set, order, 0);
  for (const wchar_t* part : {L"Common", L"Forms"}) {
    XmlNode node = root.GetChildNode(part);
    if (node.IsEmpty())
      continue;
    velk_ui::SkinAttributeSet set(node, true);
    Read(&set, order, 0);
    set.FindChildByTag("Button");
  }
  return 0;
}
