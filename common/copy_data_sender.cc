/*
 * Send copies the payload into a heap Message and hands the window that copy, not the caller's
 * buffer. An answered Message is refilled by the next Send, while a timed-out one moves to
 * unanswered_ and stays until the sender is destroyed. Once given_up_ is set, Send fails without
 * calling the window.
 */
#include "common/copy_data_sender.h"

#include <stdint.h>

#include <utility>

#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"

struct CopyDataSender::Message {
  COPYDATASTRUCT copy_data;
  std::vector<uint8_t> bytes;
};

CopyDataSender::CopyDataSender(HWND window, unsigned timeout_ms)
    : window_(window), timeout_ms_(timeout_ms), given_up_(false) {}

CopyDataSender::~CopyDataSender() = default;

bool CopyDataSender::Send(ULONG_PTR kind, const void* bytes, size_t size) {
  if (given_up_)
    return false;
  if (!spare_)
    spare_.reset(new Message);
  const auto* first = static_cast<const uint8_t*>(bytes);
  spare_->bytes.assign(first, first + size);
  spare_->copy_data.dwData = kind;
  spare_->copy_data.cbData = static_cast<DWORD>(size);
  spare_->copy_data.lpData = size ? spare_->bytes.data() : nullptr;
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window_, WM_COPYDATA, 0,
                          reinterpret_cast<LPARAM>(&spare_->copy_data),
                          SMTO_ABORTIFHUNG, timeout_ms_, &answer)) {
    return true;
  }
  if (GetLastError() == ERROR_TIMEOUT) {
    // Moving spare_ out leaves it null, so the next Send allocates a fresh Message instead of
    // overwriting bytes the window may still read.
    unanswered_.push_back(std::move(spare_));
    given_up_ = unanswered_.size() >= kMaxUnanswered;
  } else {
    // The window has gone: its handle never comes back.
    given_up_ = true;
  }
  return !given_up_;
}
