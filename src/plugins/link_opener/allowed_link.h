#pragma once

#include <QUrl>

namespace zovra::plugins {

// A well-formed http or https address with a host, or a mailto link. Anything else (files,
// scripts, other programs' own schemes) could run or reveal something on this computer.
bool isAllowedLink(const QUrl& url);

// The link as it may appear in a message: without its query, fragment or user information.
QString describeLink(const QUrl& url);

}  // namespace zovra::plugins
