// The pop-up lists under the search box: a borderless layered window that
// never takes the activation (the edit keeps the keyboard), holding one list
// of keyword rows that mirrors the search box's keyword model under a
// hidden column head, painting its rows itself and telling its owner which
// keyword was clicked. The search box makes each kind through a factory,
// gives it the shared model, binds the handlers and shows it with the
// window container's pop-up loop. UI thread only.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/list/table_model.h"

class ModeledList;

namespace velk_ui {
class ColumnHead;
class ExtTreeNode;
class ExtTreeNodeFactory;
class ExtTreeView;
}  // namespace velk_ui

// What a chosen keyword asks of the search box.
enum SearchOption {
  kSearchPlain = 0,
  // Clears the current user's search history instead of searching.
  kSearchClearHistory = 8,
};

class BaseSearchDropBox : public velk_ui::WindowContainer {
 public:
  typedef std::function<
      void(BaseSearchDropBox*, const std::wstring& keyword, int option)>
      ClickHandler;
  typedef std::function<void(BaseSearchDropBox*, const std::wstring& keyword)>
      SelectHandler;
  typedef std::function<void()> ListChangedHandler;

  // Row looks the box paints itself.
  static constexpr uint32_t kHotRowColor = 0xFF43B1E0;
  static constexpr uint32_t kHotTextColor = 0xFFFFFFFF;
  static constexpr uint32_t kRowColor = 0xFFFFFFFF;
  static constexpr uint32_t kTextColor = 0xFF000000;
  static constexpr int kRowHeight = 30;
  static constexpr int kTextIndent = 8;
  // Below the last row.
  static constexpr int kBottomMargin = 5;
  // The icon column at the left of each row.
  static constexpr int kIconColumnWidth = 20;
  // WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW.
  static constexpr uint32_t kExtendedStyle = 0x08000080;

  BaseSearchDropBox();
  ~BaseSearchDropBox() override;

  // The box's screen rectangle from its top-left corner; the kinds fit the
  // height to their rows.
  virtual void SetDropRect(const RECT& rect);
  virtual void SetSearchOption(int option);
  virtual int GetSearchOption();
  // Whether the box opens for the search box's |text|.
  virtual bool AcceptsText(const std::wstring& text);
  // The list's rows were rebuilt, added or removed.
  virtual void OnListChanged();
  // Puts row |row|'s keyword into the search box (through the select
  // handler) without searching.
  virtual void SelectRow(int row);

  // WindowContainer:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(velk_ui::Canvas* canvas) override;
  void OnWindowCreated() override;
  int RunPopupLoop(velk_ui::Control* context,
                   const RECT* bounds,
                   bool raise) override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;

  void SetModel(std::shared_ptr<velk_ui::TableModel> model);
  // Hands the stored model to the list, which rebuilds its rows from it.
  void AttachModel();
  void SetClickKeyWordHandler(ClickHandler handler);
  void SetSelectKeyWordHandler(SelectHandler handler);
  void SetListChangedHandler(ListChangedHandler handler);

  // The list's click: the row under the point ends the pop-up loop, hides
  // the box and is reported; nothing below the last row.
  virtual void OnListClick(velk_ui::ExtTreeView* view, POINT point);
  // The list's row painter: the hot or selected row in the highlight, its
  // keyword indented, on one line, ended by an ellipsis when too long.
  virtual bool PaintRow(velk_ui::ExtTreeView* view,
                        velk_ui::Canvas* canvas,
                        velk_ui::ExtTreeNode* node,
                        int row,
                        const velk_ui::RectF& rect,
                        bool hot);

  int chosen_row() const { return chosen_row_; }
  const std::shared_ptr<velk_ui::TableModel>& model() const { return model_; }
  ModeledList* list() const { return list_.get(); }
  velk_ui::ColumnHead* column_head() const { return head_.get(); }
  // The row the mouse is over; -1 for none.
  int hot_row() const;
  // The rows the list shows.
  int RowCount() const;

 protected:
  // The head's columns: the icon column and the keyword column that takes
  // the width left.
  static std::unique_ptr<velk_ui::ColumnHead> MakeColumnHead(
      const char* element_name);
  // Puts |list| (made with |factory|) under |head| in place of the
  // current ones and binds it to the box.
  void SetList(std::unique_ptr<velk_ui::ColumnHead> head,
               std::unique_ptr<velk_ui::ExtTreeNodeFactory> factory,
               std::unique_ptr<ModeledList> list);
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  void OnBoundsChanged(const RECT* old_bounds, bool force) override;
  void FitHeight(const RECT& rect, int extra, bool without_rows);

 private:
  // The list fills the box above its bottom margin; the head, hidden,
  // spans it so that the columns share its width.
  void LayoutList();
  void TakeListOut();

  // Declared before the list, which makes its rows with it.
  std::unique_ptr<velk_ui::ExtTreeNodeFactory> factory_;
  // The box's children, held: SetList swaps them.
  std::unique_ptr<velk_ui::ColumnHead> head_;
  std::unique_ptr<ModeledList> list_;
  int chosen_row_ = -1;
  // The row looks; the skin may give its own.
  uint32_t row_color_ = kRowColor;
  uint32_t hot_row_color_ = kHotRowColor;
  uint32_t text_color_ = kTextColor;
  uint32_t hot_text_color_ = kHotTextColor;
  int search_option_ = kSearchPlain;
  std::shared_ptr<velk_ui::TableModel> model_;
  ClickHandler click_handler_;
  SelectHandler select_handler_;
  ListChangedHandler list_changed_handler_;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_
