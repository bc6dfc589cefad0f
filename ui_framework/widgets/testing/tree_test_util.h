// What the tree view's tests and its users' tests share: rows appended in
// numbers, named by their text, and read back by name.

#ifndef UI_FRAMEWORK_WIDGETS_TESTING_TREE_TEST_UTIL_H_
#define UI_FRAMEWORK_WIDGETS_TESTING_TREE_TEST_UTIL_H_

#include <string>
#include <vector>

namespace velk_ui {

class ExtTreeNode;
class ExtTreeView;

// |count| rows under |parent| (roots when null), texts "r<index>" for roots
// and "<parent's text>.<index>" for children, added under one update lock.
std::vector<ExtTreeNode*> AppendRows(ExtTreeView* view,
                                     ExtTreeNode* parent,
                                     int count);
// A row's text, narrowed (ASCII names only).
std::string Name(const ExtTreeNode* node);
// The names of the selected rows in pre-order.
std::vector<std::string> SelectedNames(const ExtTreeView& view);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TESTING_TREE_TEST_UTIL_H_
