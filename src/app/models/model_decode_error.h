#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zovra::app {

// A stored document whose data does not fit its record; names the offending key.
class ModelDecodeError : public std::runtime_error {
 public:
  ModelDecodeError(std::string key, const std::string& problem)
      : std::runtime_error("The stored \"" + key + "\" cannot be read: " + problem +
                           ". Give it a valid value in the document."),
        _key(std::move(key)) {}

  const std::string& key() const { return _key; }

 private:
  std::string _key;
};

}  // namespace zovra::app
