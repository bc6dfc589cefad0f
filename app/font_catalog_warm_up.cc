#include "app/font_catalog_warm_up.h"

#include "platform/gdi.h"

namespace {

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) {
  return 1;
}

}  // namespace

FontCatalogWarmUp::FontCatalogWarmUp() {
  // A busy machine can take a while to run a new thread: waiting for it
  // here, as a named worker's start does, would only hold up the start.
  started_ = base::PlatformThread::Create(0, this, &thread_);
}

FontCatalogWarmUp::~FontCatalogWarmUp() {
  if (started_)
    base::PlatformThread::Join(thread_);
}

void FontCatalogWarmUp::ThreadMain() {
  base::PlatformThread::SetName("FontWarmUp");
  // The look the skin makes first: the families covering simplified
  // Chinese. The listing needs no device context.
  LOGFONTW wanted = {};
  wanted.lfCharSet = GB2312_CHARSET;
  EnumFontFamiliesExW(nullptr, &wanted, &CountFamily, 0, 0);
}
