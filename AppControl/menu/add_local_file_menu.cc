/*
 * Fills a fixed menu of three commands and hands it to the base menu once the items are in.
 */
#include "AppControl/menu/add_local_file_menu.h"

AddLocalFileMenu::AddLocalFileMenu() {
  model_.AddItem(kAddFiles, L"添加歌曲文件", true);
  model_.AddItem(kAddFolder, L"添加歌曲文件夹", true);
  model_.AddItem(kScan, L"自动扫描", true);
  SetModel(&model_);
}

AddLocalFileMenu::~AddLocalFileMenu() = default;
