/*
 * Tests the display service against the fixture's single 1280 by 1024 screen: the primary
 * display's bounds and visible area, which points fall on it, and the cursor position after the
 * pointer is moved.
 */
#include <gmock/gmock.h>

#include "unit/window_control/window_fixture.h"

namespace {

using DisplayInfo = WindowFixture;

TEST_F(DisplayInfo, PrimaryDisplayIsTheWholeXScreen) {
  const auto primary = await(displays->primaryDisplay());
  EXPECT_EQ(primary.bounds, QRectF(x.rootGeometry()));
  EXPECT_EQ(primary.size(), QSizeF(1280, 1024));
  ASSERT_TRUE(primary.visibleArea.has_value());
  EXPECT_TRUE(primary.bounds.contains(*primary.visibleArea));
}

TEST_F(DisplayInfo, TheDisplayContainingAPointIsFoundOrNone) {
  const auto primary = await(displays->primaryDisplay());
  // Bounds are half-open: 1279.9 is on the display, but 1280 on either axis and any negative
  // coordinate are not.
  const struct {
    QPointF point;
    bool onDisplay;
  } cases[] = {
      {{0, 0}, true},        {{640.5, 512}, true},     {{1279.9, 1023.9}, true},
      {{1280, 10}, false},   {{10, 1024}, false},      {{-1, 10}, false},
      {{5000, 5000}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
    const auto found = await(displays->displayContaining(c.point));
    EXPECT_EQ(found.has_value(), c.onDisplay);
    if (found) {
      EXPECT_EQ(*found, primary);
    }
  }
}

TEST_F(DisplayInfo, CursorPositionIsWhereThePointerIsOnTheServer) {
  // Includes both corners of the screen.
  for (const QPoint at : {QPoint(321, 222), QPoint(0, 0), QPoint(1279, 1023)}) {
    x.movePointer(at);
    EXPECT_EQ(await(displays->cursorScreenPoint()), QPointF(at));
  }
}

}  // namespace
