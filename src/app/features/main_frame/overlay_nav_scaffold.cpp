/*
 * Lays the content in a column with no margins and keeps a Cover child the size of the frame above
 * it. showOverlay and hideOverlay only set the wanted state, and start a repeating 16 ms step on
 * the scheduler when none is running. Each step moves the opacity toward 1 or 0 by one frame's
 * share of the fade time and repaints the cover, which draws grey at 0.99 times that opacity. The
 * timer stops once the opacity reaches its end, and the cover is hidden only after it has faded
 * out.
 */
#include "app/features/main_frame/overlay_nav_scaffold.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/widgets/spinner.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

constexpr std::chrono::milliseconds kFrame{16};
constexpr double kCoverAlpha = 0.99;

}  // namespace

// Takes the clicks and keys of the frame while it is shown; Escape and the like go nowhere.
class OverlayNavScaffold::Cover final : public QWidget {
 public:
  // The cover reads the frame's opacity at each paint, so the frame only has to call update as the
  // fade moves.
  explicit Cover(OverlayNavScaffold& frame) : QWidget(&frame), _frame(frame), _spinner(new Spinner(40, &Theme::white)) {
    setObjectName(QStringLiteral("LoadingOverlay"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(_spinner, 0, Qt::AlignCenter);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(Theme::current().grey, kCoverAlpha * _frame.overlayOpacity()));
  }
  // Accepted here, these events stop at the cover and are not passed on to the frame.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }

 private:
  OverlayNavScaffold& _frame;
  Spinner* _spinner;
};

OverlayNavScaffold::OverlayNavScaffold(std::unique_ptr<QWidget> content, QWidget* parent)
    : QWidget(parent), _content(content.release()) {
  setObjectName(QStringLiteral("OverlayNavScaffold"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_content);
  _cover = new Cover(*this);
}

OverlayNavScaffold* OverlayNavScaffold::of(const QWidget& widget) {
  for (QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (auto* frame = dynamic_cast<OverlayNavScaffold*>(ancestor)) return frame;
  }
  return nullptr;
}

void OverlayNavScaffold::showOverlay() {
  _wanted = true;
  _cover->setGeometry(rect());
  _cover->show();
  // Raising keeps the cover above the content and above any sibling added after the cover was
  // created.
  _cover->raise();
  // A timer still running from a fade-out is reused: step reads _wanted, so it simply turns the
  // fade around.
  if (!_frames.active()) _frames = async::scheduler().callEvery(kFrame, [this] { step(); });
}

void OverlayNavScaffold::hideOverlay() {
  _wanted = false;
  // A cover that is already hidden needs no fade-out, so no timer is started.
  if (!_frames.active() && _cover->isVisible()) _frames = async::scheduler().callEvery(kFrame, [this] { step(); });
}

void OverlayNavScaffold::step() {
  // For example, fading in moves by 16/35 ≈ 0.457 per frame, so three frames reach 1 after
  // clamping; fading out moves by 16/150 ≈ 0.107, so ten frames reach 0.
  const double change = static_cast<double>(kFrame.count()) /
                        static_cast<double>(_wanted ? kFadeIn.count() : kFadeOut.count());
  _opacity = std::clamp(_opacity + (_wanted ? change : -change), 0.0, 1.0);
  _cover->update();
  if (_wanted && _opacity >= 1.0) _frames.cancel();
  if (!_wanted && _opacity <= 0.0) {
    _frames.cancel();
    _cover->hide();
  }
}

void OverlayNavScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _cover->setGeometry(rect());
}

}  // namespace zovra::app
