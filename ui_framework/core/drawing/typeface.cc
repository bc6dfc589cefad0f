/*
 * Hands out shared faces from one process-wide map and turns each into a GDI font description.
 * CreateFromName and PurgeUnreferenced take the same lock, so a lookup and a purge never
 * interleave, while ToLogFont reads only the object's own name and style.
 */
#include "ui_framework/core/drawing/typeface.h"

#include <map>
#include <utility>

#include "base/synchronization/lock.h"
#include "common/code_page_util.h"

namespace velk_ui {

namespace {

// The face of the platform's default GUI font.
const char kDefaultFamily[] = "宋体";

struct Cache {
  base::Lock lock;
  std::map<std::pair<std::string, int>, std::shared_ptr<Typeface>> faces;
};

Cache& TheCache() {
  // Lives for the whole process, as the typefaces it hands out may.
  static Cache* cache = new Cache;
  return *cache;
}

}  // namespace

Typeface::Typeface(const std::string& family, Style style)
    : family_(family), style_(style) {}

// static
std::shared_ptr<Typeface> Typeface::CreateFromName(const std::string& family,
                                                   Style style) {
  // Substituted before the lookup, so an empty name and the default name share one entry per
  // style.
  std::string name = family.empty() ? kDefaultFamily : family;
  Cache& cache = TheCache();
  base::AutoLock hold(cache.lock);
  std::shared_ptr<Typeface>& face = cache.faces[{name, style}];
  if (!face)
    face = std::make_shared<Typeface>(name, style);
  return face;
}

// static
std::shared_ptr<Typeface> Typeface::Default() {
  return CreateFromName(std::string(), kNormal);
}

// static
int Typeface::PurgeUnreferenced() {
  Cache& cache = TheCache();
  base::AutoLock hold(cache.lock);
  int dropped = 0;
  for (auto it = cache.faces.begin(); it != cache.faces.end();) {
    // A count of 1 is the map's own reference; the held lock keeps CreateFromName from handing out
    // another meanwhile.
    if (it->second.use_count() == 1) {
      it = cache.faces.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

LOGFONTW Typeface::ToLogFont() const {
  LOGFONTW font = {};
  font.lfWeight = bold() ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic() ? 1 : 0;
  std::wstring face = Utf8ToWide(family_);
  // copy() adds no terminator: at most 31 of the 32 characters are written, so the zeroed last one
  // ends the name.
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return font;
}

}  // namespace velk_ui
