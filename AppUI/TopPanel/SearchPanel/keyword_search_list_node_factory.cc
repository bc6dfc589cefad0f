/*
 * Makes one new node per call and gives the caller ownership; the unnamed parameter is the unused
 * height.
 */
#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node_factory.h"

#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node.h"

std::unique_ptr<velk_ui::ExtTreeNode> KeywordSearchListNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<KeywordSearchListNode>(parent, index, view);
}
