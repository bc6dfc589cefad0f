/*
 * Keeps one level in process memory and hands out AudioMixer handles that read and watch it. Open
 * makes a Handle, which passes its calls to the shared SoftwareMixer, and SetLevel stores a new
 * level and runs the registered callbacks. One lock guards both the level and the callbacks.
 */
#include "platform/audio/software_mixer.h"

#include <algorithm>

namespace platform {
namespace audio {

class SoftwareMixer::Handle : public AudioMixer {
 public:
  explicit Handle(SoftwareMixer* control) : control_(control) {}
  ~Handle() override {
    if (watch_id_)
      control_->RemoveWatch(watch_id_);
  }

  bool ReadLevel(float* level) override {
    *level = control_->level();
    return true;
  }

  bool Watch(LevelChanged changed) override {
    if (watch_id_ || !changed)
      return false;
    watch_id_ = control_->AddWatch(std::move(changed));
    return true;
  }

  std::string Name() const override { return "software:" + control_->name(); }

 private:
  SoftwareMixer* const control_;
  // Zero means this handle has no watch, so AddWatch must hand out nonzero ids.
  int watch_id_ = 0;
};

// static
SoftwareMixer* SoftwareMixer::ForNullOutput() {
  static SoftwareMixer* const mixer = new SoftwareMixer("null");
  return mixer;
}

// static
SoftwareMixer* SoftwareMixer::ForCaptureOutput() {
  static SoftwareMixer* const mixer = new SoftwareMixer("wav");
  return mixer;
}

SoftwareMixer::SoftwareMixer(const std::string& name) : name_(name) {}

float SoftwareMixer::level() const {
  std::lock_guard<std::mutex> lock(lock_);
  return level_;
}

void SoftwareMixer::SetLevel(float level) {
  // Clamping comes before the comparison, so setting 1.5 while the level is already 1 notifies
  // nobody.
  level = std::clamp(level, 0.0f, 1.0f);
  std::lock_guard<std::mutex> lock(lock_);
  if (level == level_)
    return;
  level_ = level;
  // Callbacks run with |lock_| held: they must not call back into this mixer, and none runs after
  // RemoveWatch has returned.
  for (const auto& watch : watches_)
    watch.second(level);
}

std::unique_ptr<AudioMixer> SoftwareMixer::Open() {
  return std::make_unique<Handle>(this);
}

int SoftwareMixer::AddWatch(AudioMixer::LevelChanged changed) {
  std::lock_guard<std::mutex> lock(lock_);
  const int id = next_id_++;
  watches_[id] = std::move(changed);
  return id;
}

void SoftwareMixer::RemoveWatch(int id) {
  std::lock_guard<std::mutex> lock(lock_);
  watches_.erase(id);
}

}  // namespace audio
}  // namespace platform
