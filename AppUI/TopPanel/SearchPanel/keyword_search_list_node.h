// The row of the search drop lists: a modeled list's row under the name the
// skin knows, one keyword high.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_H_
#define APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_H_

#include "AppControl/list/modeled_list_node.h"

class KeywordSearchListNode : public ModeledListNode {
 public:
  static constexpr int kRowHeight = 30;

  KeywordSearchListNode(velk_ui::ExtTreeNode* parent,
                        int index,
                        velk_ui::ExtTreeView* view);
  ~KeywordSearchListNode() override;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_H_
