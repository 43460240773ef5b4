#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/features/mini_app/mini_app.h"
#include "app/features/mini_app/mini_patient_list.h"
#include "app/features/mini_app/strip_session_button.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/fb_patient_list.h"
#include "app/providers/selected_patient.h"
#include "app/widgets/spinner.h"
#include "app/window/window_geometry_queue.h"
#include "app/window/window_positions.h"
#include "async/stream.h"
#include "integration/ai_tasks/task_screens_fixture.h"
#include "support/layout_checks.h"

// The strip in the host's real window on an X server with openbox: its height follows its tasks
// with the bottom edge kept, the picker, the session button, the restore, its corners and its
// failures.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

class MiniAppTest : public TaskScreensTest {
 protected:
  void SetUp() override {
    TaskScreensTest::SetUp();
    if (HasFatalFailure()) return;
    await(control->setAsFrameless());
    await(control->setMinimumSize(QSizeF(260, 50)));
    await(control->setBounds(QRectF(kStripPlace)));
  }
  void TearDown() override {
    page.reset();
    TaskScreensTest::TearDown();
  }

  // MiniApp on the page of `patientId` ("0": no patient), as the router builds it.
  MiniApp* showStrip(const std::string& patientId, bool settled = true, std::vector<state::Override> more = {}) {
    more.push_back(selectedPatientIdProvider.overrideWithValue(patientId));
    page = state::Container::create(root, std::move(more));
    auto strip = std::make_unique<MiniApp>(page);
    MiniApp* shown = strip.get();
    hostEngine->setRootView(std::move(strip));
    if (settled) QTest::qWait(50);
    return shown;
  }
  QWidget* find(const char* name) const { return host->topLevel()->findChild<QWidget*>(QString::fromLatin1(name)); }
  template <typename T>
  T* find(const char* name) const {
    return host->topLevel()->findChild<T*>(QString::fromLatin1(name));
  }
  bool picture(const std::string& name) {
    return test_support::showsSomething(test_support::saveScreen(*host->topLevel(), name));
  }
  // Waits until the window has settled at `expected`.
  bool settlesAt(const QRect& expected) {
    const bool settled = QTest::qWaitFor(
        [&] { return geometry() == expected && root->read(windowGeometryQueueProvider)->idle(); }, 8000);
    if (!settled) ADD_FAILURE() << "the window is at " << geometry().x() << "," << geometry().y() << " "
                                << geometry().width() << "x" << geometry().height();
    return settled;
  }
  // A click of the real pointer at `point` of `widget`.
  void click(QWidget* widget, QPoint point, bool right = false) {
    x.movePointer(widget->mapToGlobal(point));
    QTest::qWait(30);
    x.pressButton(right ? 3 : 1);
    QTest::qWait(30);
    x.releaseButton(right ? 3 : 1);
    QTest::qWait(60);
  }
  // A double click of the real pointer where the strip has no control: below the drag handle
  // of the bar, or amid a strip without one.
  void doubleClickBar() {
    QWidget* bar = find("StripBar");
    const QPoint at = bar ? bar->mapToGlobal(QPoint(bar->width() - 10, 42)) : host->topLevel()->mapToGlobal(QPoint(100, 25));
    x.movePointer(QPoint(5, 5));
    settle(100);
    x.movePointer(at);
    settle(100);
    for (int press = 0; press < 2; ++press) {
      x.pressButton(1);
      x.releaseButton(1);
      QTest::qWait(40);
    }
  }
  QString label() const {
    auto* button = find<QAbstractButton>("StripLabel");
    return button ? button->text() : QString();
  }

  std::shared_ptr<state::Container> page;
};

TEST_F(MiniAppTest, TheStripGrowsAndShrinksWithItsTasksKeepingItsBottomEdge) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  const std::string bob = addPatient({{"firstName", "BOB"}, {"lastName", "TWO"}});
  showStrip("0");
  EXPECT_EQ(label(), QStringLiteral("Start / Select Patient"));
  EXPECT_TRUE(printed("building miniapp with id 0"));
  settle(200);
  EXPECT_EQ(geometry(), kStripPlace) << "made with no task, the strip keeps its size";
  EXPECT_TRUE(picture("strip-start"));
  // While a session is being started, the session button turns.
  root->notifier(aiIsPendingProvider)->set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("SessionButton")->findChild<Spinner*>() != nullptr; }, 3000));
  EXPECT_TRUE(picture("strip-session-pending"));
  root->notifier(aiIsPendingProvider)->set(false);

  const int bottom = kStripPlace.y() + kStripPlace.height();
  fake.replyError(500, "INTERNAL", "The model fell over.");
  const std::string failed = recordTaskOf(ann);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 85, 260, 85)));
  ASSERT_TRUE(drive([&] { return statusOf(failed) == TaskStatus::error; }));
  fake.replyParts(Json::array({textPart(kTranscript)}));
  const std::string done = recordTaskOf(bob);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 120, 260, 120)));
  ASSERT_TRUE(drive([&] { return statusOf(done) == TaskStatus::completed; }));
  const std::string waiting = recordTaskOf(ann);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 155, 260, 155)));
  EXPECT_EQ(host->topLevel()->minimumSize(), QSize(260, 155));
  EXPECT_EQ(statusOf(waiting), TaskStatus::pending);
  EXPECT_TRUE(picture("strip-three-tasks"));
  EXPECT_EQ(clippedWidgets(*host->topLevel()), std::vector<std::string>{});
  EXPECT_EQ(elisionsWithoutTooltip(*host->topLevel()), std::vector<std::string>{});

  // The completed task leaves the strip a few seconds after it completed; a cancel at once.
  clock->advance(6s);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 120, 260, 120)));
  root->notifier(aiTasksProvider)->cancelTask(waiting, *repo);
  root->notifier(aiTasksProvider)->cancelTask(failed, *repo);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 50, 260, 50))) << "back to the bar alone";
  EXPECT_EQ(host->topLevel()->minimumSize(), QSize(260, 50));
}

TEST_F(MiniAppTest, AStripNearTheTopOfTheAvailableAreaGrowsDownward) {
  const auto panel = x.createTopPanel(60);
  ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::primaryScreen()->availableGeometry().top() == 60; }, 5000));
  await(control->setBounds(QRectF(900, 70, 260, 50)));
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  fake.replyError(500, "INTERNAL", "down");
  const std::string failed = recordTaskOf(ann);
  ASSERT_TRUE(drive([&] { return statusOf(failed) == TaskStatus::error; }));

  // Made with a task, the strip takes its height at once; its bottom edge would put its top
  // under the panel (35), so its top stays and it grows downward.
  showStrip(ann);
  ASSERT_TRUE(settlesAt(QRect(900, 70, 260, 85)));

  // Lower down there is room: the bottom edge stays.
  await(control->setBounds(QRectF(900, 500, 260, 85)));
  const std::string waiting = recordTaskOf(ann);
  ASSERT_TRUE(settlesAt(QRect(900, 465, 260, 120)));
  root->notifier(aiTasksProvider)->cancelTask(waiting, *repo);
  root->notifier(aiTasksProvider)->cancelTask(failed, *repo);
  ASSERT_TRUE(settlesAt(QRect(900, 535, 260, 50)));
  x.destroyWindow(panel);
}

TEST_F(MiniAppTest, TheLabelOpensThePickerAndPickingAPatientLeavesTheBarUnfocused) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  const std::string bob = addPatient({{"firstName", "BOB"}, {"lastName", "TWO"}});
  async::blockingWait(repository->completePatient(bob));
  // The picker's list is live while the strip is shown, as the router's page keeps it.
  const auto patients = root->listen(fbPatientListProvider, [](const auto&, const auto&) {});
  MiniApp* strip = showStrip("0");
  const int bottom = kStripPlace.y() + kStripPlace.height();

  QTest::mouseClick(find("StripLabel"), Qt::LeftButton);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 300, 260, 300)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->showsPicker(); }, 3000));
  auto* picker = find<MiniPatientList>("MiniPatientList");
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->rowNames() == std::vector<QString>{"ONE, ANN"}; }, 5000));
  EXPECT_TRUE(picture("strip-picker"));

  // The corner box opens under the pointer and switches the completed patients on.
  QWidget* filter = picker->completedFilter();
  const int closedWidth = filter->width();
  const int right = filter->geometry().right();
  x.movePointer(filter->mapToGlobal(QPoint(closedWidth / 2, filter->height() / 2)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return filter->underMouse(); }, 3000));
  clock->advance(100ms);
  QTest::qWait(50);
  EXPECT_GT(filter->width(), closedWidth);
  clock->advance(150ms);
  QTest::qWait(50);
  const int openWidth = filter->width();
  EXPECT_GT(openWidth, closedWidth + 60);
  EXPECT_EQ(filter->geometry().right(), right) << "it opens to the left";
  // Open, it covers no row's name.
  const QRect box(filter->mapTo(host->topLevel(), QPoint(0, 0)), filter->size());
  for (QWidget* row : host->topLevel()->findChildren<QWidget*>(QStringLiteral("PickerRow"))) {
    EXPECT_FALSE(box.intersects(QRect(row->mapTo(host->topLevel(), QPoint(0, 0)), row->size()))) << describe(*row);
  }
  EXPECT_TRUE(picture("strip-picker-filter"));
  click(filter, QPoint(filter->width() - 15, filter->height() / 2));
  EXPECT_TRUE(root->read(viewCompletedProvider));
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->rowNames().size() == 2; }, 5000));

  // Picking: the route goes to the patient, the window to the bar, the focus to the record
  // application beside it.
  const auto emr = x.createWindow(QRect(50, 50, 400, 300), Qt::blue);
  ASSERT_TRUE(QTest::qWaitFor([&] { return x.viewable(emr); }, 5000));
  await(control->focus());
  ASSERT_TRUE(x.hasFocus(xid()));
  const auto rows = host->topLevel()->findChildren<QWidget*>(QStringLiteral("PickerRow"));
  ASSERT_EQ(rows.size(), 2);
  int annRow = picker->rowNames()[0] == "ONE, ANN" ? 0 : 1;
  QTest::mouseClick(rows[annRow], Qt::LeftButton);
  EXPECT_EQ(router->location(), "/" + ann);
  ASSERT_TRUE(settlesAt(QRect(900, bottom - 300, 260, 50)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return x.hasFocus(emr); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !strip->showsPicker(); }, 3000));
  x.destroyWindow(emr);

  // A task that comes while the picker is open resizes the window to the strip's height, and
  // the strip takes the picker's place.
  const int barBottom = geometry().bottom() + 1;
  QTest::mouseClick(find("StripLabel"), Qt::LeftButton);
  ASSERT_TRUE(settlesAt(QRect(900, barBottom - 300, 260, 300)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->showsPicker(); }, 3000));
  fake.replyParts(Json::array({textPart(kTranscript)}));
  recordTaskOf(ann);
  ASSERT_TRUE(settlesAt(QRect(900, barBottom - 85, 260, 85)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !strip->showsPicker(); }, 3000));
}

TEST_F(MiniAppTest, ALongNameCutInTheBarShowsWholeInItsTooltip) {
  const std::string named = addPatient({{"firstName", "MAXIMILIANA JOSEPHINE"}, {"lastName", "VANDERBERG-CASTELLANOS"}});
  showStrip(named);
  const QString whole = QStringLiteral("VANDERBERG-CASTELLANOS, MAXIMILIANA JOSEPHINE");
  ASSERT_TRUE(QTest::qWaitFor([&] { return label() == whole; }, 5000));
  // Set once the bar has laid the label out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return find("StripLabel")->toolTip() == whole; }, 3000))
      << find("StripLabel")->toolTip().toStdString();
  EXPECT_TRUE(picture("strip-long-name"));
}

TEST_F(MiniAppTest, TheSessionButtonStartsStopsAndEndsSessions) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  showStrip(ann);
  ASSERT_TRUE(QTest::qWaitFor([&] { return label() == QStringLiteral("ONE, ANN"); }, 5000));
  auto* button = find<StripSessionButton>("SessionButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->look(), StripSessionButton::Look::start);
  EXPECT_TRUE(find("StripLabel")->isEnabled());
  EXPECT_TRUE(picture("strip-patient"));

  // Two seconds over it, the tooltip shows above it.
  x.movePointer(button->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->underMouse(); }, 3000));
  clock->advance(2100ms);
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("click to start new, right click to start this patient"));

  // A right click starts a session on the strip's patient; the label is then disabled.
  click(button, QPoint(20, 20), true);
  ASSERT_TRUE(drive([&] { return sessionPatient() == ann && !pending(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->look() == StripSessionButton::Look::recording; }, 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("StripLabel")->isEnabled(); }, 3000));
  EXPECT_TRUE(picture("strip-recording"));
  // ... and a second right click does nothing while a session holds a patient.
  click(button, QPoint(20, 20), true);
  settle(100);
  EXPECT_TRUE(recording());

  // A click while recording stops it into a task.
  fake.replyParts(Json::array({textPart(kTranscript)}));
  click(button, QPoint(20, 20));
  ASSERT_TRUE(drive([&] { return tasks().size() == 1 && !sessionPatient(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("StripLabel")->isEnabled(); }, 3000));
  ASSERT_TRUE(drive([&] { return statusOf(tasks().front().id()) == TaskStatus::completed; }));

  // Holding the right button ends a session without a task, and its release is no click.
  click(button, QPoint(20, 20), true);
  ASSERT_TRUE(drive([&] { return sessionPatient() == ann && !pending(); }));
  x.movePointer(button->mapToGlobal(QPoint(20, 20)));
  x.pressButton(3);
  QTest::qWait(50);
  clock->advance(600ms);
  ASSERT_TRUE(drive([&] { return !sessionPatient(); }));
  x.releaseButton(3);
  settle(200);
  EXPECT_FALSE(sessionPatient());
  EXPECT_FALSE(recording());
  EXPECT_EQ(tasks().size(), 1u);

  // A click with nothing recording starts a session from the screen.
  fake.replyParts(Json::array({callPart("unidentifiedPatient", Json::object())}));
  const auto requests = fake.requests().size();
  click(button, QPoint(20, 20));
  ASSERT_TRUE(drive([&] { return fake.requests().size() == requests + 1 && !pending(); }));
  EXPECT_EQ(fake.requests().back().body["toolConfig"]["functionCallingConfig"]["mode"], "ANY");
  EXPECT_FALSE(sessionPatient());
}

TEST_F(MiniAppTest, WithoutAPatientARightClickDoesNothing) {
  showStrip("0");
  auto* button = find<StripSessionButton>("SessionButton");
  ASSERT_NE(button, nullptr);
  click(button, QPoint(20, 20), true);
  settle(300);
  EXPECT_FALSE(sessionPatient());
  EXPECT_FALSE(pending());
  EXPECT_FALSE(recording());
}

TEST_F(MiniAppTest, ADoubleClickRestoresTheLargeWindowAtItsPlaceOrCentred) {
  showStrip("0");
  ASSERT_NE(find("StripBar"), nullptr);
  doubleClickBar();
  // The cursor is on the only display, whose visible area is all of its 1280 x 1024.
  ASSERT_TRUE(settlesAt(QRect(240, 212, 800, 600)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->topLevel()->minimumSize() == QSize(700, 500); }, 5000));
  EXPECT_FALSE(host->topLevel()->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the title bar is back";

  // Once the large window has been moved somewhere, it comes back there.
  await(control->setAsFrameless());
  await(control->setMinimumSize(QSizeF(260, 50)));
  await(control->setBounds(QRectF(kStripPlace)));
  root->notifier(largePositionProvider)->set(QPointF(50, 60));
  doubleClickBar();
  ASSERT_TRUE(settlesAt(QRect(50, 60, 800, 600)));
}

TEST_F(MiniAppTest, WithoutACompositorTheCornersAreCutFromTheWindow) {
  showStrip("0");
  QWidget* window = host->topLevel();
  ASSERT_FALSE(window->mask().isEmpty());
  EXPECT_FALSE(window->mask().contains(QPoint(1, 1)));
  EXPECT_FALSE(window->mask().contains(QPoint(258, 48)));
  EXPECT_TRUE(window->mask().contains(QPoint(130, 1)));
  EXPECT_TRUE(window->mask().contains(QPoint(12, 25)));
  // On the screen: the corner shows what lies below, the edge between the corners the strip.
  x.movePointer(QPoint(5, 5));
  settle(200);
  const QColor surface = Theme::current().surface;
  EXPECT_NE(x.pixel(geometry().topLeft() + QPoint(1, 1)), surface);
  EXPECT_EQ(x.pixel(geometry().topLeft() + QPoint(100, 3)), surface);

  // Another screen takes the window: whole again.
  hostEngine->setRootView(std::make_unique<QWidget>());
  QTest::qWait(50);
  EXPECT_TRUE(window->mask().isEmpty());
}

TEST_F(MiniAppTest, APatientThatCannotBeReadShowsItsErrorInWordsAndPrintsNoPatientData) {
  // A patient whose record has not come yet.
  const async::StreamController<Patient> held;
  showStrip("held", true, {patientProvider("held").overrideWith([held](state::Ref) { return held.stream(); })});
  EXPECT_NE(find("StripLoading"), nullptr);
  EXPECT_TRUE(picture("strip-loading"));

  const std::string zed = addPatient({{"firstName", "QUILL"}, {"lastName", "ZEBULON"}, {"mrn", "H7731"}});
  backend::ValueMap stored = read("patients/" + zed);
  stored["completed"] = backend::Value("not a flag");
  write("patients/" + zed, stored);
  showStrip(zed, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("StripError") != nullptr; }, 8000));
  auto* shown = find<QLabel>("StripError");
  EXPECT_EQ(shown->text().toStdString(), "Error: This record cannot be read. Contact support.");
  QTest::qWait(50);
  EXPECT_LE(shown->heightForWidth(shown->width()), shown->height());
  EXPECT_TRUE(host->topLevel()->rect().contains(QRect(shown->mapTo(host->topLevel(), QPoint(0, 0)), shown->size())))
      << "the whole text in the 50-pixel bar";
  EXPECT_EQ(clippedWidgets(*host->topLevel()), std::vector<std::string>{});
  EXPECT_TRUE(picture("strip-error"));
  ASSERT_TRUE(printed("\n\nerror in miniapp: The stored \"completed\" cannot be read"));
  // The error stands in the whole strip, which still brings the large window back.
  doubleClickBar();
  ASSERT_TRUE(settlesAt(QRect(240, 212, 800, 600)));
  for (const auto& line : console) {
    for (const char* value : {"QUILL", "ZEBULON", "H7731", "not a flag"}) {
      EXPECT_EQ(line.find(value), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace zovra::app
