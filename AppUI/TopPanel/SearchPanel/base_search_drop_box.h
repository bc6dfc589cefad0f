// The pop-up lists under the search box: a borderless layered window that
// never takes the activation (the edit keeps the keyboard), showing the
// rows of the search box's keyword model, and telling its owner which
// keyword was clicked. The search box makes each kind through a factory,
// gives it the shared model, binds the handlers and shows it with the
// window container's pop-up loop. UI thread only.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "AppControl/list/list_model.h"
#include "ui_framework/core/windows/window_container.h"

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

  void SetModel(std::shared_ptr<ListModel> model);
  // Hands the stored model to the list, which rebuilds its rows from it.
  void AttachModel();
  void SetClickKeyWordHandler(ClickHandler handler);
  void SetSelectKeyWordHandler(SelectHandler handler);
  void SetListChangedHandler(ListChangedHandler handler);

  // A row clicked: the pop-up loop ends, the box hides and the owner hears
  // of the row's keyword. Nothing for a row that is not there.
  void OnRowClicked(int row);
  // The row under a point of the box; -1 below the last row.
  int RowAt(int y) const;
  // Paints one row: the hot row in the highlight, its keyword indented,
  // on one line, ended by an ellipsis when too long.
  void PaintRow(velk_ui::Canvas* canvas, int row, const RECT& rect, bool hot);

  int chosen_row() const { return chosen_row_; }
  int hot_row() const { return hot_row_; }
  const std::shared_ptr<ListModel>& model() const { return model_; }

 protected:
  // The rows the list shows.
  int RowCount() const;
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  void SetHotRow(int row);
  // The row under the mouse changed (-1: none).
  virtual void OnHotRowChanged(int row) {}
  // Whether |point| of the box lies on a control inside a row, which takes
  // the click instead of the row.
  virtual bool IsOverRowControl(POINT point) { return false; }
  void FitHeight(const RECT& rect, int extra, bool without_rows);

 private:
  // Hears the model for the box: what changes the rows tells the box.
  class RowsObserver : public ListModelObserver {
   public:
    explicit RowsObserver(BaseSearchDropBox* box) : box_(box) {}
    void OnModelChanged() override { box_->OnListChanged(); }
    void OnItemsChanged(int first, int count) override {}
    void OnItemsAdded(int first, int count) override { box_->OnListChanged(); }
    void OnNotify(int value) override {}
    void OnItemsRemoved(int first, int count) override {
      box_->OnListChanged();
    }
    void OnItemsMoved(int first, int count, int count2) override {}

   private:
    BaseSearchDropBox* const box_;
  };

  RowsObserver rows_observer_{this};
  // The model the rows follow (attached), not only stored.
  std::shared_ptr<ListModel> attached_model_;
  int chosen_row_ = -1;
  int hot_row_ = -1;
  // The row looks; the skin may give its own.
  uint32_t row_color_ = kRowColor;
  uint32_t hot_row_color_ = kHotRowColor;
  uint32_t text_color_ = kTextColor;
  uint32_t hot_text_color_ = kHotTextColor;
  int search_option_ = kSearchPlain;
  std::shared_ptr<ListModel> model_;
  ClickHandler click_handler_;
  SelectHandler select_handler_;
  ListChangedHandler list_changed_handler_;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_BASE_SEARCH_DROP_BOX_H_
