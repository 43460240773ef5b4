#pragma once

#include <string>

namespace zovra::backend {

// Paths below the database: "patients" (a collection), "patients/abc" (a document),
// "users/u1/dailyStats" (a collection inside a document). Each check throws FirestoreError
// (invalid-argument) saying what is wrong with the path.
void checkCollectionPath(const std::string& path);
void checkDocumentPath(const std::string& path);

std::string lastSegment(const std::string& path);
// The path above the last segment; empty for a top-level collection.
std::string parentPath(const std::string& path);

}  // namespace zovra::backend
