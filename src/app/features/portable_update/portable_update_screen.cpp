/*
 * Builds the full-window screen a portable copy shows while it updates itself. A drag area holds a
 * card with an icon, a title, the version line and four stacked pages, and only one page is
 * visible at a time. The controller owns the update state and calls refresh() whenever it changes.
 * refresh() fills in the progress figures or the failure notice, then shows the page that matches
 * the state. The first showEvent starts the controller. The constructor and every show ask the
 * window plugin to stop staying on top.
 */
#include "app/features/portable_update/portable_update_screen.h"

#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/drag_area.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

using namespace portable_update_texts;

// Each page starts hidden, so refresh() alone decides which page is visible.
QWidget* page() {
  auto* widget = new QWidget;
  widget->hide();
  return widget;
}

// Centred and wrapping, so a long title or version line breaks inside the card instead of widening
// it.
ThemedLabel* centredLabel(const QString& text, const QFont& font, ThemeColor color = &Theme::onSurface) {
  auto* label = new ThemedLabel(text, font, color);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

PortableUpdateScreen::PortableUpdateScreen(const QString& runningVersion, PortablePackage package,
                                           std::shared_ptr<PortableUpdateService> updates,
                                           std::shared_ptr<plugins::WindowControlPlugin> window,
                                           std::function<void(int)> exitProcess, QWidget* parent)
    : QWidget(parent),
      _window(window),
      _controller(std::move(updates), package, std::move(exitProcess)) {
  const QString newVersion = QString::fromStdString(package.version);
  setObjectName(QStringLiteral("PortableUpdateScreen"));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  // Created without a parent and reparented by the layout below, so it fills the whole screen as
  // the drag surface.
  auto* area = new DragArea(window, nullptr, DragArea::DoubleClick::toggleMaximize);
  area->setObjectName(QStringLiteral("PortableUpdateArea"));
  fill->addWidget(area);
  auto* areaFill = new QVBoxLayout(area);
  areaFill->setContentsMargins(0, 0, 0, 0);

  auto* card = new Card(480);
  areaFill->addWidget(centered(card));
  QVBoxLayout* column = card->column();
  column->addWidget(new IconBadge(Icon::systemUpdate, 72, 40, &Theme::primary), 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addWidget(centredLabel(QString::fromLatin1(kTitle), textFont(TextStyle::headline, true)));
  auto* versions = centredLabel(versionLine(runningVersion, newVersion), textFont(TextStyle::subtitle),
                                &Theme::secondaryText);
  versions->setObjectName(QStringLiteral("UpdateVersions"));
  column->addWidget(versions);
  column->addSpacing(16);

  // The initial page holds only a spinner, with 8 pixels above and below, until the controller
  // leaves UpdateState::initial.
  _initialPage = page();
  auto* initialRow = new QVBoxLayout(_initialPage);
  initialRow->setContentsMargins(0, 8, 0, 8);
  initialRow->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
  column->addWidget(_initialPage);
  column->addWidget(_downloadingPage = buildDownloading());
  column->addWidget(_applyingPage = buildApplying());
  column->addWidget(_failurePage = buildFailure());

  // The callback is installed before the first refresh(), so every later state change redraws the
  // pages. The direct call then shows the page of the current state.
  _controller.setOnChanged([this] { refresh(); });
  refresh();
  leaveTop();
}

QWidget* PortableUpdateScreen::buildDownloading() {
  QWidget* downloading = page();
  auto* rows = new QVBoxLayout(downloading);
  rows->setContentsMargins(0, 8, 0, 0);
  rows->setSpacing(10);
  _bar = new ProgressBar;
  _bar->setObjectName(QStringLiteral("UpdateProgress"));
  rows->addWidget(_bar);
  auto* line = new QHBoxLayout;
  line->addWidget(new ThemedLabel(QString::fromLatin1(kDownloading), textFont(TextStyle::body), &Theme::secondaryText));
  line->addStretch(1);
  _figures = new ThemedLabel(QString(), textFont(TextStyle::body, true));
  _figures->setObjectName(QStringLiteral("UpdateFigures"));
  line->addWidget(_figures);
  rows->addLayout(line);
  return downloading;
}

QWidget* PortableUpdateScreen::buildApplying() {
  QWidget* applying = page();
  auto* rows = new QVBoxLayout(applying);
  rows->setContentsMargins(0, 8, 0, 0);
  rows->setSpacing(14);
  rows->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
  rows->addWidget(centredLabel(QString::fromLatin1(kApplying), textFont(TextStyle::body), &Theme::secondaryText));
  return applying;
}

QWidget* PortableUpdateScreen::buildFailure() {
  QWidget* failure = page();
  auto* rows = new QVBoxLayout(failure);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(16);
  _notice = new Notice(Icon::error, &Theme::error);
  _notice->setObjectName(QStringLiteral("UpdateNotice"));
  rows->addWidget(_notice);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* close = new Button(QString::fromLatin1(kClose), Button::Kind::text);
  close->setObjectName(QStringLiteral("UpdateClose"));
  connect(close, &Button::clicked, this, [this] { _controller.close(); });
  buttons->addWidget(close);
  auto* retry = new Button(QString::fromLatin1(kRetry), Button::Kind::filled, Icon::refresh);
  retry->setObjectName(QStringLiteral("UpdateRetry"));
  connect(retry, &Button::clicked, this, [this] { _controller.retry(); });
  buttons->addWidget(retry);
  rows->addLayout(buttons);
  return failure;
}

void PortableUpdateScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::current().background);
}

void PortableUpdateScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  leaveTop();
  // std::exchange returns the old flag, so only the first show starts the controller. Later shows,
  // for example after a hide, only repeat leaveTop().
  if (!std::exchange(_started, true)) _controller.start();
}

// Pages are shown and hidden, never rebuilt: Retry's own click changes the state.
void PortableUpdateScreen::refresh() {
  const PortableUpdateStatus& now = status();
  // Both failure states share one page; they differ only in the notice's icon and colour.
  const bool failed = now.state == UpdateState::readOnlyError || now.state == UpdateState::error;
  if (now.state == UpdateState::downloading) {
    // A progress of 0 means the share is not known yet, so the bar gets no value. A progress of
    // 0.42 is passed on as it is.
    _bar->setValue(now.progress > 0 ? std::optional(now.progress) : std::nullopt);
    _figures->setText(figures(now));
  }
  if (failed) {
    // The same Notice serves both failure states, so its look is set each time. readOnlyError gets
    // the amber lock and error gets the red error icon.
    if (now.state == UpdateState::readOnlyError) {
      _notice->setLook(Icon::lock, &Theme::amber);
    } else {
      _notice->setLook(Icon::error, &Theme::error);
    }
    _notice->setText(notice(now));
  }
  // Each of the five states makes exactly one page visible, because initial, downloading and
  // applying each have a page and the two failure states share the last.
  _initialPage->setVisible(now.state == UpdateState::initial);
  _downloadingPage->setVisible(now.state == UpdateState::downloading);
  _applyingPage->setVisible(now.state == UpdateState::applying);
  _failurePage->setVisible(failed);
}

// The window call returns a task that is started detached and never awaited, so the screen does
// not wait for the window to change.
void PortableUpdateScreen::leaveTop() { async::startDetached(_window->setAlwaysOnTop(false)); }

}  // namespace zovra::app
