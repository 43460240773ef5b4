/*
 * Integration tests for the AI session controls, built on the MainFrameTest fixture. The controls
 * are the begin button in its long and short forms, the camera button and the two recording
 * avatars. Some tests set the pending and recording providers directly and compare each widget's
 * state with a stored picture of the row. Others run a real session on an added patient and feed
 * it microphone levels, click the camera to reach the start screen, or size the app on either side
 * of the 550-pixel height at which the rail's header changes form. The root container, clock,
 * microphone, router, repo and app window all come from MainFrameTest.
 */
#include <memory>
#include <string>

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/main_frame/nav_rail.h"
#include "app/features/main_frame/user_tile.h"
#include "app/features/session/recording_avatar.h"
#include "app/features/session/recording_visualizer.h"
#include "app/features/session/session_buttons.h"
#include "app/providers/ai_session_flags.h"
#include "app/services/recorder_detecting.h"
#include "app/widgets/button.h"
#include "integration/main_frame/main_frame_fixture.h"
#include "support/layout_checks.h"

// The session's buttons and indicators over the real AI session, the start-AI screen, the
// select-a-patient pane and the rail's two header forms.
namespace zovra::app {
namespace {

// Adds a separate window that shows the five session controls in a row, and a helper that sets
// both session flags at once.
class SessionControlsTest : public MainFrameTest {
 protected:
  // The five elements side by side, as one window.
  void showControls() {
    auto row = std::make_unique<QWidget>();
    // Each widget added to this layout is reparented to row. The raw pointers below therefore stay
    // valid only as long as controls owns that row.
    auto* line = new QHBoxLayout(row.get());
    begin = new BeginActionButton(root, false);
    // The second argument picks the short form, whose label is "Start" instead of "Start AI
    // Session".
    shortBegin = new BeginActionButton(root, true);
    camera = new CameraButton(root);
    avatar = new RecordingAvatar(root);
    large = new LargeRecordingAvatar(root);
    large->setFixedSize(50, 50);
    for (QWidget* element : std::initializer_list<QWidget*>{begin, shortBegin, camera, avatar, large}) line->addWidget(element);
    // The window takes ownership of the row and is shown at 520 by 80.
    controls = std::make_unique<ScreenWindow>(std::move(row), QSize(520, 80));
  }

  void setFlags(bool pending, bool recording) {
    root->notifier(aiIsPendingProvider)->set(pending);
    root->notifier(aiIsRecordingProvider)->set(recording);
    // Processes events so the widgets have reacted to both provider changes before the caller
    // inspects them.
    QApplication::processEvents();
  }

  void TearDown() override {
    // Destroys the controls first, while the fixture state they were built with still exists.
    controls.reset();
    MainFrameTest::TearDown();
  }

  std::unique_ptr<ScreenWindow> controls;
  BeginActionButton* begin = nullptr;
  BeginActionButton* shortBegin = nullptr;
  CameraButton* camera = nullptr;
  RecordingAvatar* avatar = nullptr;
  LargeRecordingAvatar* large = nullptr;
};

TEST_F(SessionControlsTest, TheIndicatorsFollowThePendingAndRecordingFlags) {
  showControls();
  EXPECT_EQ(begin->button()->text(), "Start AI Session");
  EXPECT_EQ(shortBegin->button()->text(), "Start");
  struct Case {
    bool pending, recording;
    const char* picture;
  };
  // Covers all four combinations of the two flags: pending alone drives the camera spinner, and
  // recording alone creates the visualizers.
  for (const Case& state : {Case{false, false, "session-controls-idle"}, Case{true, false, "session-controls-pending"},
                            Case{false, true, "session-controls-recording"}, Case{true, true, "session-controls-picture"}}) {
    SCOPED_TRACE(state.picture);
    setFlags(state.pending, state.recording);
    EXPECT_EQ(camera->showsSpinner(), state.pending);
    EXPECT_TRUE(camera->isEnabled()) << "it can be pressed in every state";
    EXPECT_EQ(avatar->visualizer() != nullptr, state.recording);
    EXPECT_EQ(large->visualizer() != nullptr, state.recording);
    EXPECT_TRUE(begin->button()->isEnabled());
    EXPECT_TRUE(controls->picture(state.picture));
  }
  // Leaves both flags cleared, so teardown starts from the idle state.
  setFlags(false, false);
}

TEST_F(SessionControlsTest, TheVisualizerShowsTheRecordingsLevelOnGreenWhileSoundIsKeptAndGreyWhileSilenceIsDropped) {
  const std::string patient = addPatient({{"lastName", "Doe"}, {"firstName", "John"}});
  showControls();
  // Starts a real session on the new patient, so the avatar's visualizer appears only once
  // recording has begun.
  startOn(patient);
  ASSERT_TRUE(waitFor([&] { return avatar->visualizer() != nullptr; }));
  RecordingVisualizer* visualizer = avatar->visualizer();
  // A level of -6.0 has to lift the bar above 0.5; that reading is then kept as the loud
  // reference.
  microphone->levels.add(-6.0);
  ASSERT_TRUE(waitFor([&] { return visualizer->barLevel() > 0.5; })) << visualizer->barLevel();
  const double loud = visualizer->barLevel();
  // A loud voice, kept: the bars risen on green.
  root->notifier(recorderDetectingProvider)->set(true);
  clock->advance(std::chrono::milliseconds(300));
  QApplication::processEvents();
  EXPECT_TRUE(controls->picture("session-visualizer-loud"));
  root->notifier(recorderDetectingProvider)->set(false);
  // A level of -60.0 must bring the bar below the loud reading, proving the bar follows the level
  // down as well as up.
  microphone->levels.add(-60.0);
  ASSERT_TRUE(waitFor([&] { return visualizer->barLevel() < loud; }));

  // Detecting true is the kept-sound state drawn on green; setting it false afterwards gives the
  // dropped-silence state drawn on grey.
  root->notifier(recorderDetectingProvider)->set(true);
  QApplication::processEvents();
  EXPECT_TRUE(visualizer->showsDetecting());
  EXPECT_TRUE(controls->picture("session-visualizer-detecting"));
  root->notifier(recorderDetectingProvider)->set(false);
  QApplication::processEvents();
  EXPECT_FALSE(visualizer->showsDetecting());
  EXPECT_TRUE(controls->picture("session-visualizer-silence"));
}

TEST_F(SessionControlsTest, TheCameraStartsASessionWhenNothingRecordsAndTheStartScreenShowsItsSearch) {
  showApp();
  EXPECT_TRUE(app->picture("main-frame-select-a-patient"));
  EXPECT_EQ(find<QWidget>("SelectAPatientView") != nullptr, true);
  showControls();
  // With both flags cleared, pressing the camera starts a session and routes to /startAi.
  QTest::mouseClick(camera, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return router->location() == "/startAi"; }));
  ASSERT_TRUE(waitFor([&] { return find<StartAIScreen>() != nullptr; }));
  EXPECT_TRUE(app->picture("start-ai-screen"));
  for (const QSize size : {QSize(800, 600), QSize(700, 500)}) {
    app->resize(size);
    // clippedWidgets lists the names of widgets cut off by the window, so an empty list means
    // everything fits at that size.
    EXPECT_EQ(clippedWidgets(*find<StartAIScreen>()), std::vector<std::string>{});
    EXPECT_TRUE(app->picture("start-ai-screen-" + std::to_string(size.width()) + "x" + std::to_string(size.height())));
  }

  // Ending processing on the repo must route back to /0 and bring back the select-a-patient pane.
  async::blockingWait(repo->stopProcessing());
  ASSERT_TRUE(waitFor([&] { return router->location() == "/0" && find<QWidget>("SelectAPatientView") != nullptr; }));
}

TEST_F(SessionControlsTest, TheRailsHeaderTakesItsShortFormBelow550PixelsOfHeight) {
  struct Case {
    int height;
    bool compact;
  };
  // 549 and 550 sit on either side of the threshold: the header is compact below 550 and full at
  // 550.
  for (const Case& size : {Case{549, true}, Case{550, false}}) {
    SCOPED_TRACE(size.height);
    showApp({1000, size.height});
    ASSERT_TRUE(waitFor([&] {
      // The rail header and the user tile must both reach the expected form before the begin
      // button's label is checked.
      return find<NavRail>() && find<NavRail>()->isHeaderCompact() == size.compact && find<UserTile>() &&
             find<UserTile>()->isCompact() == size.compact;
    }));
    EXPECT_EQ(find<BeginActionButton>()->button()->text(), size.compact ? "Start" : "Start AI Session");
    EXPECT_TRUE(app->picture("main-frame-rail-" + std::to_string(size.height)));
    // Drops the window so the next case's showApp builds a new one at the new height.
    app.reset();
  }
}

}  // namespace
}  // namespace zovra::app
