#pragma once

#include <string>

#include <QUrl>

namespace zovra::plugins {

// A well-formed http or https address with a host, or a mailto link to one or more addresses
// with at most a subject and a body. Anything else (files, scripts, other programs' own
// schemes, mail with attachments or hidden recipients) could run, reveal or send something on
// this computer.
bool isAllowedLink(const QUrl& url);

// The link as it may appear in a message, whether or not it can be parsed: without its query,
// fragment or user information, and bounded in length.
std::string describeLink(const std::string& link);

// Why `link` is not opened, naming it as describeLink does.
std::string refusalOf(const std::string& link);

}  // namespace zovra::plugins
