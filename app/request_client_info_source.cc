/*
 * Registers a function that copies the client system record field by field into the form the
 * requests use, reading the record anew on each call.
 */
#include "app/request_client_info_source.h"

#include "app/app_info.h"
#include "network/request_client_info.h"

void InstallRequestClientInfoSource() {
  SetRequestClientInfoSource([] {
    ClientSystemInfo system = GetClientSystemInfo();
    RequestClientInfo info;
    info.deviceName = system.device_name;
    info.deviceId = system.device_id;
    info.osName = system.system_name;
    info.osVersion = system.system_version;
    info.screenWidth = system.screen_width;
    info.screenHeight = system.screen_height;
    return info;
  });
}
