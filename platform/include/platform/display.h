// Monitors, system metrics and system parameters. Monitors come from the
// window backend (the headless backend's are configurable, see headless.h).

#ifndef PLATFORM_DISPLAY_H_
#define PLATFORM_DISPLAY_H_

#include "platform/sysinfo.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Lets a program find the monitor at a point, rectangle or window, read its bounds, and look up
// system sizes, settings and colours by number. A caller gets an HMONITOR from a MonitorFrom
// function or the enumeration callback, then passes it to GetMonitorInfoW with cbSize already
// filled in. Metrics, parameters and colours need no handle, just an index from the lists below.
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// Starts with the same four fields in the same order as MONITORINFO, so its address can be cast to
// LPMONITORINFO for GetMonitorInfoW. cbSize tells the two apart and must be set before the call.
typedef struct tagMONITORINFOEXW {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  WCHAR szDevice[CCHDEVICENAME];
} MONITORINFOEXW, *LPMONITORINFOEXW;

// Returns TRUE to go on to the next monitor, FALSE to stop; the LPARAM is the dwData given to
// EnumDisplayMonitors.
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

// dwFlags matters only when pt is on no monitor. Right and bottom edges lie outside: on a monitor
// spanning 0 to 1920, x = 1919 hits and 1920 misses.
PLATFORM_EXPORT HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
PLATFORM_EXPORT HMONITOR WINAPI MonitorFromRect(const RECT* lprc,
                                                DWORD dwFlags);
PLATFORM_EXPORT HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// cbSize sizeof(MONITORINFO) or sizeof(MONITORINFOEXW).
PLATFORM_EXPORT BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor,
                                            LPMONITORINFO lpmi);
// hdc must be NULL; lprcClip limits the monitors to those it meets.
PLATFORM_EXPORT BOOL WINAPI EnumDisplayMonitors(HDC hdc,
                                                const RECT* lprcClip,
                                                MONITORENUMPROC lpfnEnum,
                                                LPARAM dwData);

// More GetSystemMetrics indexes (SM_CXSCREEN/SM_CYSCREEN: the primary
// monitor).
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_MOUSEWHEELPRESENT 75
// The origin is negative when a monitor sits left of or above the primary. With two 1920-wide
// monitors, the second on the left, it is -1920 and the width 3840, so the right edge is -1920 +
// 3840 = 1920.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_REMOTESESSION 0x1000

#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_SETWHEELSCROLLLINES 0x0069
#define SPI_GETWHEELSCROLLCHARS 0x006C
#define SPI_GETFOREGROUNDLOCKTIMEOUT 0x2000
#define SPI_SETFOREGROUNDLOCKTIMEOUT 0x2001
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETCARETWIDTH 0x2006
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// The parameters the program reads or sets; others fail with
// ERROR_INVALID_PARAMETER.
PLATFORM_EXPORT BOOL WINAPI SystemParametersInfoW(UINT uiAction,
                                                  UINT uiParam,
                                                  PVOID pvParam,
                                                  UINT fWinIni);

// The numbering has gaps, such as 10 to 12. An unknown index gives 0, which is also black, so the
// result alone can't tell the two apart.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26

// The classic light scheme's colours; 0 for an unknown index.
PLATFORM_EXPORT DWORD WINAPI GetSysColor(int nIndex);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_DISPLAY_H_
