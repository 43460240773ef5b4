#pragma once

#include <functional>
#include <stdexcept>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace zovra::test_support {

// What the paste target's two fields hold, which has the focus ("first", "second" or none)
// and how often Enter was pressed in the first.
struct FieldReport {
  QString first;
  QString second;
  QString focus;
  int returnPressed = 0;
};

// The record application's stand-in (tests/fixtures/paste_target.cpp) in a process of its
// own, with the keyboard focus once constructed.
class PasteTarget {
 public:
  explicit PasteTarget(const char* program) {
    _process.setProgram(program);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start();
    if (!_process.waitForStarted() || readLine() != "ready") {
      throw std::runtime_error("the paste target never got the keyboard focus");
    }
  }

  ~PasteTarget() {
    _process.closeWriteChannel();
    if (!_process.waitForFinished(5000)) _process.kill();
  }

  PasteTarget(const PasteTarget&) = delete;
  PasteTarget& operator=(const PasteTarget&) = delete;

  // Asks again until `accept` holds; the loop runs meanwhile, so this process keeps serving
  // the clipboard that the target pastes from.
  FieldReport waitFor(const std::function<bool(const FieldReport&)>& accept, int milliseconds = 10000) {
    FieldReport last;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          last = report();
          return accept(last);
        },
        milliseconds));
    return last;
  }

  FieldReport report() {
    _process.write("report\n");
    const QJsonObject fields = QJsonDocument::fromJson(readLine()).object();
    return {fields["first"].toString(), fields["second"].toString(), fields["focus"].toString(),
            fields["returnPressed"].toInt()};
  }

 private:
  QByteArray readLine() {
    static_cast<void>(QTest::qWaitFor(
        [&] { return _process.canReadLine() || _process.state() == QProcess::NotRunning; }, 10000));
    return _process.readLine().trimmed();
  }

  QProcess _process;
};

}  // namespace zovra::test_support
