// Copies a column range of a premultiplied picture over another, with an
// extra alpha: the one drawing step the lyric views' frame plans need.

#ifndef APPUI_FORM_LYRIC_BLIT_H_
#define APPUI_FORM_LYRIC_BLIT_H_

#include <functional>
#include <vector>

#include "AppUI/Form/karaoke_frame.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

// Source columns [src_x, src_x + width) of every row of |source| go over
// |target| at (dst_x, dst_y), source over destination, scaled by |alpha|.
// Whatever falls outside either picture is left out.
void BlendColumns(Bitmap* target,
                  const Bitmap& source,
                  int src_x,
                  int width,
                  int dst_x,
                  int dst_y,
                  int alpha);

// Executes a karaoke frame plan; |source| gives the picture of each copy
// (null skips it).
void DrawKaraokeBlits(
    Bitmap* target,
    const std::vector<KaraokeBlit>& blits,
    const std::function<const Bitmap*(const KaraokeBlit&)>& source,
    int alpha);

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_BLIT_H_
