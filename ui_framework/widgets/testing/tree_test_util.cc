/*
 * Fills a tree view with predictably named rows and reads rows back as narrow strings, so tests
 * can compare a selection by name.
 */
#include "ui_framework/widgets/testing/tree_test_util.h"

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

std::vector<ExtTreeNode*> AppendRows(ExtTreeView* view,
                                     ExtTreeNode* parent,
                                     int count) {
  std::vector<ExtTreeNode*> rows;
  view->BeginUpdate();
  // Numbering carries on after the children already there: with two roots present, a call for
  // three adds r2, r3 and r4.
  const int first = view->GetChildCount(parent);
  for (int i = 0; i < count; ++i) {
    ExtTreeNode* node = view->AppendNode(parent);
    // A failed append ends the loop, so the result may hold fewer than count rows; EndUpdate still
    // runs to match BeginUpdate.
    if (!node)
      break;
    const std::wstring index = std::to_wstring(first + i);
    const std::wstring text =
        (parent ? parent->text() + L"." : std::wstring(L"r")) + index;
    node->SetText(text.c_str());
    rows.push_back(node);
  }
  view->EndUpdate();
  return rows;
}

std::string Name(const ExtTreeNode* node) {
  if (!node)
    return "(none)";
  return std::string(node->text().begin(), node->text().end());
}

std::vector<std::string> SelectedNames(const ExtTreeView& view) {
  std::vector<ExtTreeNode*> nodes;
  view.GetSelectedNodes(&nodes);
  std::vector<std::string> names;
  for (ExtTreeNode* node : nodes)
    names.push_back(Name(node));
  return names;
}

}  // namespace velk_ui
