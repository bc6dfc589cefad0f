// Putting a control into a row's title cell and taking it out again: the
// playing mark and the hover tools move from row to row this way. The row
// never owns them.

#ifndef APPUI_LISTPANELBASE_ROW_CELL_CONTROLS_H_
#define APPUI_LISTPANELBASE_ROW_CELL_CONTROLS_H_

namespace velk_ui {
class Control;
class ExtTreeNode;
}  // namespace velk_ui

// Adds |control| to |row| after the title cell's controls, placed by the
// cell (right after the control before it with |follow|), and lays the
// cells out.
void PlaceInTitleCell(velk_ui::ExtTreeNode* row,
                      velk_ui::Control* control,
                      bool follow);
// Adds |control| to |row| as the next control of |column|'s cell, placed
// by the cell from the skin, and lays the cells out.
void PlaceInCell(velk_ui::ExtTreeNode* row,
                 velk_ui::Control* control,
                 int column);
// Takes |control| out of the row that holds it, if any.
void TakeOutOfRow(velk_ui::Control* control);
// The row |control| stands in, or null.
velk_ui::ExtTreeNode* RowOf(velk_ui::Control* control);

#endif  // APPUI_LISTPANELBASE_ROW_CELL_CONTROLS_H_
