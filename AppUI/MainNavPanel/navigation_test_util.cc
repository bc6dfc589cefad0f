/*
 * Builds, as one string of XML, the skin the navigation's tests load: a container of 220 by 300
 * with the tree view in its left 208 pixels and the scroll bar in the other 12.
 */
#include "AppUI/MainNavPanel/navigation_test_util.h"

namespace nav_test {

std::string NavigationPanelSkin() {
  // Shared by the three node templates below, which differ in what follows: a button, nothing, or
  // a number label.
  const std::string row_children =
      "<Image Name=\"MainNavigationTreeNodeIcon\" Position=\"8,10,24,26\"/>"
      "<Label Name=\"MainNavigationTreeNodeLabel\" "
      "Position=\"30,8,150,28\"/>";
  return "<Container Name=\"MainNavigateView\" Position=\"0,0,220,300\">"
         "<TreeView Name=\"MainNavigationTreeView\" Position=\"0,0,208,300\""
         " SecondLevelDownBackPic=\"down.png\" RowNormalBack=\"normal.png\""
         " RowSelectedBack=\"section.png\">"
         "<Node Name=\"MainNavigationFirstLevelTreeNode\">" +
         row_children +
         "<Button Name=\"MainNavigationAddListButton\""
         " Position=\"180,10,196,26\"/></Node>"
         "<Node Name=\"MainNavigationSecondLevelTreeNode\">" +
         row_children +
         "</Node><Node Name=\"MainNavigationDownloadTreeNode\">" +
         row_children +
         "<Label Name=\"MainNavigationDownloadNumLabel\""
         " Position=\"170,10,196,26\"/></Node>"
         "</TreeView>"
         "<ScrollBarControl Name=\"MainNavigationScrollBar\""
         " Position=\"208,0,220,300\"/></Container>";
}

}  // namespace nav_test
