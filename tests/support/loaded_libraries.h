#pragma once

#include <fstream>
#include <string>
#include <vector>

// Which shared libraries this process has mapped, for tests of what loads when.
namespace zovra::test_support {

// Whether a library whose file name starts with `name` is mapped into this process.
inline bool isLoaded(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.substr(line.find_last_of(" /") + 1).rfind(name, 0) == 0) return true;
  }
  return false;
}

// The names of `names` that are loaded, in their order.
inline std::vector<std::string> loadedOf(const std::vector<std::string>& names) {
  std::vector<std::string> loaded;
  for (const std::string& name : names) {
    if (isLoaded(name)) loaded.push_back(name);
  }
  return loaded;
}

}  // namespace zovra::test_support
