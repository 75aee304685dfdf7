/*
  zAxisFilter: a small moving average that smooths a fast input axis.

  The input devices push each new axis value and read the average of the
  last few values back; the joystick keeps 3 of them, the relative mouse 5:

      zAxisFilter f;                // history of 4, all samples 0
      f.SetHistorySize(3);
      f.Push(1.0f);
      float v = f.GetAverage();     // 1/3
*/
#pragma once

class zAxisFilter {
 public:
  // Largest history.
  static const int MaxHistorySize = 8;

  // A history of 4 samples, all 0.
  zAxisFilter();
  // Sets the number of samples averaged (2..8; above 8 gives 8; 1 or less is the fatal assertion "historySize > 1") and zeroes them.
  void SetHistorySize(int historySize);
  // The number of samples averaged.
  int GetHistorySize() const { return this->size; }
  // Shifts the samples one place towards the old end and puts `value` first.
  void Push(float value);
  // The sum of the samples times 1 / history size.
  float GetAverage() const;
  // The sample at `index`, newest at 0 (fatal assertion "(index >= 0) && (index < this->size)" outside).
  float GetSample(int index) const;

 private:
  int size;
  float factor;
  float samples[MaxHistorySize];
};
