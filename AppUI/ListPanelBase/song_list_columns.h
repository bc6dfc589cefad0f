// The columns of the song lists, in the order their heads stand in the skin.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_COLUMNS_H_
#define APPUI_LISTPANELBASE_SONG_LIST_COLUMNS_H_

// The local, playlist, playing and download lists.
enum SongListColumn {
  kNumberColumn = 0,
  kTitleColumn = 1,  // the like box, then the title
  kSingerColumn = 2,
  kDurationColumn = 3,
  kSizeColumn = 4,  // the local list's file sizes
};

// The mini player's lists: the number, the title and singer, the duration.
enum MiniSongListColumn {
  kMiniTextColumn = 1,
  kMiniDurationColumn = 2,
};

#endif  // APPUI_LISTPANELBASE_SONG_LIST_COLUMNS_H_
