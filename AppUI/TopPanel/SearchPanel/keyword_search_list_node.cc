/*
 * Fixes the row height: the constructor takes none from its caller and passes its base kRowHeight,
 * 30, instead.
 */
#include "AppUI/TopPanel/SearchPanel/keyword_search_list_node.h"

KeywordSearchListNode::KeywordSearchListNode(velk_ui::ExtTreeNode* parent,
                                             int index,
                                             velk_ui::ExtTreeView* view)
    : ModeledListNode(parent, kRowHeight, index, view) {
  set_element_name("KeywordSearchListNode");
}

KeywordSearchListNode::~KeywordSearchListNode() = default;
