// Reads the desktop's font catalogue on a thread of its own while the start
// opens the settings, the database and the managers: the skin's first look
// for its default face would otherwise parse the font configuration and
// read every font cache on the window's thread. Joined when it goes.

#ifndef APP_FONT_CATALOG_WARM_UP_H_
#define APP_FONT_CATALOG_WARM_UP_H_

#include "base/threading/simple_thread.h"

class FontCatalogWarmUp : public base::SimpleThread {
 public:
  // Started at once.
  FontCatalogWarmUp();
  ~FontCatalogWarmUp() override;
  FontCatalogWarmUp(const FontCatalogWarmUp&) = delete;
  FontCatalogWarmUp& operator=(const FontCatalogWarmUp&) = delete;

  // base::SimpleThread:
  void Run() override;
};

#endif  // APP_FONT_CATALOG_WARM_UP_H_
