/*
 * Records what an analysis delivers so that a test can check it after the run. Both receivers
 * accept every block, so neither ends a run early.
 */
#include "kestrel/engine/analysis/analysis_receivers_test_util.h"

#include <algorithm>

#include "gtest/gtest.h"

int SampleBlockRecorder::Prepare(int samples_per_sec) {
  prepared_rate = samples_per_sec;
  return hint_;
}

bool SampleBlockRecorder::Receive(IAudioSample* sample) {
  EXPECT_EQ(16, sample->GetBitsPerSample());
  const int16_t* data = static_cast<const int16_t*>(sample->GetData());
  blocks.emplace_back(data, data + sample->GetFrames() * sample->GetChannels());
  return true;
}

bool SpectrumPeakRecorder::Receive(IAudioSpectrum* spectrum) {
  ++count;
  const int32_t* values = spectrum->GetValues();
  // Subtracting values, not values + 1, keeps bin numbers absolute: 9, 1, 5 gives 2.
  peak_bins.push_back(static_cast<int>(
      std::max_element(values + 1, values + spectrum->GetCount()) - values));
  return true;
}
