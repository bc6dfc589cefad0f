// Whether the machine runs internet-cafe software, for the usage report:
// the code of the first product found by its registry key (opened under
// HKEY_LOCAL_MACHINE with all access) or its running process, -1 for none.

#ifndef CORE_STATISTICS_NET_BAR_DETECT_H_
#define CORE_STATISTICS_NET_BAR_DETECT_H_

#include <stdint.h>

// Looked for once per process; later calls answer the same.
int32_t DetectNetBarSoftware();
// Looks anew (tests).
int32_t DetectNetBarSoftwareNow();

#endif  // CORE_STATISTICS_NET_BAR_DETECT_H_
