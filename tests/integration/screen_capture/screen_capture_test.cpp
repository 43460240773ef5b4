/*
 * Checks that the Linux Qt screen capture returns the primary screen as JPEG bytes whose pixels
 * match what is on screen. Two frameless coloured windows are shown and exposed first. The capture
 * is then awaited synchronously, decoded, and sampled inside each window and on an empty spot that
 * is expected to be black.
 */
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "plugins/screen_capture/linux/qt_screen_capture.h"

namespace zovra::plugins {
namespace {

// A plain coloured window without frame, so that what is on screen at its place is known.
std::unique_ptr<QWidget> showPatch(QColor colour, QRect where) {
  // Without a frame, no title bar or border covers the rectangle, so every pixel inside `where` is
  // the colour. Autofill makes the palette's Window colour paint the whole background.
  auto patch = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
  patch->setAutoFillBackground(true);
  QPalette palette = patch->palette();
  palette.setColor(QPalette::Window, colour);
  patch->setPalette(palette);
  patch->setGeometry(where);
  patch->show();
  return patch;
}

bool near(QColor seen, QColor expected) {
  // JPEG is lossy, so each channel may drift. Allowing 24 steps per channel on the 0–255 scale
  // lets red seen as (240, 10, 12) still pass for (255, 0, 0).
  constexpr int kJpegTolerance = 24;
  return std::abs(seen.red() - expected.red()) <= kJpegTolerance &&
         std::abs(seen.green() - expected.green()) <= kJpegTolerance &&
         std::abs(seen.blue() - expected.blue()) <= kJpegTolerance;
}

TEST(ScreenCapture, GivesTheWholeScreenAsAJpegShowingWhatIsOnIt) {
  auto red = showPatch(Qt::red, QRect(100, 100, 200, 150));
  auto blue = showPatch(Qt::blue, QRect(900, 700, 120, 120));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(red.get()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(blue.get()));
  // Exposure alone may come before the patches are painted, so the test waits a little longer
  // before capturing.
  QTest::qWait(200);

  QtScreenCapture capture;
  const std::optional<QByteArray> bytes = async::blockingWait(capture.captureScreen());
  ASSERT_TRUE(bytes.has_value());
  ASSERT_TRUE(bytes->startsWith("\xFF\xD8\xFF")) << "not a JPEG";
  const QImage picture = QImage::fromData(*bytes, "JPG");
  ASSERT_FALSE(picture.isNull());
  // The picture must match the primary screen's size, and also the fixed 1280 x 1024 of the test
  // display.
  EXPECT_EQ(picture.size(), QGuiApplication::primaryScreen()->geometry().size());
  EXPECT_EQ(picture.size(), QSize(1280, 1024));

  struct Spot {
    QPoint at;
    QColor colour;
  };
  // Each spot is the centre of its patch: (100 + 200/2, 100 + 150/2) = (200, 175) and (900 +
  // 120/2, 700 + 120/2) = (960, 760). (600, 500) lies outside both patches, where the bare
  // background is expected to be black.
  for (const Spot& spot : {Spot{{200, 175}, Qt::red}, Spot{{960, 760}, Qt::blue}, Spot{{600, 500}, Qt::black}}) {
    EXPECT_TRUE(near(picture.pixelColor(spot.at), spot.colour))
        << "at " << spot.at.x() << "," << spot.at.y() << " saw " << picture.pixelColor(spot.at).name().toStdString()
        << ", expected " << spot.colour.name().toStdString();
  }
}

}  // namespace
}  // namespace zovra::plugins
