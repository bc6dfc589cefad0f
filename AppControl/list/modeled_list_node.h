// The row of the modeled lists; its text is the model item's.

#ifndef APPCONTROL_LIST_MODELED_LIST_NODE_H_
#define APPCONTROL_LIST_MODELED_LIST_NODE_H_

#include "ui_framework/widgets/tree/ext_tree_node.h"

class ModeledListNode : public velk_ui::ExtTreeNode {
 public:
  using velk_ui::ExtTreeNode::ExtTreeNode;
  ~ModeledListNode() override = default;
};

#endif  // APPCONTROL_LIST_MODELED_LIST_NODE_H_
