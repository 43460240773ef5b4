#pragma once

#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::plugins {

// A link that was refused or that no application could open.
class LinkOpenerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens web and mail links in the user's own applications (the system browser, the mail
// program). Only http, https and mailto links are ever opened.
class LinkOpenerPlugin {
 public:
  static constexpr const char* kPluginName = "LinkOpenerPlugin";

  virtual ~LinkOpenerPlugin() = default;

  virtual QCoro::Task<bool> canOpenUrl(std::string url) = 0;

  // Throws LinkOpenerError when the link is refused or nothing could open it.
  virtual QCoro::Task<void> openUrl(std::string url) = 0;
};

}  // namespace zovra::plugins
