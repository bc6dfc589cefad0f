#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node_factory.h"

#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node.h"

velk_ui::ExtTreeNode* KeywordSearchListNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return new KeywordSearchListNode(parent, index, view);
}
