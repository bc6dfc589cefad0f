// A font face by name and style, shared: the framework's typefaces are
// held in one process-wide cache, so asking twice for the same face gives
// the same object. Text is drawn by the layer's GDI (or the FreeType font
// manager); a typeface only names what to ask them for.

#ifndef UI_FRAMEWORK_CORE_DRAWING_TYPEFACE_H_
#define UI_FRAMEWORK_CORE_DRAWING_TYPEFACE_H_

#include <memory>
#include <string>

#include "platform/gdi.h"

namespace velk_ui {

class Typeface {
 public:
  enum Style { kNormal = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

  // |family| in UTF-8; an empty one names the default face.
  static std::shared_ptr<Typeface> CreateFromName(const std::string& family,
                                                  Style style);
  // The face used where none is given.
  static std::shared_ptr<Typeface> Default();
  // Drops the cached typefaces nothing else holds; answers how many.
  static int PurgeUnreferenced();

  Typeface(const std::string& family, Style style);

  const std::string& family() const { return family_; }
  Style style() const { return style_; }
  bool bold() const { return style_ & kBold; }
  bool italic() const { return style_ & kItalic; }
  // The font description: face name, weight and italic; everything else 0.
  LOGFONTW ToLogFont() const;

 private:
  std::string family_;
  Style style_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_TYPEFACE_H_
