#include "console/rotating_log_file.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace zovra::console {
namespace {

namespace fs = std::filesystem;

std::string localTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
  return std::string(text, length) + fraction;
}

fs::path numbered(const fs::path& current, int number) {
  return current.parent_path() / (current.filename().string() + "." + std::to_string(number));
}

}  // namespace

RotatingLogFile::RotatingLogFile(Options options) : _options(std::move(options)) {
  std::error_code ignored;
  fs::create_directories(_options.folder, ignored);
}

bool RotatingLogFile::openCurrent() {
  if (_file.is_open()) return true;
  const fs::path path = currentPath();
  _file.open(path, std::ios::app | std::ios::binary);
  if (!_file.is_open()) return false;
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
  const auto size = fs::file_size(path, ignored);
  _size = ignored ? 0 : size;
  return true;
}

void RotatingLogFile::rotate() {
  _file.close();
  const fs::path current = currentPath();
  std::error_code ignored;
  fs::remove(numbered(current, _options.keptOlderFiles), ignored);
  for (int number = _options.keptOlderFiles - 1; number >= 1; --number) {
    fs::rename(numbered(current, number), numbered(current, number + 1), ignored);
  }
  if (_options.keptOlderFiles > 0) {
    fs::rename(current, numbered(current, 1), ignored);
  } else {
    fs::remove(current, ignored);
  }
  _size = 0;
}

void RotatingLogFile::write(std::string_view line) {
  try {
    std::lock_guard lock(_mutex);
    const std::string entry = localTime() + " " + std::string(line) + "\n";
    if (!openCurrent()) return;
    if (_size > 0 && _size + entry.size() > _options.maxFileBytes) {
      rotate();
      if (!openCurrent()) return;
    }
    _file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    _file.flush();
    if (_file) {
      _size += entry.size();
    } else {
      // A full disk or a removed folder: start over with the next line.
      _file.close();
      _file.clear();
    }
  } catch (...) {
    // A log file must never take the application down.
  }
}

SinkRegistration attachRotatingLogFile(RotatingLogFile::Options options) {
  auto file = std::make_shared<RotatingLogFile>(std::move(options));
  return addSink([file](std::string_view line) { file->write(line); });
}

}  // namespace zovra::console
