// An image whose skin picture is a strip of equally wide frames, played by
// the shared animator: frame 0 while stopped, frames 1 to count - 1 in turn
// while running. It shares the "Image" class node.

#ifndef UI_FRAMEWORK_WIDGETS_IMAGE_ANIMATE_IMAGE_H_
#define UI_FRAMEWORK_WIDGETS_IMAGE_ANIMATE_IMAGE_H_

#include <memory>

#include "ui_framework/widgets/image/image.h"

namespace velk_ui {

class AnimateJob;
class PicAnimatorJob;

class AnimateImage : public Image {
 public:
  static constexpr int kDefaultFrameTick = 40;

  AnimateImage();
  ~AnimateImage() override;

  const char* GetTypeName() const override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // Runs or stops the frames; owners call it when their wish changes.
  void SetAnimating(bool run);
  bool IsAnimating() const;
  // The frame painted now; -1 without frames.
  int CurrentFrameIndex() const;
  int frame_count() const { return frame_count_; }
  int frame_tick() const { return frame_tick_; }

 private:
  void OnFrameChanged(AnimateJob* job);
  void DropJob();

  std::shared_ptr<PicAnimatorJob> job_;
  // The strip the job was cut from.
  const Bitmap* job_strip_ = nullptr;
  bool animating_ = false;
  int frame_count_ = 0;
  int frame_tick_ = kDefaultFrameTick;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_IMAGE_ANIMATE_IMAGE_H_
