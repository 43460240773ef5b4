#include "console/rotating_log_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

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

// The system's words for the last failed call, read at once before anything else sets errno.
std::string lastSystemError() {
  const int code = errno;
  return code != 0 ? std::strerror(code) : "the system gave no reason";
}

}  // namespace

RotatingLogFile::RotatingLogFile(Options options)
    : _options(std::move(options)), _process(std::to_string(::getpid())) {
  std::optional<std::string> warning;
  {
    std::lock_guard lock(_mutex);
    warning = changeOfState(openCurrent());
  }
  // Said at once, not with the first line: the terminal shows it as the application starts.
  if (warning) printWarning(std::move(*warning));
}

std::string RotatingLogFile::openCurrent() {
  if (_file.is_open()) return {};
  // Made again at each try: the log comes back once the folder can be made or written.
  std::error_code folderError;
  fs::create_directories(_options.folder, folderError);
  if (folderError) return "the folder " + _options.folder.string() + " cannot be made: " + folderError.message();
  const fs::path path = currentPath();
  errno = 0;
  _file.open(path, std::ios::app | std::ios::binary);
  if (!_file.is_open()) {
    const std::string reason = lastSystemError();
    _file.clear();
    return path.string() + " cannot be opened for writing: " + reason;
  }
  std::error_code ignored;
  // Only a file of our own: a link to something else keeps its own permissions.
  if (fs::is_regular_file(fs::symlink_status(path, ignored))) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
  }
  const auto size = fs::file_size(path, ignored);
  _size = ignored ? 0 : size;
  return {};
}

std::optional<std::string> RotatingLogFile::changeOfState(const std::string& reason) {
  const bool off = !reason.empty();
  if (off == _off) return std::nullopt;
  _off = off;
  if (off) return "The log file is off: " + reason + ". Zovra goes on without it and tries again with each line.";
  return "The log file is on again: " + currentPath().string();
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
  std::optional<std::string> warning;
  try {
    std::lock_guard lock(_mutex);
    const std::string entry = localTime() + " [" + _process + "] " + std::string(line) + "\n";
    std::string reason = openCurrent();
    if (reason.empty() && _size > 0 && _size + entry.size() > _options.maxFileBytes) {
      rotate();
      reason = openCurrent();
    }
    if (reason.empty()) {
      errno = 0;
      _file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
      _file.flush();
      if (_file) {
        _size += entry.size();
      } else {
        // A full disk or a removed folder: start over with the next line.
        reason = currentPath().string() + " cannot be written: " + lastSystemError();
        _file.close();
        _file.clear();
      }
    }
    warning = changeOfState(reason);
  } catch (...) {
    // A log file must never take the application down.
  }
  // Outside the lock: the warning passes through the sinks, this file's among them.
  if (warning) printWarning(std::move(*warning));
}

SinkRegistration attachRotatingLogFile(RotatingLogFile::Options options) {
  auto file = std::make_shared<RotatingLogFile>(std::move(options));
  return addSink([file](std::string_view line) { file->write(line); });
}

}  // namespace zovra::console
