/*
 * Builds, measures and paints the items of a menu, which form a tree: an item owns a SubmenuView,
 * and that view holds the child items. Delegate and controller are kept at the root, so items
 * climb there to ask about their command. GetPreferredSize works out the margins that Paint uses
 * later, so an item has to be measured before it is drawn. One item height, shared by all menus,
 * is computed separately.
 */
#include "ui_framework/widgets/menu/menu_item_view.h"

#include "platform/gdi.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_separator.h"
#include "ui_framework/widgets/menu/menu_text.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

// Computed before every run; the scroll buttons and scrolling read it.
int g_item_height = 0;

}  // namespace

MenuItemView::MenuItemView(MenuDelegate* delegate) : delegate_(delegate) {}

MenuItemView::MenuItemView(MenuItemView* parent,
                           int command_id,
                           MenuItemKind kind)
    : parent_item_(parent), kind_(kind), command_id_(command_id) {
  // The new item's own delegate_ stays null; the root's is used. With no parent or no delegate the
  // enabled state is left at its default.
  MenuItemView* root = parent ? parent->GetRootMenuItem() : nullptr;
  if (root && root->delegate_)
    SetEnabled(root->delegate_->IsCommandEnabled(command_id));
}

MenuItemView::~MenuItemView() {
  // The submenu view lives in a host window's tree while it shows: out of
  // it before it goes.
  if (submenu_ && submenu_->parent())
    submenu_->parent()->RemoveChild(submenu_.get());
  submenu_.reset();
}

// The level is created first, even for a separator or when no delegate is set, so the item has a
// submenu afterwards in every case.
MenuItemView* MenuItemView::AppendItem(int command_id,
                                       MenuItemKind kind,
                                       const std::wstring& label,
                                       const MenuIcons& icons) {
  SubmenuView* submenu = CreateSubmenu();
  if (kind == MenuItemKind::Separator) {
    MenuSeparator* separator = new MenuSeparator();
    separator->SetText(label.c_str());
    submenu->AddChild(separator);
    return nullptr;
  }
  MenuDelegate* delegate = GetDelegate();
  if (!delegate)
    return nullptr;
  MenuItemView* item = delegate->CreateItemView(this, command_id, kind);
  // A label given by the caller wins; the delegate is asked only when it is empty.
  item->SetTitle(label.empty() ? delegate->GetLabel(command_id) : label);
  item->icons_ = icons;
  item->Invalidate(nullptr);
  // A submenu item gets its level at once, so HasSubmenu is true before anything is added to it.
  if (kind == MenuItemKind::Submenu)
    item->CreateSubmenu();
  submenu->AddChild(item);
  return item;
}

// Created on first use and then kept, so repeated calls return the same level.
SubmenuView* MenuItemView::CreateSubmenu() {
  if (!submenu_)
    submenu_ = std::make_unique<SubmenuView>(this);
  return submenu_.get();
}

MenuDelegate* MenuItemView::GetDelegate() {
  return GetRootMenuItem()->delegate_;
}

MenuItemView* MenuItemView::GetRootMenuItem() {
  MenuItemView* item = this;
  while (item->parent_item_)
    item = item->parent_item_;
  return item;
}

std::wstring MenuItemView::GetMinorText() {
  std::wstring text;
  MenuDelegate* delegate = GetDelegate();
  // The text is cleared on a refusal because the delegate may have written to it before returning
  // false.
  if (!delegate || !delegate->GetMinorText(command_id_, &text))
    text.clear();
  return text;
}

int MenuItemView::MeasureTitle(const std::wstring& text) {
  return MeasureMenuText(text);
}

void MenuItemView::ComputeItemHeight() {
  // The probe has neither parent nor delegate and lives only for this call. Its height is the text
  // size plus 10, so a text size of 12 gives 22, whatever the title says.
  MenuItemView probe(static_cast<MenuDelegate*>(nullptr));
  probe.SetTitle(L"blah");
  g_item_height = probe.GetPreferredSize().cy;
}

int MenuItemView::item_height() {
  return g_item_height;
}

void MenuItemView::DestroySubmenuHosts() {
  if (!submenu_)
    return;
  // Closes this level's window first, then those below it. Items without a submenu end the
  // recursion.
  submenu_->DestroyHost();
  const int count = submenu_->GetMenuItemCount();
  for (int i = 0; i < count; ++i)
    submenu_->GetMenuItemAt(i)->DestroySubmenuHosts();
}

int MenuItemView::GetKindId() const {
  return kMenuItemViewKindId;
}

SIZE MenuItemView::GetPreferredSize() {
  SubmenuView* column = parent_item_ ? parent_item_->submenu() : nullptr;
  // The left margin is narrower only when the column is known to have no check marks. The right
  // margin vanishes only when the column has neither arrows nor minor texts. A title 80 wide in a
  // column with arrows but no checks gives 80 + 12 + 20 = 112. The minor column's width is not
  // part of the result.
  text_left_ = column && !column->has_check_column() ? 20 : 26;
  right_margin_ =
      column && !column->has_arrow_column() && column->minor_column_width() == 0
          ? 0
          : 12;
  return SIZE{title_width_ + right_margin_ + text_left_, MenuTextSize() + 10};
}

void MenuItemView::PaintPicture(Canvas* canvas, const Bitmap* picture, int x) {
  // Centres the picture vertically: a height of 22 and a picture of 16 give y = 3. A skin without
  // the picture draws nothing.
  if (picture)
    canvas->DrawBitmap(*picture, x, (GetHeight() - picture->height()) / 2);
}

void MenuItemView::Paint(Canvas* canvas) {
  MenuDelegate* delegate = GetDelegate();
  if (!delegate)
    return;
  const MenuLook& look = delegate->look();
  const bool enabled = IsEnabled(false);
  const int width = GetWidth();
  const int height = GetHeight();
  // The background goes first, since everything after it is painted on top.
  if (selected_) {
    canvas->FillRect(GetLocalRect(), enabled ? look.selected_back
                                             : look.disabled_selected_back);
  }
  if ((kind_ == MenuItemKind::Checkbox || kind_ == MenuItemKind::Radio) &&
      delegate->IsItemChecked(command_id_)) {
    PaintPicture(canvas, selected_ ? look.check_hover : look.check_normal, 0);
  }
  SubmenuView* column = parent_item_ ? parent_item_->submenu() : nullptr;
  const int minor_width = column ? column->minor_column_width() : 0;
  // Disabled is tested before selected, so a selected but disabled item keeps the disabled text
  // colour.
  const uint32_t color = !enabled    ? look.disabled_text_color
                         : selected_ ? look.selected_text_color
                                     : look.text_color;
  // Title and minor text share one edge and do not overlap. With a width of 200, a right margin of
  // 12 and a minor column of 40, the title ends at 148 and the minor text is right-aligned between
  // 148 and 188.
  const RECT title = {text_left_, 5, width - right_margin_ - minor_width,
                      MenuTextSize() + 5};
  DrawMenuText(canvas, title, title_, DT_LEFT, color);
  const std::wstring minor = GetMinorText();
  if (!minor.empty()) {
    const RECT box = {width - right_margin_ - minor_width, 5,
                      width - right_margin_, height - 5};
    DrawMenuText(canvas, box, minor, DT_RIGHT, look.minor_text_color);
  }
  const Bitmap* icon = !enabled    ? icons_.disabled
                       : selected_ ? icons_.selected
                                   : icons_.normal;
  if (icon) {
    // Centres the icon between margins of 5. A height of 22 and an icon of 16 give -4 / 2 + 5 = 3.
    // Division rounds towards zero, so an icon of 15 lands at 4, where PaintPicture would give 3.
    canvas->DrawBitmap(*icon, 0, (height - icon->height() - 10) / 2 + 5);
  }
  // The arrow ends 5 pixels before the right edge: 8 wide in an item of 200, it starts at 187.
  if (submenu_ && kind_ == MenuItemKind::Submenu) {
    const Bitmap* arrow = selected_ ? look.arrow_hover : look.arrow_normal;
    if (arrow)
      PaintPicture(canvas, arrow, width - arrow->width() - 5);
  }
}

Control* MenuItemView::GetEventHandlerForPoint(POINT point) {
  Control* hit = PseudoView::GetEventHandlerForPoint(point);
  // A hit that counts as part of this item is answered with the item itself, so the host treats
  // the item as one target. Other hits, null included, pass through unchanged.
  return hit && IsDescendantOf(hit, this) ? this : hit;
}

void MenuItemView::SetSelected(bool selected) {
  // Only the flag changes; Paint reads it at the next drawing.
  selected_ = selected;
}

void MenuItemView::SetTitle(const std::wstring& title) {
  title_ = title;
  // The width is measured once per title and kept, so GetPreferredSize need not measure again.
  // Both fields must change together.
  title_width_ = MeasureTitle(title_);
}

}  // namespace velk_ui
