// Makes and destroys the rows of a tree view. Application lists derive
// their own factories to make their own row classes.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_FACTORY_H_
#define UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_FACTORY_H_

#include <memory>

namespace velk_ui {

class ExtTreeNode;
class ExtTreeView;

class ExtTreeNodeFactory {
 public:
  virtual ~ExtTreeNodeFactory() = default;
  // A new row for |parent| (null for a root) at |index| of its list; null
  // refuses the row. The row is listed in |view| as it is made, so that its
  // cells are skinned there, and the view owns it once it takes it.
  virtual std::unique_ptr<ExtTreeNode> CreateNode(ExtTreeNode* parent,
                                                  int row_height,
                                                  int index,
                                                  ExtTreeView* view) = 0;
  // Destroys a row this factory made, after its view let it go; null is
  // ignored.
  virtual void DeleteNode(std::unique_ptr<ExtTreeNode> node);
};

// Plain rows named "TreeNode".
class DefaultExtTreeNodeFactory : public ExtTreeNodeFactory {
 public:
  std::unique_ptr<ExtTreeNode> CreateNode(ExtTreeNode* parent,
                                          int row_height,
                                          int index,
                                          ExtTreeView* view) override;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_FACTORY_H_
