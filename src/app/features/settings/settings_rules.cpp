/*
 * Turns recorder settings into display text: a sensitivity word for a silence threshold, a level
 * label with one decimal, and the hot-key legend for either key set. Each function builds its
 * result from its argument alone.
 */
#include "app/features/settings/settings_rules.h"

#include <QStringList>

namespace zovra::app {

QString sensitivityWord(double threshold) {
  // Both boundaries fall to Medium: -40 and -20 each give "Medium", while -40.5 gives "High" and
  // -19.5 gives "Low".
  if (threshold < -40) return QStringLiteral("High");
  if (threshold > -20) return QStringLiteral("Low");
  return QStringLiteral("Medium");
}

QString decibelText(double decibels) { return QString::number(decibels, 'f', 1) + QStringLiteral(" dB"); }

QString hotKeyLegend(bool numpad) {
  const QStringList keypad{QStringLiteral("Start/Send Picture: *"),
                           QStringLiteral("Start on Current Patient: Ctrl+*"),
                           QStringLiteral("Stop/Exit Patient: -"),
                           QStringLiteral("Force Stop: Ctrl+- (if started on patient in error)"),
                           QStringLiteral("Insert Note into ED Template: /"),
                           QStringLiteral("Paste Whole Note: Ctrl+/")};
  const QStringList functionKeys{QStringLiteral("Start/Send Picture: F12"),
                                 QStringLiteral("Start on Current Patient: Ctrl+F12"),
                                 QStringLiteral("Stop/Exit Patient: F11"),
                                 QStringLiteral("Force Stop: Ctrl+F11 (if started on patient in error)"),
                                 QStringLiteral("Insert Note into ED Template: F10"),
                                 QStringLiteral("Paste Whole Note: Ctrl+F10")};
  // The space before each newline stays in the result: the six entries give five " \n" separators
  // and no trailing one.
  return (numpad ? keypad : functionKeys).join(QStringLiteral(" \n"));
}

}  // namespace zovra::app
