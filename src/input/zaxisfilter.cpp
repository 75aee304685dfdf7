// zAxisFilter: the moving average of an input axis.
#include "input/zaxisfilter.h"

#include "kernel/ztypes.h"

// The samples start at zero, and the default history is 4.
zAxisFilter::zAxisFilter() : size(0), factor(0.0f), samples{} {
  this->SetHistorySize(4);
}

void zAxisFilter::SetHistorySize(int historySize) {
  // Sizes below 2 fail the assertion and sizes above MaxHistorySize are clamped. Resizing clears
  // every sample. factor is 1/size, so the samples 1, 2, 3 and 4 average to 10 × 0.25 = 2.5.
  if (!(historySize > 1)) z_assert_failed("historySize > 1", __FILE__, __LINE__);
  if (historySize > MaxHistorySize) historySize = MaxHistorySize;
  this->size = historySize;
  this->factor = 1.0f / (float)historySize;
  for (float& s : this->samples) s = 0.0f;
}

void zAxisFilter::Push(float value) {
  // The newest sample goes to index 0 and the one at size - 1 is dropped.
  for (int i = this->size - 1; i > 0; i--) this->samples[i] = this->samples[i - 1];
  this->samples[0] = value;
}

// Until size values have been pushed, the zeroed slots pull the average toward zero.
float zAxisFilter::GetAverage() const {
  float sum = 0.0f;
  for (int i = 0; i < this->size; i++) sum += this->samples[i];
  return sum * this->factor;
}

float zAxisFilter::GetSample(int index) const {
  if (!((index >= 0) && (index < this->size))) z_assert_failed("(index >= 0) && (index < this->size)", __FILE__, __LINE__);
  return this->samples[index];
}
