#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zovra::test_support {

// Runs a command line tool to its end and gives its output; throws with its error output when it fails.
QString runTool(const QString& program, const QStringList& arguments);

// The CPU time this process has used so far, user and system, in seconds.
double processCpuSeconds();

// Spoken words as a microphone would give them: espeak-ng's voice resampled by sox to 16 kHz
// mono signed 16-bit samples. Made once per process; throws when either tool fails.
QByteArray speechPcm();

}  // namespace zovra::test_support
