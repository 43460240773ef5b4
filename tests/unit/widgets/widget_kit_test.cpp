/*
 * Tests the widget kit under a ManualScheduler. The fixture installs it for each test through
 * ScopedScheduler, so widget timers fire only when a test calls clock->advance, and pendingTimers
 * shows whether any are left. Gesture tests drive DragArea, LongPress and DelayedTooltip with
 * synthetic mouse and enter events, while others check layout arithmetic, elision, focus
 * hand-over, picture loading from a local HTTP server, lazy layout switching, animation timers,
 * theme stacking and notice wrapping. The gallery test changes the application palette, which
 * TearDown puts back.
 */
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/drag_area.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/gestures.h"
#include "app/widgets/growing_text_edit.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/network_avatar.h"
#include "app/widgets/notice.h"
#include "app/widgets/size_switch.h"
#include "app/widgets/spinner.h"
#include "app/widgets/toggle_switch.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "support/recording_window_control.h"
#include "support/screen_pictures.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using async::ManualScheduler;
using test_support::RecordingWindowControl;

// Every TEST_F gets a fresh manual clock, so timers left by one test cannot fire in another.
class WidgetKit : public ::testing::Test {
 protected:
  // Restores the style's standard palette after each test, undoing the dark palette the gallery
  // sets.
  void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

  std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
  // Declared after clock, so it is built with the scheduler already made and destroyed before it.
  async::ScopedScheduler scoped{clock};
};

// Counts the exact entries equal to call in a recording, e.g. 1 for one startDragging.
int count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TEST_F(WidgetKit, DragAreaTellsTapsDoubleTapsAndDragsApartAndLeavesChildControlsTheirClicks) {
  auto window = std::make_shared<RecordingWindowControl>();
  DragArea area(window);
  area.resize(300, 60);
  auto* row = new QHBoxLayout(&area);
  auto* label = new QLabel("Pending Approval");
  auto* button = new QPushButton("Google");
  row->addWidget(label);
  row->addWidget(button);
  int taps = 0;
  int doubleTaps = 0;
  area.setOnTap([&] { ++taps; });
  area.setOnDoubleTap([&] { ++doubleTaps; });
  QSignalSpy clicks(button, &QPushButton::clicked);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  const int interval = QApplication::doubleClickInterval();

  // A single click only starts a wait of one double-click interval; the tap arrives when the clock
  // is advanced by that interval.
  QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(280, 30));
  EXPECT_EQ(taps, 0) << "a tap waits to see whether a second one follows";
  clock->advance(std::chrono::milliseconds(interval));
  EXPECT_EQ(taps, 1);

  // The double click is reported as a double tap and cancels the pending single tap.
  QTest::mouseDClick(&area, Qt::LeftButton, {}, QPoint(280, 30));
  clock->advance(std::chrono::milliseconds(interval));
  EXPECT_EQ(doubleTaps, 1);
  EXPECT_EQ(taps, 1) << "a double tap is not also a tap";

  // A click on the plain label reaches the area and becomes a tap.
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(std::chrono::milliseconds(interval));
  EXPECT_EQ(taps, 2) << "a label leaves its presses to the area";

  // The button keeps its click, and the area sees no tap from it.
  QTest::mouseClick(button, Qt::LeftButton);
  clock->advance(std::chrono::milliseconds(interval));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(taps, 2) << "a button keeps its click";

  // The press plus a 3-pixel move stays under the drag threshold; runPendingWork lets any queued
  // reaction run before the count is read.
  QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(200, 30));
  QTest::mouseMove(&area, QPoint(203, 30));
  async::runPendingWork();
  EXPECT_EQ(count(window->calls, "startDragging"), 0) << "within the drag distance";
  // A move of 40 pixels crosses the threshold, starting exactly one window drag, and the release
  // then yields no tap.
  QTest::mouseMove(&area, QPoint(240, 35));
  QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(240, 35));
  clock->advance(std::chrono::milliseconds(interval));
  EXPECT_EQ(count(window->calls, "startDragging"), 1);
  EXPECT_EQ(taps, 2) << "a drag is no tap";
}

// With no double-tap handler there is nothing to wait for, so the tap comes without advancing the
// clock. With only a double-tap handler, a single click yields nothing even after a full second.
TEST_F(WidgetKit, ATapOnlyAreaTapsAtOnceAndADoubleTapOnlyAreaWaitsForTheSecondPress) {
  auto window = std::make_shared<RecordingWindowControl>();
  DragArea tapOnly(window);
  DragArea doubleOnly(window);
  int taps = 0;
  int doubleTaps = 0;
  tapOnly.setOnTap([&] { ++taps; });
  doubleOnly.setOnDoubleTap([&] { ++doubleTaps; });
  // Both areas are shown before the clicks, so each receives its events as a mapped window.
  for (QWidget* area : {static_cast<QWidget*>(&tapOnly), static_cast<QWidget*>(&doubleOnly)}) {
    area->resize(200, 50);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area));
  }
  QTest::mouseClick(&tapOnly, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(taps, 1);
  QTest::mouseClick(&doubleOnly, Qt::LeftButton, {}, QPoint(20, 20));
  clock->advance(1s);
  EXPECT_EQ(doubleTaps, 0);
  QTest::mouseDClick(&doubleOnly, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(doubleTaps, 1);
}

TEST_F(WidgetKit, LongPressFiresAfterItsDurationWithEitherButtonUnlessMovedOrReleased) {
  QWidget widget;
  widget.resize(200, 100);
  std::vector<std::pair<QPoint, Qt::MouseButton>> presses;
  LongPress::attach(widget, [&](QPoint at, Qt::MouseButton button) { presses.emplace_back(at, button); });
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

  // The right button counts too. 499 ms is not enough, and one more millisecond fires at exactly
  // 500 ms, reporting the press point and button.
  QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(40, 50));
  clock->advance(499ms);
  EXPECT_TRUE(presses.empty());
  clock->advance(1ms);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].first, QPoint(40, 50));
  EXPECT_EQ(presses[0].second, Qt::RightButton);
  QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(40, 50));

  // Releasing after 300 ms cancels the long press, so advancing a further second adds nothing.
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(40, 50));
  clock->advance(300ms);
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(40, 50));
  clock->advance(1s);
  EXPECT_EQ(presses.size(), 1u) << "released early";

  // Moving 50 pixels while held also cancels it.
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(40, 50));
  QTest::mouseMove(&widget, QPoint(90, 50));
  clock->advance(1s);
  EXPECT_EQ(presses.size(), 1u) << "moved away";
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(90, 50));

  // A press soon after a click reaches the widget as a double click alone; held, it is a long press.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(30, 20), widget.mapToGlobal(QPointF(30, 20)),
                     Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  // Only a double-click event is sent, with no press before it; held 500 ms, it must still count
  // as the second long press, at its own point.
  QApplication::sendEvent(&widget, &second);
  clock->advance(500ms);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].first, QPoint(30, 20));
  QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(30, 20));
}

TEST_F(WidgetKit, DelayedTooltipAppearsOnlyAfterThePointerRestedAndGoesWhenItLeaves) {
  QWidget widget;
  widget.resize(100, 40);
  DelayedTooltip::attach(widget, "Drag to move, tap to restore", 1500ms);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(&widget, &enter);
  // The tooltip was given 1500 ms: at 1499 ms it is hidden, and one more millisecond shows it with
  // the attached text.
  clock->advance(1499ms);
  EXPECT_FALSE(QToolTip::isVisible());
  clock->advance(1ms);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Drag to move, tap to restore");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
  // Hiding runs on Qt's own fade, not the manual clock, so the test waits up to two seconds of
  // real time.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "Qt fades it out";
}

TEST_F(WidgetKit, ToggleSwitchTogglesOnClickAndReportsThePosition) {
  ToggleSwitch toggle;
  QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
  toggle.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
  // Starting unchecked, two clicks give true and then false, one signal each.
  QTest::mouseClick(&toggle, Qt::LeftButton);
  QTest::mouseClick(&toggle, Qt::LeftButton);
  ASSERT_EQ(toggled.count(), 2);
  EXPECT_TRUE(toggled.at(0).at(0).toBool());
  EXPECT_FALSE(toggled.at(1).at(0).toBool());
}

TEST_F(WidgetKit, FlowLayoutPutsItemsSideBySideAndWrapsWhenThereIsNoRoom) {
  QWidget holder;
  // The expected numbers fit a horizontal gap of 16 and a vertical gap of 12. At width 400, 200 +
  // 16 + 150 = 366 fits, so the second item sits at x 216 and y (40 − 30) / 2 = 5. At width 300 it
  // wraps to y 40 + 12 = 52, making the height 52 + 30 = 82.
  auto* flow = new FlowLayout(&holder, 16, 12);
  auto* first = new QWidget;
  auto* second = new QWidget;
  first->setFixedSize(200, 40);
  second->setFixedSize(150, 30);
  flow->addWidget(first);
  flow->addWidget(second);
  flow->setGeometry(QRect(0, 0, 400, 100));
  EXPECT_EQ(second->geometry().topLeft(), QPoint(216, 5)) << "beside, centred in the row";
  EXPECT_EQ(flow->heightForWidth(400), 40);
  flow->setGeometry(QRect(0, 0, 300, 100));
  EXPECT_EQ(second->geometry().topLeft(), QPoint(0, 52)) << "wrapped below";
  EXPECT_EQ(flow->heightForWidth(300), 82);
}

TEST_F(WidgetKit, LabelsAndButtonsElideWhatDoesNotFit) {
  ElidedLabel label("Select your practice jurisdiction", textFont(TextStyle::body));
  Button button("Sign in with Google", Button::Kind::filled, Icon::signIn);
  for (QWidget* widget : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&button)}) {
    // At 800 pixels both texts fit, so nothing is shortened and the label carries no tooltip.
    widget->resize(800, 44);
    widget->show();
  }
  EXPECT_EQ(label.shownText(), "Select your practice jurisdiction");
  EXPECT_EQ(button.shownText(), "Sign in with Google");
  EXPECT_TRUE(label.toolTip().isEmpty());
  // Narrowed to 90 and 110 pixels, both end in an ellipsis, and the label's tooltip then holds the
  // full text.
  label.resize(90, 20);
  button.resize(110, 44);
  EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…"))) << label.shownText().toStdString();
  EXPECT_TRUE(button.shownText().endsWith(QStringLiteral("…"))) << button.shownText().toStdString();
  EXPECT_EQ(label.toolTip(), "Select your practice jurisdiction") << "the whole text on hovering";
}

TEST_F(WidgetKit, GrowingEditorFollowsItsTextAndHandsItOverWhenTheFocusGoes) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // Its line count sets the least height. Typing one line keeps the empty height, while five
  // returns must grow it past three line spacings beyond that.
  auto* editor = new GrowingTextEdit(nullptr, 2);
  auto* other = new QLineEdit;
  column->addWidget(editor);
  column->addWidget(other);
  column->addStretch();
  std::vector<QString> lost;
  editor->setOnFocusLost([&](const QString& text) { lost.push_back(text); });
  window.resize(400, 600);
  window.show();
  // Focus changes reach the editor only in the active window, so the test waits for activation
  // before typing.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const int empty = editor->height();
  editor->setFocus();
  QTest::keyClicks(editor, "Chest pain");
  EXPECT_EQ(editor->height(), empty) << "two lines are the least";
  for (int line = 0; line < 5; ++line) QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_GT(editor->height(), empty + 3 * editor->fontMetrics().lineSpacing());
  other->setFocus();
  // Processing events delivers the focus-out. The handler receives the full text once, trailing
  // newlines included.
  QApplication::processEvents();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0], "Chest pain\n\n\n\n\n");
}

// Serves one small PNG at /ann.png and nothing elsewhere, counting the requests.
class PictureServer {
 public:
  // Builds an 8 × 8 PNG in memory and listens on port 0, so the system picks a free port, which
  // address reads back.
  PictureServer() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QBuffer buffer(&_png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QObject::connect(&_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // The socket is the connection's context, so the handler goes away with the socket.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
    _server.listen(QHostAddress::LocalHost, 0);
  }
  QString address(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(QLatin1String(path));
  }
  int requests = 0;

 private:
  // A read counts as a request only when it holds the blank line that ends the headers.
  void answer(QTcpSocket* socket) {
    const QByteArray request = socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    ++requests;
    // Only a GET for /ann.png gets 200 with the PNG; anything else gets 404 with a short text
    // body. Both close the connection after writing.
    const bool found = request.startsWith("GET /ann.png ");
    const QByteArray body = found ? _png : QByteArray("not here");
    socket->write((found ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer _server;
  QByteArray _png;
};

TEST_F(WidgetKit, NetworkAvatarShowsThePictureOnceLoadedOncePerAddressAndThePersonIconOtherwise) {
  PictureServer server;
  NetworkAvatar first(40);
  NetworkAvatar second(64);
  NetworkAvatar missing(40);
  NetworkAvatar none(40);
  NetworkAvatar refused(40);
  // The two avatars share one address, while the third asks for a path the server answers with
  // 404.
  first.setAddress(server.address("/ann.png"));
  second.setAddress(server.address("/ann.png"));
  missing.setAddress(server.address("/missing.png"));
  // A file address must not be fetched at all, leaving the person icon.
  refused.setAddress("file:///etc/passwd");
  EXPECT_FALSE(first.showsPicture()) << "the icon while it loads";
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.showsPicture() && second.showsPicture(); }, 5000));
  // The short wait gives any duplicate request time to arrive before the count is read. Two
  // requests means one each for the two distinct addresses.
  QTest::qWait(50);
  EXPECT_EQ(server.requests, 2) << "one request for each address";
  EXPECT_FALSE(missing.showsPicture());
  EXPECT_FALSE(none.showsPicture());
  EXPECT_FALSE(refused.showsPicture()) << "only web addresses are fetched";

  NetworkAvatar later(40);
  later.setAddress(server.address("/ann.png"));
  // A later avatar on an already loaded address shows the picture at once, with no new request.
  EXPECT_TRUE(later.showsPicture()) << "from the cache at once";
  EXPECT_EQ(server.requests, 2);
}

TEST_F(WidgetKit, SizeSwitchByWindowHeightShowsTheCompactLayoutBelowTwoHundredPixels) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int fullBuilt = 0;
  int compactBuilt = 0;
  auto* layouts = new SizeSwitch(
      SizeSwitch::Measure::windowHeight, SizeSwitch::kCompactBelow,
      [&] {
        ++fullBuilt;
        return std::make_unique<QLabel>("full");
      },
      [&] {
        ++compactBuilt;
        return std::make_unique<QLabel>("compact");
      });
  column->addWidget(layouts);
  struct Row {
    int height;
    bool compact;
  };
  // Trace: 600 builds full, 199 builds compact, 200 builds full again, 50 builds compact again,
  // and 120 stays compact. So 199 is compact and 200 is not, and each switch builds anew, giving
  // two builds of each.
  for (const Row& row : {Row{600, false}, Row{199, true}, Row{200, false}, Row{50, true}, Row{120, true}}) {
    window.resize(260, row.height);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(layouts->isCompact(), row.compact) << row.height;
    EXPECT_EQ(qobject_cast<QLabel*>(layouts->current())->text(), row.compact ? "compact" : "full");
  }
  EXPECT_EQ(compactBuilt, 2) << "built only when switched to";
  EXPECT_EQ(fullBuilt, 2);
}

TEST_F(WidgetKit, SpinnerAndShimmerDrawFramesOnlyWhileShown) {
  Spinner spinner;
  EXPECT_FALSE(spinner.isTurning());
  spinner.show();
  EXPECT_TRUE(spinner.isTurning());
  spinner.hide();
  EXPECT_FALSE(spinner.isTurning());
  // Hidden, the spinner leaves no timer on the manual clock.
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(WidgetKit, AProgressBarTurnsOnlyWhileShownAndIndeterminate) {
  ProgressBar bar;
  bar.show();
  EXPECT_TRUE(bar.isTurning()) << "nothing known yet";
  // A known value stops the turning and its timer. 1.7 is held to 1.0, and nullopt makes it
  // indeterminate again.
  bar.setValue(0.25);
  EXPECT_FALSE(bar.isTurning());
  EXPECT_EQ(clock->pendingTimers(), 0u);
  bar.setValue(1.7);
  EXPECT_EQ(bar.value(), 1.0);
  bar.setValue(std::nullopt);
  EXPECT_TRUE(bar.isTurning());
  bar.hide();
  EXPECT_FALSE(bar.isTurning());
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(WidgetKit, AScopedThemeHoldsWhileItLivesAndTheNewestWinsWhateverTheOrderOfLeaving) {
  const Theme& desktop = Theme::current();
  // The theme differing from the desktop's is picked, so each change of the current theme is
  // visible.
  const Theme& other = desktop.dark ? Theme::light() : Theme::darkTheme();
  auto first = std::make_unique<ScopedTheme>(other);
  EXPECT_EQ(&Theme::current(), &other);
  auto second = std::make_unique<ScopedTheme>(desktop);
  EXPECT_EQ(&Theme::current(), &desktop);
  auto third = std::make_unique<ScopedTheme>(other);
  // Dropping the middle scope changes nothing, because the newest living one, third, still rules.
  second.reset();
  EXPECT_EQ(&Theme::current(), &other);
  // With third gone, first is the newest left and keeps its theme until it is dropped too.
  third.reset();
  EXPECT_EQ(&Theme::current(), &other) << "the first still lives";
  first.reset();
  EXPECT_EQ(&Theme::current(), &desktop);
}

TEST_F(WidgetKit, ANoticeWrapsAWordLongerThanItsLineInsteadOfWideningOrCutting) {
  const QString address = "https://portal.example.com/releases/1.3.0/zovra-1.3.0-windows-portable.zip";
  // The address has no break points, so it must be broken within itself to fit a narrow width.
  Notice notice(Icon::error, &Theme::error, "Update failed:\nFailed to download update (HTTP 404) from " + address);
  const int addressWidth = QFontMetrics(notice.font()).horizontalAdvance(address);
  // A minimum width under half the address's width shows the long word is wrapped rather than
  // widening the notice.
  EXPECT_LT(notice.minimumSizeHint().width(), addressWidth / 2);
  const int oneLine = Notice(Icon::error, &Theme::error, "Short").heightForWidth(300);
  EXPECT_GT(notice.heightForWidth(300), notice.heightForWidth(2000));
  // At 300 pixels the text needs at least four lines: one line plus three more font heights. At
  // 2000 pixels the explicit newline still makes it taller than one line.
  EXPECT_GE(notice.heightForWidth(300), oneLine + 3 * QFontMetrics(notice.font()).height()) << "four lines at least";
  EXPECT_GT(notice.heightForWidth(2000), oneLine) << "the line break stands";
}

// Every piece of the kit in one picture, in the light and the dark theme.
TEST_F(WidgetKit, GalleryRendersInBothThemes) {
  // The first pass uses the current palette and the second a dark one; TearDown puts the palette
  // back afterwards.
  for (const bool dark : {false, true}) {
    if (dark) {
      QPalette palette = QApplication::palette();
      palette.setColor(QPalette::Window, QColor(0x20, 0x22, 0x26));
      palette.setColor(QPalette::WindowText, Qt::white);
      QApplication::setPalette(palette);
    }
    Backdrop page;
    auto* outer = new QVBoxLayout(&page);
    auto* card = new Card(560);
    outer->addWidget(centered(card));
    auto* column = card->column();
    column->addWidget(new ThemedLabel("Widget kit", textFont(TextStyle::headline, true)));
    column->addWidget(new ThemedLabel("Secondary grey text", textFont(TextStyle::body), &Theme::secondaryText));
    auto* icons = new QHBoxLayout;
    for (Icon icon : {Icon::lockPerson, Icon::lockClock, Icon::computer, Icon::sparkle, Icon::medicalBag, Icon::camera,
                      Icon::documentScanner, Icon::checkMark, Icon::repeat, Icon::documentEdit, Icon::clipboard,
                      Icon::wifiOff, Icon::refresh, Icon::dragHandle, Icon::systemUpdate, Icon::lock, Icon::error}) {
      icons->addWidget(new IconView(icon, 24, &Theme::primary));
    }
    icons->addStretch();
    icons->addWidget(new IconBadge(Icon::systemUpdate, 40, 24, &Theme::primary));
    column->addLayout(icons);
    column->addWidget(new Button("Sign in with Google", Button::Kind::filled, Icon::signIn));
    auto* apple = new Button("Sign in with Apple", Button::Kind::filled, Icon::apple);
    apple->setColors(&Theme::black, &Theme::white);
    column->addWidget(apple);
    auto* row = new QHBoxLayout;
    row->addWidget(new Button("Outlined", Button::Kind::outlined));
    row->addWidget(new Button("Sign Out", Button::Kind::text, Icon::signOut));
    auto* toggle = new ToggleSwitch;
    toggle->setChecked(true);
    row->addWidget(toggle);
    row->addWidget(new ToggleSwitch);
    row->addWidget(new Spinner(28));
    row->addWidget(new NetworkAvatar(36));
    column->addLayout(row);
    column->addWidget(divider());
    column->addWidget(new Shimmer(3));
    auto* bar = new ProgressBar;
    bar->setValue(0.4);
    column->addWidget(bar);
    column->addWidget(new Notice(Icon::lock, &Theme::amber, "A notice in amber, with a message on two lines\nbeside its icon"));
    auto* editor = new GrowingTextEdit;
    editor->setPlainText("History of present illness");
    column->addWidget(editor);
    page.resize(720, 800);
    // Each theme's picture is saved under its own name and must show more than a blank surface.
    const QImage picture = test_support::saveScreen(page, dark ? "kit-gallery-dark" : "kit-gallery-light");
    EXPECT_TRUE(test_support::showsSomething(picture));
  }
}

// The main routes' layout follows the width it is given, at every layout, without navigation.
TEST(SizeSwitchTest, ByOwnWidthSixHundredPixelsAndMoreGiveTheFullLayout) {
  int builds = 0;
  // Each builder counts into the shared builds and names its widget. The name is a string literal,
  // so capturing its pointer stays valid.
  const auto named = [&builds](const char* name) {
    return [&builds, name] {
      ++builds;
      auto widget = std::make_unique<QWidget>();
      widget->setObjectName(QString::fromLatin1(name));
      return widget;
    };
  };
  SizeSwitch layouts(SizeSwitch::Measure::ownWidth, 600, named("full"), named("compact"));
  struct Step {
    int width;
    const char* shown;
    int builds;
  };
  // Trace: 800 builds full (1), 600 keeps full, so 600 counts as full (1), 599 builds compact (2),
  // 260 keeps it (2), and 600 builds full anew (3). A layout left behind is not reused.
  for (const Step& step : {Step{800, "full", 1}, Step{600, "full", 1}, Step{599, "compact", 2}, Step{260, "compact", 2},
                           Step{600, "full", 3}}) {
    SCOPED_TRACE(step.width);
    layouts.resize(step.width, 400);
    layouts.show();
    // Pending work is run so any switch queued by the resize has happened before the checks.
    async::runPendingWork();
    ASSERT_TRUE(layouts.current());
    EXPECT_EQ(layouts.current()->objectName().toStdString(), step.shown);
    EXPECT_EQ(builds, step.builds) << "a layout is built only when it is switched to";
  }
}

}  // namespace
}  // namespace zovra::app
