#include "app/font_catalog_warm_up.h"

#include "platform/gdi.h"

namespace {

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) {
  return 1;
}

}  // namespace

FontCatalogWarmUp::FontCatalogWarmUp() : base::SimpleThread("FontWarmUp") {
  Start();
}

FontCatalogWarmUp::~FontCatalogWarmUp() {
  Join();
}

void FontCatalogWarmUp::Run() {
  // The look the skin makes first: the families covering simplified
  // Chinese. The listing needs no device context.
  LOGFONTW wanted = {};
  wanted.lfCharSet = GB2312_CHARSET;
  EnumFontFamiliesExW(nullptr, &wanted, &CountFamily, 0, 0);
}
