/*
 * Converts volume between a linear scale and decibels, and wide text to narrow text; both text
 * functions share one helper and differ only in the code page.
 */
#include "kestrel/engine/player/conversion_helpers.h"

#include <algorithm>
#include <cmath>

#include "platform/kernel.h"

namespace {

constexpr UINT kChineseCodePage = 936;

std::string WideToCodePage(UINT code_page, const std::wstring& text) {
  if (text.empty())
    return std::string();
  const int wide_length = static_cast<int>(text.size());
  // This call only measures. The length is passed explicitly, so the byte count includes no
  // terminating null.
  int size = WideCharToMultiByte(code_page, 0, text.data(), wide_length,
                                 nullptr, 0, nullptr, nullptr);
  if (size <= 0)
    return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  size = WideCharToMultiByte(code_page, 0, text.data(), wide_length, &result[0],
                             size, nullptr, nullptr);
  if (size <= 0)
    return std::string();
  result.resize(static_cast<size_t>(size));
  return result;
}

}  // namespace

int LinearToDirectShowVolume(int v) {
  v = std::min(v, 10000);
  if (v <= 0)
    return -10000;
  // Half volume, 5000, gives 2000 * log10(0.5) = -602. The smallest v here, 1, gives -8000.
  return static_cast<int>(
      std::lround(2000.0 * std::log10(1e-80 + v / 10000.0)));
}

int DirectShowVolumeToLinear(int d) {
  d = std::clamp(d, -10000, 0);
  // For -10000 the power gives 0.1, which rounds to 0, so silence stays silence.
  return static_cast<int>(std::lround(std::pow(10.0, d / 2000.0) * 10000.0));
}

std::string NarrowStringFromWide(const std::wstring& text) {
  return WideToCodePage(kChineseCodePage, text);
}

std::string AnsiStringFromWide(const std::wstring& text) {
  return WideToCodePage(CP_ACP, text);
}
