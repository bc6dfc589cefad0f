// Makes the rows of both search drop lists, whatever height the list asks.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_FACTORY_H_
#define APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_FACTORY_H_

#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

class KeywordSearchListNodeFactory : public velk_ui::DefaultExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_KEYWORD_SEARCH_LIST_NODE_FACTORY_H_
