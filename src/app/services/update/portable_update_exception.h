#pragma once

#include <stdexcept>
#include <string>

namespace zovra::app {

// A portable copy's self-update that failed: the download, its verification or applying it.
// The message is meant for the user; its text form is the message itself.
class PortableUpdateException : public std::runtime_error {
 public:
  explicit PortableUpdateException(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// The application folder cannot be written, so an update cannot be put in place.
class ReadOnlyStorageException : public PortableUpdateException {
 public:
  static constexpr const char* kMessage =
      "The drive or directory is read-only. Updates cannot be written to this location.";

  ReadOnlyStorageException() : PortableUpdateException(kMessage) {}
};

}  // namespace zovra::app
