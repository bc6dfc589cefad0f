// The program's small pictures by index (section and list icons, sync and
// status icons, the tray's default picture), read from the skin element
// "AppBitmapList", so that a skin changes every icon without code. Made on
// first use from any thread; the pictures are used on the UI thread.

#ifndef APPCONTROL_BITMAPS_APP_BITMAP_LIST_H_
#define APPCONTROL_BITMAPS_APP_BITMAP_LIST_H_

#include <memory>

#include "common/singleton_adapter.h"

namespace velk_ui {
class Bitmap;
class BitmapList;
}  // namespace velk_ui

// The indexes the program uses.
enum AppBitmapIndex {
  kAppBitmapLibrary = 1,
  kAppBitmapMyRadio = 3,
  kAppBitmapMyPlaylists = 4,
  kAppBitmapLocalMusic = 5,
  kAppBitmapFavourites = 6,
  kAppBitmapSyncRunning = 7,
  kAppBitmapSyncSucceeded = 8,
  kAppBitmapSyncFailed = 9,
  kAppBitmapUserList = 10,
  kAppBitmapCloudList = 11,
  kAppBitmapDownloads = 12,
  kAppBitmapCollectedChannel = 13,
  kAppBitmapHistoryChannel = 14,
  kAppBitmapAddChannel = 15,
  kAppBitmapTrayPicture = 16,
};

class AppBitmapList : public SingletonAdapter<AppBitmapList> {
 public:
  // The skin element the pictures come from.
  static const char kElementName[];

  // The picture under |index|, built from the skin on first need; null for
  // an index the skin's list does not hold, and after DeleteBitmaps.
  const velk_ui::Bitmap* GetBitmap(int index);
  // Lets go of the pictures (the main window does so at close).
  void DeleteBitmaps();
  bool loaded() const { return loaded_; }

 private:
  friend struct DefaultSingletonTraits<AppBitmapList>;
  AppBitmapList();
  ~AppBitmapList() override;

  bool loaded_ = false;
  std::unique_ptr<velk_ui::BitmapList> bitmaps_;
};

#endif  // APPCONTROL_BITMAPS_APP_BITMAP_LIST_H_
