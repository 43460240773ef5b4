#include "self_update/archive_extractor.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "system_library/system_library.h"

namespace zovra::self_update {
namespace {

namespace fs = std::filesystem;

// libarchive's guards refuse ".." in names and writes through links on disk. They do not look
// at where a link points (nor could they refuse absolute names here: the names are made
// absolute below the destination by us), so both are checked here as well.
constexpr int kWriteOptions = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                              ARCHIVE_EXTRACT_SECURE_NODOTDOT;
// More links than this on one way is a loop.
constexpr int kMostLinksFollowed = 40;
// Read, write and execute for owner, group and others; set-id and sticky bits are dropped.
constexpr unsigned kPermissionBits = 0777;

// libarchive and the compression libraries it brings are opened with the first package to
// unpack, not with the application.
#define ZOVRA_ARCHIVE_FUNCTIONS(X) \
  X(archive_entry_copy_hardlink) \
  X(archive_entry_copy_pathname) \
  X(archive_entry_filetype) \
  X(archive_entry_hardlink) \
  X(archive_entry_pathname) \
  X(archive_entry_perm) \
  X(archive_entry_set_perm) \
  X(archive_entry_symlink) \
  X(archive_error_string) \
  X(archive_free) \
  X(archive_read_data_block) \
  X(archive_read_new) \
  X(archive_read_next_header) \
  X(archive_read_open_filename) \
  X(archive_read_support_format_zip) \
  X(archive_write_data_block) \
  X(archive_write_disk_new) \
  X(archive_write_disk_set_options) \
  X(archive_write_finish_entry) \
  X(archive_write_header)

struct LibArchive {
#define ZOVRA_ARCHIVE_FUNCTION(name) decltype(&::name) name;
  ZOVRA_ARCHIVE_FUNCTIONS(ZOVRA_ARCHIVE_FUNCTION)
#undef ZOVRA_ARCHIVE_FUNCTION
};

LibArchive loadLibArchive() {
  try {
    const system_library::SystemLibrary library("libarchive.so.13");
    LibArchive loaded{};
#define ZOVRA_ARCHIVE_FUNCTION(name) loaded.name = library.function<decltype(::name)>(#name);
    ZOVRA_ARCHIVE_FUNCTIONS(ZOVRA_ARCHIVE_FUNCTION)
#undef ZOVRA_ARCHIVE_FUNCTION
    return loaded;
  } catch (const system_library::SystemLibraryError& error) {
    throw ArchiveExtractionError(std::string("the unpacker is not available: ") + error.what());
  }
}

// Loaded once; a failed load is tried again by the next package.
const LibArchive& libarchive() {
  static const LibArchive loaded = loadLibArchive();
  return loaded;
}

std::string describe(archive* handle) {
  const char* text = libarchive().archive_error_string(handle);
  return text ? text : "unknown error";
}

// The parts of a name written with "/" or "\\", empty ones and "." left out.
std::vector<std::string> nameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

bool isAbsoluteName(const std::string& name) {
  return name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':');
}

// A link's target, seen from the link's folder, must stay inside the package's folder.
bool linkStaysInside(const std::string& entryName, const std::string& target) {
  if (isAbsoluteName(target)) return false;
  auto depth = static_cast<long>(nameParts(entryName).size()) - 1;
  for (const std::string& part : nameParts(target)) {
    depth += part == ".." ? -1 : 1;
    if (depth < 0) return false;
  }
  return true;
}

// Whether the way to `relative` below `root` stays inside `root` when every link on it is
// followed, as the system would follow them. Only lstat and readlink touch the disk, so nothing
// is opened through a link; a part that does not exist is taken as written.
bool staysInside(const fs::path& root, const fs::path& relative) {
  std::vector<std::string> reached;  // the real folders from root to where the way stands
  std::deque<std::string> ahead;
  for (const fs::path& part : relative) ahead.push_back(part.string());
  int linksFollowed = 0;
  while (!ahead.empty()) {
    const std::string part = std::move(ahead.front());
    ahead.pop_front();
    if (part.empty() || part == "." || part == "/") continue;
    if (part == "..") {
      if (reached.empty()) return false;
      reached.pop_back();
      continue;
    }
    fs::path here = root;
    for (const std::string& folder : reached) here /= folder;
    here /= part;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(here, error))) {
      reached.push_back(part);
      continue;
    }
    const fs::path target = fs::read_symlink(here, error);
    if (error || target.is_absolute() || ++linksFollowed > kMostLinksFollowed) return false;
    // The link's target goes on from the link's own folder.
    std::vector<std::string> targetParts;
    for (const fs::path& targetPart : target) targetParts.push_back(targetPart.string());
    ahead.insert(ahead.begin(), targetParts.begin(), targetParts.end());
  }
  return true;
}

void refuseLinksLeadingOutside(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!entry->is_symlink()) continue;
    const fs::path name = entry->path().lexically_relative(folder);
    if (!staysInside(folder, name)) {
      throw ArchiveExtractionError("the link \"" + name.generic_string() + "\" leads outside the package's folder");
    }
  }
  if (error) throw ArchiveExtractionError("the unpacked package cannot be checked: " + error.message());
}

}  // namespace

bool isSafeRelativeName(const std::string& name) {
  if (isAbsoluteName(name)) return false;
  const auto parts = nameParts(name);
  return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

void ArchiveExtractor::ArchiveDeleter::operator()(archive* handle) const { libarchive().archive_free(handle); }

ArchiveExtractor::ArchiveExtractor(const fs::path& package, const fs::path& destination)
    : _destination(destination), _reader(libarchive().archive_read_new()), _writer(libarchive().archive_write_disk_new()) {
  if (!_reader || !_writer) throw ArchiveExtractionError("the unpacker could not be set up");
  libarchive().archive_read_support_format_zip(_reader.get());
  libarchive().archive_write_disk_set_options(_writer.get(), kWriteOptions);
  if (libarchive().archive_read_open_filename(_reader.get(), package.c_str(), 64 * 1024) != ARCHIVE_OK) {
    throw ArchiveExtractionError("the package cannot be opened: " + describe(_reader.get()));
  }
}

ArchiveExtractor::~ArchiveExtractor() = default;

bool ArchiveExtractor::extractNext() {
  archive_entry* entry = nullptr;
  const int header = libarchive().archive_read_next_header(_reader.get(), &entry);
  if (header == ARCHIVE_EOF) {
    // Only now: a link made later can change where an earlier one leads.
    refuseLinksLeadingOutside(_destination);
    return false;
  }
  if (header < ARCHIVE_WARN) throw ArchiveExtractionError("the package cannot be read: " + describe(_reader.get()));

  const char* rawName = libarchive().archive_entry_pathname(entry);
  if (!rawName) throw ArchiveExtractionError("an entry of the package has a name that cannot be read");
  const std::string name = rawName;
  if (!isSafeRelativeName(name)) throw ArchiveExtractionError("the entry \"" + name + "\" would land outside the package's folder");

  const auto type = libarchive().archive_entry_filetype(entry);
  const char* hardLink = libarchive().archive_entry_hardlink(entry);
  if (hardLink) {
    if (!isSafeRelativeName(hardLink)) {
      throw ArchiveExtractionError("the entry \"" + name + "\" links to a file outside the package's folder");
    }
    libarchive().archive_entry_copy_hardlink(entry, (_destination / hardLink).c_str());
  } else if (type == AE_IFLNK) {
    const char* target = libarchive().archive_entry_symlink(entry);
    if (!target || !linkStaysInside(name, target)) {
      throw ArchiveExtractionError("the entry \"" + name + "\" links to a place outside the package's folder");
    }
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    throw ArchiveExtractionError("the entry \"" + name + "\" is not a file, folder or link");
  }
  libarchive().archive_entry_set_perm(entry, libarchive().archive_entry_perm(entry) & kPermissionBits);
  libarchive().archive_entry_copy_pathname(entry, (_destination / name).c_str());

  if (libarchive().archive_write_header(_writer.get(), entry) < ARCHIVE_WARN) {
    throw ArchiveExtractionError("the entry \"" + name + "\" cannot be written: " + describe(_writer.get()));
  }
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int read = libarchive().archive_read_data_block(_reader.get(), &block, &size, &offset);
    if (read == ARCHIVE_EOF) break;
    if (read < ARCHIVE_WARN) throw ArchiveExtractionError("the entry \"" + name + "\" cannot be read: " + describe(_reader.get()));
    if (libarchive().archive_write_data_block(_writer.get(), block, size, offset) < ARCHIVE_WARN) {
      throw ArchiveExtractionError("the entry \"" + name + "\" cannot be written: " + describe(_writer.get()));
    }
  }
  if (libarchive().archive_write_finish_entry(_writer.get()) < ARCHIVE_WARN) {
    throw ArchiveExtractionError("the entry \"" + name + "\" cannot be written: " + describe(_writer.get()));
  }
  return true;
}

}  // namespace zovra::self_update
