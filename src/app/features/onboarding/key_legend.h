#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zovra::app {

// The legend of the six global hot keys, 500 wide: the heading ("Numpad Enabled" or "Numpad
// Disabled") and one line per action with its key pictures, for the numeric-keypad set or the
// F-key set.
class KeyLegend final : public QWidget {
 public:
  explicit KeyLegend(bool numpad, QWidget* parent = nullptr);

  void setNumpad(bool numpad);
  bool numpad() const { return _numpad; }
  // The lines as text, pictures named by their asset ("Start/Send Picture: [key-f12]").
  QStringList lines() const;

 private:
  void fill();

  bool _numpad;
  QLabel* _heading;
  QVBoxLayout* _lines;
};

}  // namespace zovra::app
