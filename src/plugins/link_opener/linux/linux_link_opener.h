#pragma once

#include "plugins/link_opener/link_opener_plugin.h"

namespace zovra::plugins {

// Hands allowed links to the desktop's default applications (xdg-open, by way of Qt).
class LinuxLinkOpener final : public LinkOpenerPlugin {
 public:
  QCoro::Task<bool> canOpenUrl(std::string url) override;
  QCoro::Task<void> openUrl(std::string url) override;
};

}  // namespace zovra::plugins
