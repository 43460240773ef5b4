/*
 * Tests overlays and window centring against a real router. Page builds a router whose only route
 * creates a button and a drop-down and records pointers to them, so tests can click them once the
 * view shows. Dialogs and popup menus are pushed as routes on the root navigator and counted
 * through its route list. The drop-down opens in the view's overlay layer, and a CoveringOverlay
 * stays over the page widget whatever the navigator does. Centring is checked as arithmetic
 * through centredPosition and end to end through centerWindow with a recording window control.
 */
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "app/window/window_centering.h"
#include "async/blocking_wait.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"
#include "routing/router.h"
#include "routing/router_view.h"
#include "support/recording_window_control.h"
#include "support/screen_pictures.h"

namespace zovra::app {
namespace {

using routing::Overlay;
using test_support::RecordingWindowControl;

// A router with one page holding a button and a drop-down, as the application's screens sit
// in the root router's view.
struct Page {
  // The builder captures this and fills button and dropDown only when the router runs it. Until
  // then both pointers stay null, so tests wait for the view to be exposed before using them.
  Page() {
    routing::RouterConfig config;
    config.initialLocation = "/0";
    config.routes = {routing::Route{"/0",
                                    [this](const std::shared_ptr<routing::Page>&) {
                                      auto page = std::make_unique<Backdrop>();
                                      // The layout and the widgets added to it are parented to the
                                      // page, which the builder returns as a unique_ptr.
                                      auto* column = new QVBoxLayout(page.get());
                                      button = new Button("Below");
                                      dropDown = new DropDown({"USA", "Canada", "Europe", "Other"}, "Choose");
                                      column->addWidget(button);
                                      column->addWidget(dropDown);
                                      column->addStretch();
                                      return page;
                                    },
                                    {}}};
    router = std::make_shared<routing::Router>(std::move(config));
    view = std::make_unique<routing::RouterView>(router);
    // A fixed size keeps the saved pictures and the click positions comparable between runs.
    view->resize(640, 420);
    view->show();
  }
  std::shared_ptr<routing::Router> router;
  std::unique_ptr<routing::RouterView> view;
  Button* button = nullptr;
  DropDown* dropDown = nullptr;
};

// The content has a 320-pixel minimum width, a title, a question in secondary text and a Close
// text button; the returned unique_ptr hands it to showDialog.
std::unique_ptr<QWidget> dialogContent(const QString& title) {
  auto content = std::make_unique<QWidget>();
  content->setMinimumWidth(320);
  auto* column = new QVBoxLayout(content.get());
  column->addWidget(new ThemedLabel(title, textFont(TextStyle::title, true)));
  column->addWidget(new ThemedLabel("Are you sure?", textFont(TextStyle::body), &Theme::secondaryText));
  column->addWidget(new Button("Close", Button::Kind::text));
  return content;
}

TEST(Overlays, DialogsAndMenusAreRoutesOfTheRootNavigatorThatPoppingClosesAll) {
  Page page;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.view.get()));
  // The dialog is opened from the button, which ties it to the router showing that button.
  Overlay* dialog = showDialog(*page.button, dialogContent("Settings"), "settings");
  const QImage withDialog = test_support::saveScreen(*page.view, "overlay-dialog");
  EXPECT_TRUE(test_support::showsSomething(withDialog));
  Overlay* menu = showPopupMenu(*page.button, page.button->mapToGlobal(QPoint(40, 20)),
                                {{"Complete", [] {}}, {"Delete", [] {}, Icon::close, false, true}}, "menu");
  // Three routes: the page, the dialog and the menu.
  EXPECT_EQ(page.router->navigator()->routes().size(), 3u);
  // Popping back to the first route must close both overlays, since they are routes too.
  page.router->navigator()->popUntilFirst();
  EXPECT_TRUE(dialog->isClosed());
  EXPECT_TRUE(menu->isClosed());
  EXPECT_EQ(page.router->navigator()->routes().size(), 1u);
}

TEST(Overlays, ChoosingAMenuEntryClosesTheMenuThenRunsItsAction) {
  Page page;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.view.get()));
  std::vector<std::string> done;
  Overlay* menu = showPopupMenu(*page.button, page.button->mapToGlobal(QPoint(10, 10)),
                                {{"Complete", [&] { done.push_back("complete"); }},
                                 {"Delete", [&] { done.push_back("delete"); }, Icon::close, false, true}},
                                "menu");
  test_support::saveScreen(*page.view, "overlay-menu");
  // The menu content must hold exactly two child widgets, one per entry in order, so rows[1] is
  // the second entry.
  auto rows = menu->content()->findChildren<QWidget*>();
  ASSERT_EQ(rows.size(), 2);
  QTest::mouseClick(rows[1], Qt::LeftButton);
  EXPECT_TRUE(menu->isClosed());
  // Only the clicked entry's action ran, and the menu's route is gone again, leaving the page
  // alone.
  EXPECT_EQ(done, std::vector<std::string>{"delete"});
  EXPECT_EQ(page.router->navigator()->routes().size(), 1u);
}

TEST(Overlays, DropDownShowsTheChosenEntryAndReportsAChoice) {
  Page page;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.view.get()));
  std::vector<int> chosen;
  page.dropDown->setOnChosen([&](int index) { chosen.push_back(index); });
  // -1 means nothing has been chosen yet.
  EXPECT_EQ(page.dropDown->currentIndex(), -1);
  QTest::mouseClick(page.dropDown, Qt::LeftButton);
  auto overlays = page.view->overlayLayer()->overlays();
  // The drop-down adds one overlay to the view's overlay layer instead of opening a separate
  // window.
  ASSERT_EQ(overlays.size(), 1u) << "opened in the window";
  test_support::saveScreen(*page.view, "overlay-drop-down");
  auto rows = overlays[0]->content()->findChildren<QWidget*>();
  ASSERT_EQ(rows.size(), 4);
  // rows[1] is the second entry of four, so the reported index is 1 and the shown text becomes
  // that entry.
  QTest::mouseClick(rows[1], Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(page.dropDown->currentText(), "Canada");
  EXPECT_TRUE(page.view->overlayLayer()->overlays().empty());
}

TEST(Overlays, CoveringOverlayBlocksTheScreenUntilRemovedWhateverTheNavigatorDoes) {
  Page page;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.view.get()));
  // The cover is parented over the page widget. It is held in a unique_ptr because destroying it
  // is the only way it is taken down.
  auto cover = std::make_unique<CoveringOverlay>(*page.view->pageWidget(), "Downloading the update…");
  test_support::saveScreen(*page.view, "overlay-covering");
  // A click lands on what is on top.
  EXPECT_EQ(QApplication::widgetAt(page.button->mapToGlobal(page.button->rect().center())), cover.get());
  // Navigation does not remove the cover; it is not one of the navigator's routes.
  page.router->navigator()->popUntilFirst();
  EXPECT_TRUE(cover->isVisible());
  // Destroying the cover uncovers the button, as the next check shows.
  cover.reset();
  EXPECT_EQ(QApplication::widgetAt(page.button->mapToGlobal(page.button->rect().center())), page.button);
}

TEST(WindowCentring, CentresInTheWorkAreaOfTheDisplayOrItsWholeSizeAtTheOrigin) {
  struct Row {
    const char* what;
    plugins::Display display;
    QSizeF window;
    QPointF expected;
  };
  // Worked rows: 0 + (1920 − 800) / 2 = 560 and 32 + (1048 − 600) / 2 = 256; 1920 + (1280 − 700) /
  // 2 = 2210 and (984 − 500) / 2 = 242. Without a work area, the whole 1280 × 1024 size is used
  // from 0, 0, giving 240 and 212. A window larger than the display is not clamped, giving −88 and
  // −66.
  const std::vector<Row> rows{
      {"work area below a top panel", {"a", QRectF(0, 0, 1920, 1080), QRectF(0, 32, 1920, 1048)}, {800, 600},
       {560, 256}},
      {"second display to the right", {"b", QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 984)}, {700, 500},
       {2210, 242}},
      {"no work area reported: whole size at 0, 0", {"c", QRectF(1920, 0, 1280, 1024), std::nullopt}, {800, 600},
       {240, 212}},
      {"window larger than the display", {"d", QRectF(0, 0, 1024, 768), QRectF(0, 0, 1024, 768)}, {1200, 900},
       {-88, -66}},
  };
  for (const Row& row : rows) EXPECT_EQ(centredPosition(row.display, row.window), row.expected) << row.what;
}

TEST(WindowCentring, MovesTheWindowToTheMiddleOfTheDisplayUnderTheCursor) {
  auto window = std::make_shared<RecordingWindowControl>();
  window->size = QSizeF(800, 600);
  QCursor::setPos(QPoint(100, 100));
  // The cursor is placed on the test display, which reports 1280 × 1024. The expected 240,212 thus
  // matches the row without a work area, and only one size read precedes the single move.
  async::blockingWait(centerWindow(window, std::make_shared<plugins::QtDisplayInfoPlugin>()));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"getSize", "setPosition 240,212"})) << "Xvfb's 1280 x 1024";
}

}  // namespace
}  // namespace zovra::app
