#include "ui_framework/widgets/image/animate_image.h"

#include "ui_framework/core/animation/animator.h"
#include "ui_framework/core/skin/skin_item.h"

namespace velk_ui {

AnimateImage::AnimateImage() = default;

AnimateImage::~AnimateImage() {
  DropJob();
}

const char* AnimateImage::GetTypeName() const {
  return "Image";
}

void AnimateImage::DropJob() {
  if (!job_)
    return;
  job_->Stop();
  job_.reset();
  job_strip_ = nullptr;
}

void AnimateImage::SetAnimating(bool run) {
  animating_ = run;
  // A strip that cannot be cut into frames gets no job.
  if (!job_ && picture() && frame_count_ >= 1) {
    job_ = std::make_shared<PicAnimatorJob>(
        *picture(), frame_count_, true, frame_tick_,
        [this](AnimateJob* job) { OnFrameChanged(job); });
    job_strip_ = picture();
  }
  if (!job_)
    return;
  if (run)
    Animator::Instance()->AddJob(job_, true);
  else
    job_->Stop();
}

bool AnimateImage::IsAnimating() const {
  return job_ && animating_;
}

int AnimateImage::CurrentFrameIndex() const {
  return job_ ? job_->CurrentFrameIndex() : -1;
}

void AnimateImage::OnFrameChanged(AnimateJob*) {
  if (!picture() || frame_count_ <= 0)
    return;
  RECT area = {0, 0, picture()->width(), picture()->height()};
  Invalidate(&area);
}

void AnimateImage::Paint(Canvas* canvas) {
  PaintPicture(canvas, job_ ? &job_->CurrentFrame() : picture());
}

void AnimateImage::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    const uint32_t* count = item->GetInt("ImageFrameCnt");
    frame_count_ = count ? static_cast<int>(*count) : 0;
    const uint32_t* tick = item->GetInt("ImageFrameTick");
    frame_tick_ = tick && static_cast<int>(*tick) > 0 ? static_cast<int>(*tick)
                                                      : kDefaultFrameTick;
  }
  Image::ApplySkin(layout, item);
  if (!layout || !item)
    return;
  // Frames are cut from the strip the skin gives now, so a job over an
  // older strip goes; the owner's wish is honoured once a strip exists.
  if (job_ && job_strip_ != picture())
    DropJob();
  SetAnimating(animating_);
}

}  // namespace velk_ui
