/*
 * Builds zip archives in memory with libarchive for update tests. zipPackage opens a zip writer
 * whose output callback, collect, appends every block to one QByteArray. It writes a header for
 * each ZipEntry, followed by the data for entries that have content. It then closes the writer so
 * that the end of the archive is flushed into the bytes it returns.
 */
#include "integration/update/zip_package.h"

#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>

namespace zovra::testing {
namespace {

// Reporting every byte as written means libarchive never sees a short write.
la_ssize_t collect(archive*, void* target, const void* buffer, size_t length) {
  static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
  return static_cast<la_ssize_t>(length);
}

}  // namespace

QByteArray zipPackage(const std::vector<ZipEntry>& entries) {
  QByteArray bytes;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  // Otherwise libarchive pads the last block with zeros up to its block size; 1 keeps the output
  // exactly as long as the archive.
  archive_write_set_bytes_in_last_block(writer, 1);
  if (archive_write_open(writer, &bytes, nullptr, collect, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error("the zip writer could not start");
  }
  for (const ZipEntry& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    // The folder flag is checked before linkTarget, so an entry with both becomes a folder; only
    // plain files take mode and a size.
    if (item.folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else if (!item.linkTarget.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, item.linkTarget.c_str());
      archive_entry_set_perm(entry, 0777);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
      // The size is set before the header is written so that the zip writer knows how much data
      // follows.
      archive_entry_set_size(entry, item.content.size());
    }
    if (archive_write_header(writer, entry) != ARCHIVE_OK) {
      throw std::runtime_error(std::string("the zip writer refused ") + item.name + ": " + archive_error_string(writer));
    }
    if (!item.content.isEmpty()) archive_write_data(writer, item.content.constData(), static_cast<size_t>(item.content.size()));
    archive_entry_free(entry);
  }
  // Closing writes the archive's trailing records through collect, so bytes is complete only after
  // this call.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

}  // namespace zovra::testing
