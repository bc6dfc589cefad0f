// Reads the desktop's font catalogue on a thread of its own while the start
// opens the settings, the database and the managers: the skin's first look
// for its default face would otherwise parse the font configuration and
// read every font cache on the window's thread. Joined when it goes.

#ifndef APP_FONT_CATALOG_WARM_UP_H_
#define APP_FONT_CATALOG_WARM_UP_H_

#include "base/threading/platform_thread.h"

class FontCatalogWarmUp : public base::PlatformThread::Delegate {
 public:
  // Started at once; the start does not wait for the thread to run.
  FontCatalogWarmUp();
  ~FontCatalogWarmUp() override;
  FontCatalogWarmUp(const FontCatalogWarmUp&) = delete;
  FontCatalogWarmUp& operator=(const FontCatalogWarmUp&) = delete;

  // base::PlatformThread::Delegate:
  void ThreadMain() override;

 private:
  base::PlatformThreadHandle thread_ = base::kNullThreadHandle;
  bool started_ = false;
};

#endif  // APP_FONT_CATALOG_WARM_UP_H_
