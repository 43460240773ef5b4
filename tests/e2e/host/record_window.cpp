// Stands for the medical-record application that a physician keeps open beside zovra: a
// banner with the patient's name and MRN (what the scribe sees on its screenshots) above the
// note template's fields, in their Tab order, and a plain field for a note pasted whole.
//   record_window <name> <mrn>
// It prints "ready" once it has the keyboard focus in its first field. Lines on its input:
//   report        a line of JSON: each field's text, "focus" (the focused field or "") and
//                 "active" (whether the window is the active one)
//   focus <field> gives <field> the keyboard focus; answers "ok"
// It ends when its input closes.
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The template's fields in Tab order: "course" is the one the default insertion order
// passes over with its double Tab; "whole" takes no section.
const char* const kFields[][2] = {
    {"hpi", "History of present illness"}, {"ros", "Review of systems"},
    {"exam", "Physical exam"},             {"procedures", "Procedures"},
    {"course", "ED course"},               {"reassessment", "Reassessment"},
    {"plan", "Assessment and plan"},       {"whole", "Free text"},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: record_window <name> <mrn>" << std::endl;
    return 2;
  }
  QWidget window;
  window.setWindowTitle("Emergency record");
  auto* layout = new QVBoxLayout(&window);
  auto* banner = new QWidget;
  banner->setStyleSheet("background: #1d3557; color: white; font-size: 20px; font-weight: bold; padding: 6px;");
  auto* bannerLayout = new QVBoxLayout(banner);
  bannerLayout->addWidget(new QLabel(QStringLiteral("Name: ") + QString::fromLocal8Bit(argv[1])));
  bannerLayout->addWidget(new QLabel(QStringLiteral("MRN: ") + QString::fromLocal8Bit(argv[2])));
  layout->addWidget(banner);
  auto* form = new QFormLayout;
  std::map<std::string, QPlainTextEdit*> fields;
  for (const auto& [name, label] : kFields) {
    auto* field = new QPlainTextEdit;
    field->setObjectName(name);
    field->setTabChangesFocus(true);
    field->setFixedHeight(70);
    form->addRow(label, field);
    fields[name] = field;
  }
  layout->addLayout(form);
  QPlainTextEdit* first = fields.at(kFields[0][0]);

  window.move(20, 20);
  window.resize(640, 900);
  window.show();
  window.activateWindow();
  first->setFocus();

  QTimer readiness;
  QObject::connect(&readiness, &QTimer::timeout, [&] {
    if (!window.isActiveWindow() || QApplication::focusWidget() != first) return;
    readiness.stop();
    std::cout << "ready" << std::endl;
  });
  readiness.start(20);

  std::string pending;
  const auto answer = [&](const std::string& command) {
    if (command == "report") {
      QJsonObject report;
      for (const auto& [name, field] : fields) report[QString::fromStdString(name)] = field->toPlainText();
      QWidget* focus = QApplication::focusWidget();
      report["focus"] = focus ? focus->objectName() : QString();
      report["active"] = window.isActiveWindow();
      std::cout << QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    } else if (command.rfind("focus ", 0) == 0 && fields.contains(command.substr(6))) {
      window.activateWindow();
      fields.at(command.substr(6))->setFocus();
      std::cout << "ok" << std::endl;
    } else {
      std::cout << "unknown command" << std::endl;
    }
  };
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
      application.quit();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      answer(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  });
  return application.exec();
}
