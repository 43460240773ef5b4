/*
 * Opens allowed links through Qt's desktop services and binds that opener into the registrar. Both
 * calls parse strictly and check isAllowedLink on the next turn, so a refused link fails before
 * any application is asked.
 */
#include "plugins/link_opener/linux/linux_link_opener.h"

#include <memory>

#include <QDesktopServices>
#include <QUrl>

#include "async/loop.h"
#include "engine/plugin_registrar.h"
#include "plugins/link_opener/allowed_link.h"
#include "plugins/link_opener/link_opener_registration.h"

namespace zovra::plugins {

namespace {

// In strict mode a malformed URL comes out invalid, which isAllowedLink refuses.
QUrl parsed(const std::string& url) { return QUrl(QString::fromStdString(url), QUrl::StrictMode); }

}  // namespace

QCoro::Task<bool> LinuxLinkOpener::canOpenUrl(std::string url) {
  co_await async::nextTurn();
  co_return isAllowedLink(parsed(url));
}

QCoro::Task<void> LinuxLinkOpener::openUrl(std::string url) {
  co_await async::nextTurn();
  const QUrl link = parsed(url);
  if (!isAllowedLink(link)) throw LinkOpenerError(refusalOf(url));
  if (!QDesktopServices::openUrl(link))
    throw LinkOpenerError("No application could open \"" + describeLink(url) +
                          "\". Check that a default web browser is set.");
}

void registerLinkOpenerPlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<LinkOpenerPlugin>(std::make_shared<LinuxLinkOpener>());
}

}  // namespace zovra::plugins
