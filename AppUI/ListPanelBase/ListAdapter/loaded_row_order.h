// The rows a list read whole from the playlist manager gets, worked out on
// a plain vector before any is shown. A sorted list puts each item after
// the last one before it whose sort id is negative or not greater than its
// own, as a load song by song does (equal sort ids keep their arrival
// order); the favourites show the newest first.
//
// A stored list is usually in order already, and one without unset sort
// ids needs only a stable sort; only a list mixing unset and disordered
// sort ids is placed item by item.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LOADED_ROW_ORDER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LOADED_ROW_ORDER_H_

#include <vector>

#include "core/playlist/playlist_item.h"

enum class LoadedRowKind { kBySortId, kNewestFirst };

// Reorders |slots|, given in the list's order, into the rows' order.
void OrderLoadedRows(LoadedRowKind kind, std::vector<PlaylistSlot>* slots);

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LOADED_ROW_ORDER_H_
