/*
 * Fills a tree view from the attributes of its element, so that a preview can show rows in chosen
 * looks with sample text. MakeTreePreviewControl makes the view empty; ApplyTreePreviewLook reads
 * the attributes later and finds the column head and scroll bar by name among the view's siblings,
 * so all of them must be in their parent by then. Rows are added before the selection and the hot
 * row are set, because both are found by counting rows from the top.
 */
#include "AppControl/preview/tree_preview_looks.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

using velk_ui::ExtTreeNode;
using velk_ui::ExtTreeView;

struct Song {
  const wchar_t* title;
  const wchar_t* artist;
  const wchar_t* time;
};

// AddSongs goes round this list: with eight songs, the row numbered 9 (index 8) shows the first
// one again.
const Song kSongs[] = {
    {L"夏夜晚风", L"林默", L"04:31"},
    {L"River of Glass", L"The Quiet Hours", L"03:58"},
    {L"河边的小路", L"陈一舟", L"05:12"},
    {L"Northern Lights", L"Ada Vale", L"04:05"},
    {L"晚风吹过窗前的灯", L"苏晴 & 林默", L"03:47"},
    {L"Paper Boats", L"Milo Grant", L"02:59"},
    {L"山那边的云", L"周远", L"04:44"},
    {L"Slow Morning", L"Harbor Lights", L"03:21"},
};

// An absent attribute reads as empty text, so callers need no null check.
std::wstring TreeText(velk_ui::SkinAttributeSet* element, const char* name) {
  const wchar_t* text = element->GetString(name);
  return text ? text : L"";
}

// The fallback stands in only for absent or empty text: text that does not start with a number
// gives 0, and "12px" gives 12.
int Int(velk_ui::SkinAttributeSet* element, const char* name, int fallback) {
  const std::wstring text = TreeText(element, name);
  return text.empty() ? fallback
                      : static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

// Empty parts between separators are kept, but a separator at the end adds none: "a||b|" gives
// "a", "" and "b". Empty text gives no parts.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::wstring::npos)
      end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Searches the direct children of the same parent; the first one with the name wins.
velk_ui::Control* Sibling(velk_ui::Control* control, const std::wstring& name) {
  if (name.empty() || !control->parent())
    return nullptr;
  const std::string narrow(name.begin(), name.end());
  for (velk_ui::Control* child : control->parent()->children()) {
    if (child->element_name() && narrow == child->element_name())
      return child;
  }
  return nullptr;
}

void AddSongs(ExtTreeView* view, int count) {
  view->BeginUpdate();
  for (int i = 0; i < count; ++i) {
    const Song& song = kSongs[i % (sizeof(kSongs) / sizeof(kSongs[0]))];
    ExtTreeNode* row = view->AppendNode(nullptr);
    row->set_column_text(0, std::to_wstring(i + 1));
    row->set_column_text(1, song.title);
    row->set_column_text(2, song.artist);
    row->set_column_text(3, song.time);
  }
  view->EndUpdate();
}

// "a|>b|>>c": a row per item, each '>' one level deeper; all open.
void AddItems(ExtTreeView* view, const std::wstring& items) {
  // The chain of rows from a root down to the last row added. For "a|>b|c" it is {a}, then {a, b},
  // then {c}.
  std::vector<ExtTreeNode*> parents;
  for (const std::wstring& item : Split(items, L'|')) {
    size_t depth = 0;
    while (depth < item.size() && item[depth] == L'>')
      ++depth;
    // Drops the rows that are not above this item. An item that skips levels goes under the
    // deepest row there is: in "a|>>>b", b becomes a child of a.
    parents.resize(std::min(depth, parents.size()));
    ExtTreeNode* row =
        view->AppendNode(parents.empty() ? nullptr : parents.back());
    row->SetText(item.substr(depth).c_str());
    if (!parents.empty())
      view->SetNodeExpanded(true, parents.back());
    parents.push_back(row);
  }
}

// Index 0 is the first row; an index past the last visible row gives null.
ExtTreeNode* RowAt(ExtTreeView* view, int index) {
  ExtTreeNode* row = view->FirstRow();
  for (int i = 0; row && i < index; ++i)
    row = view->NextVisibleNode(row);
  return row;
}

}  // namespace

std::unique_ptr<velk_ui::Control> MakeTreePreviewControl(
    const std::string& tag) {
  // Rows of previews are plain; the factory lives as long as the process.
  static velk_ui::DefaultExtTreeNodeFactory* const factory =
      new velk_ui::DefaultExtTreeNodeFactory;
  if (tag != "TreeView")
    return nullptr;
  return std::make_unique<ExtTreeView>(factory);
}

bool ApplyTreePreviewLook(velk_ui::Control* control,
                          velk_ui::SkinAttributeSet* element) {
  if (std::string(element->tag_name()) != "TreeView")
    return false;
  auto* view = static_cast<ExtTreeView*>(control);
  view->SetDefaultRowHeight(Int(element, "RowHeight", 34));
  // Null when no name is given, no sibling has it, or the sibling is another kind of widget.
  view->SetColumnHead(dynamic_cast<velk_ui::ColumnHead*>(
      Sibling(view, TreeText(element, "Head"))));
  view->SetScrollBar(dynamic_cast<velk_ui::ScrollBarControl*>(
      Sibling(view, TreeText(element, "Bar"))));
  AddSongs(view, Int(element, "Songs", 0));
  AddItems(view, TreeText(element, "Items"));
  // Indices count from 0 over songs and items together: "0,2" selects the first and third visible
  // rows.
  for (const std::wstring& index : Split(TreeText(element, "Selected"), L','))
    view->SetNodeSelected(RowAt(view, wcstol(index.c_str(), nullptr, 10)),
                          true);
  // 0 is a real row, so -1 stands for no hot row.
  const int hot = Int(element, "Hot", -1);
  if (hot >= 0)
    view->ShowHotRow(RowAt(view, hot));
  return true;
}
