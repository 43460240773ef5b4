#pragma once

#include <QString>

namespace zovra::app {

// The silence threshold's slider: -50 to -10 dB in steps of 1 dB.
inline constexpr int kThresholdMinimum = -50;
inline constexpr int kThresholdMaximum = -10;

// How readily the recorder keeps sound at `threshold` dB: "High" below -40, "Low" above -20,
// "Medium" from -40 to -20.
QString sensitivityWord(double threshold);

// A level with one decimal: "-30.0 dB".
QString decibelText(double decibels);

// The six lines of the hot-key legend of the numeric-keypad set (true) or the function-key set,
// joined by " \n".
QString hotKeyLegend(bool numpad);

}  // namespace zovra::app
