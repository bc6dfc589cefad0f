// Keeps what a test saw on the screen as a PNG a person can look at.

#ifndef TESTS_SUPPORT_SCREENSHOT_H_
#define TESTS_SUPPORT_SCREENSHOT_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace test_support {

// Writes |pixels| (0xRRGGBB, row by row, |area|'s size) as NAME in the folder
// QIRVO_SCREENSHOT_DIR names (the test's temporary folder without it);
// answers the file's path, empty when it could not be written.
std::string KeepScreenshot(const RECT& area,
                           const std::vector<uint32_t>& pixels,
                           const std::string& name);

}  // namespace test_support

#endif  // TESTS_SUPPORT_SCREENSHOT_H_
