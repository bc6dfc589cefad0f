// The tree view in OLE drag and drop: selected rows dragged out (the data
// filled by the owner's begin-drag handler), and drops of this process's
// rows ("CONTROL"), files (CF_HDROP) and URLs onto a target row, handed to
// the owner's handlers with the position above or below that row.

#include <vector>

#include "ui_framework/core/input/ole_data_object.h"
#include "ui_framework/core/windows/modal_hooks.h"
#include "ui_framework/widgets/tree/drop_data_reader.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

namespace {

std::vector<CLIPFORMAT> ListFormats(IDataObject* data) {
  std::vector<CLIPFORMAT> formats;
  IEnumFORMATETC* list = nullptr;
  if (!data || data->EnumFormatEtc(DATADIR_GET, &list) != S_OK || !list)
    return formats;
  FORMATETC one;
  while (list->Next(1, &one, nullptr) == S_OK)
    formats.push_back(one.cfFormat);
  list->Release();
  return formats;
}

// The medium of |format|, or null (released by ReleaseStgMedium).
bool GetBlock(IDataObject* data, CLIPFORMAT format, STGMEDIUM* medium) {
  FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  *medium = STGMEDIUM{};
  if (data->GetData(&wanted, medium) != S_OK)
    return false;
  if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) {
    ReleaseStgMedium(medium);
    return false;
  }
  return true;
}

std::vector<std::wstring> ReadItems(IDataObject* data, CLIPFORMAT format) {
  std::vector<std::wstring> items;
  STGMEDIUM medium;
  if (!GetBlock(data, format, &medium))
    return items;
  if (format == CF_HDROP) {
    items = ReadDroppedFiles(medium.hGlobal);
  } else {
    const std::wstring url =
        ReadDroppedUrl(medium.hGlobal, format == ExtTreeNode::UrlFormatW());
    if (!url.empty())
      items.push_back(url);
  }
  ReleaseStgMedium(&medium);
  return items;
}

bool IsFileOrUrl(CLIPFORMAT format) {
  return format == CF_HDROP || format == ExtTreeNode::UrlFormat() ||
         format == ExtTreeNode::UrlFormatW();
}

}  // namespace

void ExtTreeView::RunDrag() {
  OleDataObject data;
  data.set_dragged_control(this);
  if (begin_drag)
    begin_drag(this, &data);
  DWORD effect = DROPEFFECT_NONE;
  void* token = CallEnterModalHook();
  DoDragDrop(&data, static_cast<IDropSource*>(this),
             DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
  CallLeaveModalHook(token);
  drop_position_ = kDropNone;
  // The drag loop took the release.
  PostPendingMouseUp();
}

HRESULT ExtTreeView::DragEnter(IDataObject* data,
                               DWORD keys,
                               POINTL point,
                               DWORD* effect) {
  if (!drag_drop_enabled_ || !data || !effect || (!drop_data_ && !drop_control))
    return ListContainer::DragEnter(data, keys, point, effect);
  mouse_mode_ = kModeDragDetected;
  last_hit_node_ = nullptr;
  refused_ = false;
  bool rows = false;
  for (CLIPFORMAT format : ListFormats(data)) {
    if (drop_data_ && IsFileOrUrl(format)) {
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    rows |= drop_control && format == OleDataObject::ControlFormat();
  }
  // Rows of this process: the answer is the one a move here would get. A
  // drag can come in and be let go with no move between (one quick move, or
  // several the display merged), and a drag loop drops only where the
  // target last said it may.
  if (rows)
    return DragOver(keys, point, effect);
  return ListContainer::DragEnter(data, keys, point, effect);
}

HRESULT ExtTreeView::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!drag_drop_enabled_ || !effect)
    return E_INVALIDARG;
  POINT local = {point.x, point.y};
  ScreenToClient(&local);
  RECT row = {0, 0, 0, 0};
  ExtTreeNode* target = HitTestRow(local.y, true, &row, nullptr);
  hot_node_ = target;
  if (target != last_hit_node_) {
    refused_ = false;
    if (drag_over_) {
      bool accept = false;
      drag_over_(this, target, local.x, local.y, &accept);
      refused_ = !accept;
    }
    if (refused_) {
      mouse_mode_ = kModeDragDetected;
      last_hit_node_ = target;
      Repaint();
    }
  }
  // A refused row shows as refused for as long as the drag rests on it.
  if (refused_) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  int position = kDropNone;
  if (target)
    position = local.y >= (row.top + row.bottom) / 2 ? kDropBelow : kDropAbove;
  if (AutoScroll(local.y))
    *effect |= DROPEFFECT_SCROLL;
  if (expand_on_drag_hover_ && target && !target->expanded_ &&
      !target->children_.empty()) {
    SetNodeExpanded(true, target);
    target = HitTestRow(local.y, true, &row, nullptr);
  }
  if (target == last_hit_node_ &&
      (position == drop_position_ || !track_drop_position_))
    return S_OK;
  mouse_mode_ = kModeDragPending;
  last_hit_node_ = target;
  drop_position_ = position;
  Repaint();
  return S_OK;
}

HRESULT ExtTreeView::DragLeave() {
  if (!drag_drop_enabled_)
    return E_INVALIDARG;
  // The drop position stays: the window leaves a control just before it
  // drops on it.
  hot_node_ = last_hit_node_ = nullptr;
  mouse_mode_ = kModeNone;
  refused_ = false;
  if (drag_leave)
    drag_leave(this);
  Repaint();
  return S_OK;
}

bool ExtTreeView::DropControlFormat(IDataObject* data,
                                    ExtTreeNode* target,
                                    DWORD* effect,
                                    bool* stop) {
  STGMEDIUM medium;
  if (!GetBlock(data, OleDataObject::ControlFormat(), &medium))
    return false;
  uint64_t control = 0;
  DWORD process = 0;
  const bool read = ReadControlBlock(medium.hGlobal, &control, &process);
  ReleaseStgMedium(&medium);
  if (!read)
    return false;
  // Another instance's address means nothing here: the drop ends.
  *stop = true;
  if (process != GetCurrentProcessId())
    return false;
  drop_control(this, target,
               reinterpret_cast<Control*>(static_cast<uintptr_t>(control)),
               effect, drop_position_);
  return true;
}

HRESULT ExtTreeView::Drop(IDataObject* data,
                          DWORD,
                          POINTL point,
                          DWORD* effect) {
  if (!drag_drop_enabled_ || !data || !effect)
    return E_INVALIDARG;
  mouse_mode_ = kModeNone;
  const std::vector<CLIPFORMAT> formats = ListFormats(data);
  POINT local = {point.x, point.y};
  ScreenToClient(&local);
  ExtTreeNode* target = HitTestRow(local.y, true, nullptr, nullptr);
  bool accept = true;
  if (drag_over_) {
    accept = false;
    drag_over_(this, target, local.x, local.y, &accept);
  }
  for (size_t i = 0; accept && i < formats.size(); ++i) {
    const CLIPFORMAT format = formats[i];
    if (format == OleDataObject::ControlFormat() && drop_control) {
      bool stop = false;
      if (DropControlFormat(data, target, effect, &stop) || stop)
        break;
      continue;
    }
    if (format == CF_HDROP && !drop_data_)
      continue;
    if (!IsFileOrUrl(format))
      continue;
    const std::vector<std::wstring> items = ReadItems(data, format);
    if (items.empty())
      continue;
    if (drop_data_)
      drop_data_(this, target, items, effect, drop_position_);
    break;
  }
  // The drop line goes with the drag.
  drop_position_ = kDropNone;
  hot_node_ = last_hit_node_ = nullptr;
  refused_ = false;
  if (accept) {
    UpdateScrollBar();
    Repaint();
  }
  return S_OK;
}

}  // namespace velk_ui
