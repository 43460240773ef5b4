/*
 * Stacks three children over the whole screen: the main row built for the select-a-patient pane at
 * the bottom, the Sweep placeholder over it, and the Pill with the text and the large recording
 * avatar on top. No layout manager places them; resizeEvent stretches the row and the sweep over
 * the whole widget and centres the pill at its size hint. The sweep runs its own animation from a
 * scheduler timer that is active only while it is shown.
 */
#include "app/features/start_ai/start_ai_screen.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/features/main_frame/main_frame.h"
#include "app/features/session/recording_avatar.h"
#include "app/widgets/labels.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

// About 30 frames a second. With the 1500 ms period the elapsed time wraps by modulo, so after
// 1485 ms the next frame gives 1518 % 1500 = 18 ms.
constexpr std::chrono::milliseconds kFrame{33};

// The pill in the middle: fully rounded ends, a soft shadow.
class Pill final : public QWidget {
 public:
  static constexpr int kShadow = 10;

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With kShadow 10, the body is inset 10 px on each side, 5 px at the top and 15 px at the
    // bottom, which leaves room for a shadow that spreads mostly downward.
    const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow / 2.0, -kShadow, -kShadow * 1.5);
    // Half the height makes the ends semicircles; the cap of 100 keeps very tall pills from having
    // a larger radius.
    const qreal radius = std::min<qreal>(100, body.height() / 2);
    // Five rings, with step 10, 8, 6, 4 and 2, drawn from the widest inward. The factor (kShadow -
    // step + 2) / kShadow runs from 0.2 to 1.0, times 0.3 of the shadow colour's own alpha. Each
    // ring grows by step at the bottom but only step/4 at the top.
    for (int step = kShadow; step > 0; step -= 2) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(theme.shadow, theme.shadow.alphaF() * 0.3 * (kShadow - step + 2) / kShadow));
      painter.drawRoundedRect(body.adjusted(-step / 2.0, -step / 4.0, step / 2.0, step), radius + step / 2.0,
                              radius + step / 2.0);
    }
    painter.setBrush(theme.surface);
    painter.setPen(QPen(withAlpha(theme.outline, 0.7), 1));
    painter.drawRoundedRect(body, radius, radius);
  }
};

}  // namespace

// A light-grey wash over the frame with a brighter band sweeping across it, so that the frame
// pulses as a placeholder; it takes the clicks meant for the frame below.
class StartAIScreen::Sweep final : public QWidget {
 public:
  explicit Sweep(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PlaceholderSweep")); }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Assigning a new timer replaces the old one. hideEvent cancels it, so frames tick only while
    // the sweep is shown, and _elapsed keeps its value across a hide.
    _frames = async::scheduler().callEvery(kFrame, [this] {
      _elapsed = (_elapsed + kFrame) % kSweepPeriod;
      update();
    });
  }
  void hideEvent(QHideEvent* event) override {
    _frames.cancel();
    QWidget::hideEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    // Dark themes wash with surfaceVariant at 0.72 alpha; light themes use outline at 0.55.
    const QColor wash = theme.dark ? withAlpha(theme.surfaceVariant, 0.72) : withAlpha(QColor(theme.outline), 0.55);
    painter.fillRect(rect(), wash);
    const double progress = static_cast<double>(_elapsed.count()) / static_cast<double>(kSweepPeriod.count());
    const qreal band = width() * 0.35;
    // x runs from -band at progress 0 to width() + band at progress 1, so the band starts and ends
    // fully outside the widget. At width 400 the band is 140, and x goes from -140 to 540.
    const qreal x = -band + (width() + 2 * band) * progress;
    // The gradient's end point is lowered to 30% of the height, which tilts the band instead of
    // keeping it vertical.
    QLinearGradient light(x - band, 0, x + band, height() * 0.3);
    const QColor highlight = withAlpha(theme.surface, theme.dark ? 0.18 : 0.6);
    light.setColorAt(0, withAlpha(highlight, 0));
    light.setColorAt(0.5, highlight);
    light.setColorAt(1, withAlpha(highlight, 0));
    painter.fillRect(rect(), light);
  }
  // Accepted so these events stop here instead of going on to StartAIScreen; the row, a sibling
  // below, gets none of them where the sweep covers it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }

 private:
  std::chrono::milliseconds _elapsed{0};
  async::Timer _frames;
};

StartAIScreen::StartAIScreen(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _row(buildMainRow(container, MainFramePane::selectAPatient).release()), _sweep(new Sweep(this)) {
  setObjectName(QStringLiteral("StartAIScreen"));
  _row->setParent(this);
  // Only the row itself is kept from taking focus; the focus policies of its children are left
  // unchanged.
  _row->setFocusPolicy(Qt::NoFocus);

  auto* pill = new Pill;
  pill->setParent(this);
  pill->setObjectName(QStringLiteral("StartingPill"));
  auto* column = new QVBoxLayout(pill);
  // The margins add the shadow insets to 48 by 22, so the content sits inside the painted body: 58
  // on the left and right, 27 at the top and 37 at the bottom.
  column->setContentsMargins(48 + Pill::kShadow, 22 + Pill::kShadow / 2, 48 + Pill::kShadow, 22 + Pill::kShadow * 3 / 2);
  column->setSpacing(14);
  auto* text = new ThemedLabel(QStringLiteral("Starting AI session...\nSearching for patient..."),
                               textFont(TextStyle::subtitle, true));
  text->setObjectName(QStringLiteral("StartingText"));
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  auto* box = new QWidget;
  // The avatar sits in a fixed 50 by 50 box, so its size does not follow the pill's.
  box->setFixedSize(50, 50);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  _avatar = new LargeRecordingAvatar(std::move(container));
  boxLayout->addWidget(_avatar);
  column->addWidget(box, 0, Qt::AlignHCenter);
  _pill = pill;
  // Raising the sweep and then the pill gives the stacking row, sweep, pill, whatever order the
  // children were created in.
  _sweep->raise();
  _pill->raise();
}

void StartAIScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _row->setGeometry(rect());
  _sweep->setGeometry(rect());
  // boundedTo keeps the pill within the screen when the window is smaller than the pill's hint;
  // the centring uses integer division.
  const QSize pill = _pill->sizeHint().boundedTo(size());
  _pill->setGeometry(QRect(QPoint((width() - pill.width()) / 2, (height() - pill.height()) / 2), pill));
}

}  // namespace zovra::app
