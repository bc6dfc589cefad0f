#include "platform/backend/layered_surface.h"

#include <algorithm>

namespace platform {
namespace backend {

namespace {

class PlainLayeredSurface final : public LayeredSurface {
 public:
  // Left unset: the first frame writes every pixel, and a full-HD window's
  // 8 MB would be cleared for nothing.
  PlainLayeredSurface(std::unique_ptr<uint32_t[]> memory, int width, int height)
      : LayeredSurface(nullptr, memory.get(), width, height),
        memory_(std::move(memory)) {}

 private:
  std::unique_ptr<uint32_t[]> memory_;
};

}  // namespace

std::shared_ptr<LayeredSurface> NewPlainLayeredSurface(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // One word at least, so that an empty surface's pixels are not null.
  std::unique_ptr<uint32_t[]> memory(new uint32_t[std::max<size_t>(count, 1)]);
  return std::make_shared<PlainLayeredSurface>(std::move(memory), width,
                                               height);
}

}  // namespace backend
}  // namespace platform
