/*
 * Copies argv after the program name into strings. Any argument that fails UTF-8 decoding becomes
 * an empty one, so later arguments keep their positions.
 */
#include "host/linux/command_line.h"

#include <QStringDecoder>

namespace zovra::host {
namespace {

bool isValidUtf8(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

}  // namespace

std::vector<std::string> readCommandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as empty.
    std::string argument = argv[i] ? argv[i] : "";
    arguments.push_back(isValidUtf8(argument) ? std::move(argument) : std::string());
  }
  return arguments;
}

}  // namespace zovra::host
