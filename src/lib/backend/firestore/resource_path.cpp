/*
 * Validates slash-separated paths by counting their segments, and splits off the last segment.
 * Collections and documents alternate along a path, so parity decides: "users/u1/dailyStats" has
 * three segments and is a collection, and "patients/abc" has two and is a document.
 */
#include "backend/firestore/resource_path.h"

#include "backend/core/backend_error.h"

namespace zovra::backend {
namespace {

// The count is the number of slashes plus one. Empty text is rejected, and so is any empty
// segment, which shows as a leading, trailing or doubled slash such as "/a", "a/" or "a//b".
std::size_t checkedSegmentCount(const std::string& path, const char* what) {
  if (path.empty()) throw FirestoreError(ErrorCode::InvalidArgument, std::string("A ") + what + " path is empty");
  std::size_t segments = 1;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    if (i == 0 || i + 1 == path.size() || path[i + 1] == '/') {
      throw FirestoreError(ErrorCode::InvalidArgument,
                           std::string("The ") + what + " path \"" + path + "\" has an empty segment");
    }
    ++segments;
  }
  return segments;
}

}  // namespace

void checkCollectionPath(const std::string& path) {
  if (checkedSegmentCount(path, "collection") % 2 == 0) {
    throw FirestoreError(ErrorCode::InvalidArgument,
                         "\"" + path + "\" names a document, not a collection: a collection path has an odd number of segments");
  }
}

void checkDocumentPath(const std::string& path) {
  if (checkedSegmentCount(path, "document") % 2 == 1) {
    throw FirestoreError(ErrorCode::InvalidArgument,
                         "\"" + path + "\" names a collection, not a document: a document path has an even number of segments");
  }
}

std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  // A path without a slash is its own last segment.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentPath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace zovra::backend
