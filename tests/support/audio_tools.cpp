/*
 * Runs command line tools for audio tests and measures this process's CPU time. runTool waits up
 * to 20 seconds for a program. speechPcm calls it twice, espeak-ng then sox, and keeps the
 * resulting samples for the rest of the process.
 */
#include "audio_tools.h"

#include <stdexcept>
#include <string>

#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace zovra::test_support {

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A timeout, a crash and a nonzero exit all throw, with the tool's error output.
  if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // e.g. 1 s and 500000 µs give 1.5.
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QByteArray speechPcm() {
  // A function-local static is built once; if the lambda throws, the next call tries again.
  static const QByteArray pcm = [] {
    QTemporaryDir dir;
    runTool("espeak-ng", {"-w", dir.filePath("speech.wav"), "The patient has had chest pain since this morning."});
    runTool("sox", {dir.filePath("speech.wav"), "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t",
                    "raw", dir.filePath("speech.raw")});
    QFile raw(dir.filePath("speech.raw"));
    if (!raw.open(QIODevice::ReadOnly)) throw std::runtime_error("sox wrote no speech");
    return raw.readAll();
  }();
  return pcm;
}

}  // namespace zovra::test_support
