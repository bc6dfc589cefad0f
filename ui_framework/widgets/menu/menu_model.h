// What one level of a pop-up menu holds, by index: items, their types,
// labels, pictures, enabled and ticked state, and the models of submenus.
// The menu views never read a model directly: a MenuModelAdapter answers
// for it.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_H_

#include <string>

namespace velk_ui {

class Bitmap;

// Skin pictures of one item; null where absent. |unused| is never drawn.
struct MenuIcons {
  const Bitmap* normal = nullptr;
  const Bitmap* selected = nullptr;
  const Bitmap* unused = nullptr;
  const Bitmap* disabled = nullptr;
};

class MenuModel {
 public:
  // 4 is not used by any model.
  enum ItemType {
    Command = 0,
    Check = 1,
    Radio = 2,
    Separator = 3,
    Submenu = 5,
  };

  virtual ~MenuModel();

  virtual bool HasIcons() const = 0;
  virtual int GetItemCount() const = 0;
  virtual ItemType GetTypeAt(int index) const = 0;
  virtual int GetCommandIdAt(int index) const = 0;
  virtual std::wstring GetLabelAt(int index) const = 0;
  // Two reserved queries: answered 0 and false, asked by nobody.
  virtual int GetReservedValueAt(int index) const = 0;
  virtual bool GetReservedFlagAt(int index) const = 0;
  virtual bool IsItemCheckedAt(int index) const = 0;
  // The radio group; nobody reads it.
  virtual int GetGroupIdAt(int index) const = 0;
  virtual MenuIcons GetIconsAt(int index) const = 0;
  virtual bool IsEnabledAt(int index) const = 0;
  virtual bool IsVisibleAt(int index) const;
  virtual MenuModel* GetSubmenuModelAt(int index) const = 0;
  virtual void HighlightChangedTo(int index) = 0;
  // Calls ActivatedAt.
  virtual void ActivatedAtWithFlags(int index, int event_flags);
  virtual void ActivatedAt(int index) = 0;
  virtual void MenuWillShow();
  virtual void MenuClosed();
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_H_
