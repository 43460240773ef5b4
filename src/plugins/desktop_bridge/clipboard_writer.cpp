/*
 * Puts clipboard items on Qt's application clipboard, refusing more than one item, a process
 * without a QGuiApplication, or text that is not UTF-8; each refusal throws DesktopBridgeError
 * before the clipboard is touched.
 */
#include "plugins/desktop_bridge/clipboard_writer.h"

#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

#include "plugins/desktop_bridge/desktop_bridge_error.h"

namespace zovra::desktop_bridge {
namespace {

QString decodeUtf8(const std::string& text) {
  // Stateless keeps nothing between calls, so the whole text is judged in this single decode.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (decoder.hasError()) {
    throw DesktopBridgeError("Cannot write to the clipboard: the text is not valid UTF-8.");
  }
  return decoded;
}

}  // namespace

void writeClipboardItems(const std::vector<ClipboardItem>& items) {
  // The system clipboard holds a single text; dropping or merging items would paste
  // something the caller did not ask for.
  if (items.size() > 1) {
    throw DesktopBridgeError("Cannot write " + std::to_string(items.size()) +
                             " items to the clipboard: it holds one item at a time here; write them one by one.");
  }
  // qobject_cast gives null when the application is a plain QCoreApplication, which has no
  // clipboard.
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (!clipboard) throw DesktopBridgeError("Cannot write to the clipboard: the application has no display.");
  if (items.empty()) {
    clipboard->clear();
    return;
  }
  // Only the first item is used; the size check above ensures it is the only one.
  clipboard->setText(decodeUtf8(items.front().text));
}

}  // namespace zovra::desktop_bridge
