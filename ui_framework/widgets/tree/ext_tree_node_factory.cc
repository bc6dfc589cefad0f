/*
 * Creates plain rows under the element name TreeNode and destroys rows by letting the owning
 * pointer go, the step a derived factory can override.
 */
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

#include "ui_framework/widgets/tree/ext_tree_node.h"

namespace velk_ui {

void ExtTreeNodeFactory::DeleteNode(std::unique_ptr<ExtTreeNode> node) {
  node.reset();
}

std::unique_ptr<ExtTreeNode> DefaultExtTreeNodeFactory::CreateNode(
    ExtTreeNode* parent,
    int row_height,
    int index,
    ExtTreeView* view) {
  auto node = std::make_unique<ExtTreeNode>(parent, row_height, index, view);
  node->set_element_name("TreeNode");
  return node;
}

}  // namespace velk_ui
