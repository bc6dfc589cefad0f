// The program's own icons, loaded by resource id from the program's module
// (GetModuleHandleW(NULL)). The skin generator draws them and the build
// renders them into the source behind RegisterProgramResources.

#ifndef SKIN_PROGRAM_RESOURCES_H_
#define SKIN_PROGRAM_RESOURCES_H_

// The window's icon.
constexpr int kProgramIconId = 107;
// The task bar preview's buttons.
constexpr int kNextButtonIconId = 148;
constexpr int kPauseButtonIconId = 149;
constexpr int kPlayButtonIconId = 150;
constexpr int kPreviousButtonIconId = 151;
// The notification area's icon, and its paused and stopped variants.
constexpr int kTrayIconId = 154;
constexpr int kTrayPausedIconId = 155;
constexpr int kTrayStoppedIconId = 156;

// Registers every icon above with the layer; call once at start-up, before
// anything loads one. False when the layer refused one.
bool RegisterProgramResources();

#endif  // SKIN_PROGRAM_RESOURCES_H_
