// Draws anything at one constant opacity: each coverage byte of a drawing's
// 8-bit mask becomes coverage x (alpha + 1) >> 8. The translucent skin
// background is drawn through it. It flattens to one 32-bit alpha value.

#ifndef UI_FRAMEWORK_CORE_DRAWING_ALPHA_MASK_FILTER_H_
#define UI_FRAMEWORK_CORE_DRAWING_ALPHA_MASK_FILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace velk_ui {

class SimpleAlphaMaskFilter {
 public:
  explicit SimpleAlphaMaskFilter(uint8_t alpha) : alpha_(alpha) {}

  uint8_t alpha() const { return alpha_; }

  // |mask| in place; false (unchanged) for a mask that is not 8-bit.
  bool FilterMask(uint8_t* mask, size_t length, int bits_per_pixel) const;
  // The coverage a fully covered pixel keeps, the opacity of a picture
  // drawn through the filter.
  uint8_t Coverage() const { return Filter(255); }
  uint8_t Filter(uint8_t coverage) const {
    return static_cast<uint8_t>((coverage * (alpha_ + 1)) >> 8);
  }

  void Flatten(std::vector<uint8_t>* out) const;
  // A filter read back from Flatten's bytes at |*offset| (which moves past
  // them); false when too few bytes remain.
  static bool Unflatten(const uint8_t* bytes,
                        size_t length,
                        size_t* offset,
                        SimpleAlphaMaskFilter* out);

 private:
  uint8_t alpha_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_ALPHA_MASK_FILTER_H_
