// Reads and parses the skin's definition on a thread of its own while the
// start opens the database and makes the managers: the window's thread
// then only takes it, rather than converting and parsing a few hundred
// kilobytes of definition itself.

#ifndef APP_SKIN_READ_AHEAD_H_
#define APP_SKIN_READ_AHEAD_H_

#include <memory>
#include <string>

#include "base/threading/platform_thread.h"
#include "ui_framework/core/skin/skin_manager.h"

class SkinReadAhead : public base::PlatformThread::Delegate {
 public:
  // Started at once; without a thread, Take gives nothing and the skin is
  // read where it is loaded.
  explicit SkinReadAhead(const std::wstring& name);
  ~SkinReadAhead() override;
  SkinReadAhead(const SkinReadAhead&) = delete;
  SkinReadAhead& operator=(const SkinReadAhead&) = delete;

  // Waits for the thread; the definition once, then null.
  std::unique_ptr<velk_ui::SkinManager::Definition> Take();

  // base::PlatformThread::Delegate:
  void ThreadMain() override;

 private:
  void Join();

  const std::wstring name_;
  std::unique_ptr<velk_ui::SkinManager::Definition> definition_;
  base::PlatformThreadHandle thread_ = base::kNullThreadHandle;
  bool started_ = false;
};

#endif  // APP_SKIN_READ_AHEAD_H_
