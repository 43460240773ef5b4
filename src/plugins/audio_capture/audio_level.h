#pragma once

#include <QByteArray>

namespace zovra::plugins {

// Peak level of native-endian signed 16-bit PCM in decibels relative to full scale, floored
// at the silent level; a trailing half sample is ignored.
double peakLevelDb(const QByteArray& pcm16, double silentLevelDb);

// The largest sample magnitude of `bytes` of native-endian signed 16-bit PCM (0 to 32768).
int peakMagnitude(const char* pcm16, qsizetype bytes);

// A peak magnitude in decibels relative to full scale, floored at the silent level.
double levelDb(int peakMagnitude, double silentLevelDb);

}  // namespace zovra::plugins
