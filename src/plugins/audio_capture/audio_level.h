#pragma once

#include <QByteArray>

namespace zovra::plugins {

// Peak level of native-endian signed 16-bit PCM in decibels relative to full scale, floored
// at the silent level; a trailing half sample is ignored.
double peakLevelDb(const QByteArray& pcm16, double silentLevelDb);

}  // namespace zovra::plugins
