/*
 * Moves a control that someone else owns into and out of a row. Placing it joins it to the row as
 * a held child, lists it in a cell and then lays the cells out, so the new position depends on the
 * controls already there.
 */
#include "AppUI/ListPanelBase/row_cell_controls.h"

#include <strings.h>

#include "AppUI/ListPanelBase/song_list_columns.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

void PlaceInTitleCell(velk_ui::ExtTreeNode* row,
                      velk_ui::Control* control,
                      bool follow) {
  if (!row || !control)
    return;
  row->AddHeldChild(control);
  row->cells(kTitleColumn).push_back(control);
  if (follow)
    row->flow_set().insert(control);
  control->set_position_from_skin(true);
  row->LayoutCells();
}

void PlaceInCell(velk_ui::ExtTreeNode* row,
                 velk_ui::Control* control,
                 int column) {
  if (!row || !control)
    return;
  row->AddHeldChild(control);
  row->cells(column).push_back(control);
  control->set_position_from_skin(true);
  row->LayoutCells();
}

void TakeOutOfRow(velk_ui::Control* control) {
  if (!control || !control->parent())
    return;
  // Kept beforehand, because the old parent still has to be repainted after the control has left
  // it.
  velk_ui::Container* parent = control->parent();
  parent->RemoveChild(control);
  parent->Invalidate(nullptr);
}

velk_ui::ExtTreeNode* RowOf(velk_ui::Control* control) {
  // The type name is tested first, as the static_cast below checks nothing.
  if (!control || !control->parent() ||
      strcasecmp(control->parent()->GetTypeName(), "TreeNode") != 0) {
    return nullptr;
  }
  return static_cast<velk_ui::ExtTreeNode*>(control->parent());
}
