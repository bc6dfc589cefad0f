/*
 * The worker thread alone writes the definition, and Take joins it before reading, so the join
 * orders the access and no lock is needed.
 */
#include "app/skin_read_ahead.h"

#include <utility>

#include "base/start_trace.h"

SkinReadAhead::SkinReadAhead(const std::wstring& name) : name_(name) {
  started_ = base::PlatformThread::Create(0, this, &thread_);
}

SkinReadAhead::~SkinReadAhead() {
  Join();
}

std::unique_ptr<velk_ui::SkinManager::Definition> SkinReadAhead::Take() {
  Join();
  return std::move(definition_);
}

void SkinReadAhead::ThreadMain() {
  base::PlatformThread::SetName("SkinReadAhead");
  definition_ = velk_ui::SkinManager::ReadDefinition(name_);
  base::MarkStartStage("skin_definition_read");
}

void SkinReadAhead::Join() {
  if (!started_)
    return;
  base::PlatformThread::Join(thread_);
  // Cleared so that a second Take, or the destructor after Take, does not join the same handle
  // again.
  started_ = false;
}
