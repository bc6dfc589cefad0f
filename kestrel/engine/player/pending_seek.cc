/*
 * Performs a stored seek once; the flag is set first, so a failed move is not retried.
 */
#include "kestrel/engine/player/pending_seek.h"

void PendingSeek::MoveOnce(IMediaSeeking* seeking) {
  base::AutoLock lock(lock_);
  if (moved_)
    return;
  moved_ = true;
  LONGLONG at = position_;
  seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr,
                        AM_SEEKING_NoPositioning);
}
