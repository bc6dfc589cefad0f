#include "AppUI/ContentPanel/go_back_helper.h"

GoBackHelper::GoBackHelper() = default;

GoBackHelper::~GoBackHelper() = default;

void GoBackHelper::Push(std::unique_ptr<GoBackCommand> command) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  command->page_count = 0;
  stack_.push_back(std::move(command));
}

GoBackCommand* GoBackHelper::Top() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return stack_.empty() ? nullptr : stack_.back().get();
}

size_t GoBackHelper::Size() const {
  return stack_.size();
}

void GoBackHelper::DropTop() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!stack_.empty())
    stack_.pop_back();
}

void GoBackHelper::PopAndRestore() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (stack_.empty())
    return;
  stack_.pop_back();
  if (!stack_.empty())
    stack_.back()->Execute();
}

void GoBackPageTracker::OnNavigateComplete(const std::wstring& address) {
  if (!address.empty() && going_back_) {
    going_back_ = false;
    last_address_ = address;
    return;
  }
  GoBackCommand* top = helper_->Top();
  // No address names no page: before the first page the last one is empty
  // too, and that is no page shown again.
  if (!address.empty() && address == last_address_) {
    // A navigation that ends on the page shown makes no step back.
    if (top && top->page_count == 0)
      helper_->DropTop();
    return;
  }
  if (!address.empty())
    last_address_ = address;
  if (top)
    ++top->page_count;
}

void GoBackPageTracker::OnGoBack() {
  going_back_ = true;
  CountBack();
}

void GoBackPageTracker::CountBack() {
  GoBackCommand* top = helper_->Top();
  if (!top)
    return;
  if (top->page_count > 0)
    --top->page_count;
  if (top->page_count == 0 && helper_->Size() > 1)
    helper_->PopAndRestore();
}
