#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "state/container.h"

class QLineEdit;
class QPlainTextEdit;

namespace zovra::app {

// A labelled text field of one stored preference. It shows the stored value and follows it when
// it changes, and saves its whole text (untrimmed) when it loses the focus with a text that
// differs from the value: no save button, no save per keystroke. Typed text is never lost: a
// focused field whose text differs from its value, or whose text is being saved, keeps its text
// when the value changes, and a field that goes away with an unsaved text saves it then. A
// failed save is shown ("Could not save: ...") and the field keeps its text.
class PreferenceTextField final : public QWidget {
 public:
  using SaveAction = std::function<QCoro::Task<void>(std::string text)>;

  struct Options {
    QString label;
    std::string value;
    SaveAction save;
    std::optional<QString> description;
    int maxLines = 1;  // 1: plain single-line input; more: Enter breaks the line, scrolls past it
  };

  PreferenceTextField(std::shared_ptr<state::Container> container, Options options, QWidget* parent = nullptr);
  ~PreferenceTextField() override;

  // The store's value changed.
  void setValue(std::string value);
  const std::string& value() const { return _options.value; }

  QString text() const;
  void setText(const QString& text);
  QWidget* editor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusLost();
  void save(const std::string& text);
  bool editorHasFocus() const;
  static QCoro::Task<void> saveAndSettle(std::shared_ptr<state::Container> container, QCoro::Task<void> write,
                                         QPointer<PreferenceTextField> field, std::string text);

  std::shared_ptr<state::Container> _container;
  Options _options;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _lines = nullptr;
  // The text of the save under way, if any.
  std::optional<std::string> _saving;
};

}  // namespace zovra::app
