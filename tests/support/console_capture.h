#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace zovra::test_support {

// The console lines printed while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() : _registration(console::addSink([this](std::string_view line) { _lines.emplace_back(line); })) {}

  const std::vector<std::string>& lines() const { return _lines; }
  // Whether a line starts with `prefix`.
  bool printed(std::string_view prefix) const {
    for (const std::string& line : _lines) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> _lines;
  console::SinkRegistration _registration;
};

}  // namespace zovra::test_support
