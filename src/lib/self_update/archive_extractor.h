#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

struct archive;

namespace zovra::self_update {

// A package that cannot be unpacked, or holds an entry that would land outside its folder.
class ArchiveExtractionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unpacks a zip package into an existing folder, one entry at a time, so that the caller can
// let the loop breathe between entries. Entries that could leave the folder are refused:
// absolute names, "..", links pointing outside it, writes through links, and anything that is
// not a file, folder or link; once every entry is out, links that lead outside the folder when
// followed one through another are refused too. Permission bits are kept except set-id and sticky bits; owners
// are not. The first refused entry ends the extraction with ArchiveExtractionError; what was
// unpacked before it stays, for the caller to remove.
class ArchiveExtractor {
 public:
  ArchiveExtractor(const std::filesystem::path& package, const std::filesystem::path& destination);
  ~ArchiveExtractor();
  ArchiveExtractor(const ArchiveExtractor&) = delete;
  ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

  // Unpacks the next entry; false once every entry is unpacked.
  bool extractNext();

 private:
  struct ArchiveDeleter {
    void operator()(archive* handle) const;
  };
  std::filesystem::path _destination;
  std::unique_ptr<archive, ArchiveDeleter> _reader;
  std::unique_ptr<archive, ArchiveDeleter> _writer;
};

// Whether `name`, an entry's name or a link's target written with "/" or "\", is relative and
// climbs no folder up ("a/../b" is refused too: unpackers disagree on what it means).
bool isSafeRelativeName(const std::string& name);

}  // namespace zovra::self_update
