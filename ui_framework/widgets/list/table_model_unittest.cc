// The model's observers: each registered once, told in order, and one that
// leaves while another hears is not told.

#include "ui_framework/widgets/list/table_model.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

// Opens the protected NotifyItemsAdded to the test; the row count and texts play no part in it.
class Rows : public TableModel {
 public:
  int RowCount() override { return 0; }
  std::wstring GetText(int, int) override { return std::wstring(); }
  void Added(int start, int count) { NotifyItemsAdded(start, count); }
};

class Recorder : public TableModelObserver {
 public:
  // Recorders share one log, which is what makes the order between them visible.
  Recorder(const char* name, std::vector<std::string>* log)
      : name_(name), log_(log) {}
  void OnModelChanged() override {}
  void OnItemsChanged(int, int) override {}
  void OnItemsAdded(int start, int count) override {
    log_->push_back(name_ + " " + std::to_string(start) + "+" +
                    std::to_string(count));
    // Runs inside the notice, after the entry is logged, so a test can change the observer list
    // while the model is still telling it.
    if (on_added)
      on_added();
  }
  void OnItemsRemoved(int, int) override {}
  std::function<void()> on_added;

 private:
  const std::string name_;
  std::vector<std::string>* log_;
};

TEST(TableModelTest, ObserversHearOnceInOrderAndLeavingOnesAreSkipped) {
  Rows rows;
  std::vector<std::string> log;
  Recorder first("first", &log);
  Recorder second("second", &log);
  rows.AddObserver(&first);
  // Had the second call registered it again, "first 2+3" would be logged twice.
  rows.AddObserver(&first);
  rows.AddObserver(&second);
  rows.Added(2, 3);
  EXPECT_EQ((std::vector<std::string>{"first 2+3", "second 2+3"}), log);

  log.clear();
  // This works because first was registered ahead of second: second is removed before its turn
  // comes, though it was registered when the notice began.
  first.on_added = [&] { rows.RemoveObserver(&second); };
  rows.Added(0, 1);
  EXPECT_EQ(std::vector<std::string>{"first 0+1"}, log);
  EXPECT_FALSE(rows.HasObserver(&second));
  rows.RemoveObserver(&first);
  log.clear();
  // Both observers have left by now, so the notice reaches no one.
  rows.Added(0, 1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace velk_ui
