#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/hot_keys/hot_key_observer.h"
#include "app/providers/user_info_provider.h"
#include "app/widgets/growing_text_edit.h"
#include "integration/main_frame/main_frame_fixture.h"
#include "keyboard_input/linux/xtest_keyboard_input.h"
#include "support/paste_target_process.h"
#include "support/peers/tcp_proxy.h"

// The note keys right after the physician edited the note by hand, when the edit is slow to
// save or cannot be saved: the patient's page and the hot keys as the application holds them, a
// proxy between the kit and the Firestore emulator that delays the database's answers, the
// emulator's rules refusing a patient's writes, and the record application in another process.
namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;
using keyboard_input::PhysicalKey;

constexpr const char* kStored = "Cough for two days.";
constexpr const char* kEdited = "Cough for two days. Worse at night.";

class NoteKeysNetworkTest : public MainFrameTest {
 protected:
  static void SetUpTestSuite() {
    startBackend([](const testing::FirestoreEmulator& emulator) {
      proxy = std::make_unique<testing::TcpProxy>(emulator.port());
      return proxy->host();
    });
  }
  static void TearDownTestSuite() {
    EmulatedBackendTest::TearDownTestSuite();
    proxy.reset();
  }

  void SetUp() override {
    MainFrameTest::SetUp();
    write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                           {"isApproved", true}, {"isDeveloper", false}, {"debugMode", false},
                           {"modelName", "gemini-test"},
                           {"noteInsertionOrder", ValueList{Value("history"), Value("tab"), Value("physicalExam")}}});
    root->invalidate(userInfoProvider);
    async::blockingWait(root->future(userInfoProvider));
    patient = addPatient({{"lastName", "Doe"}, {"firstName", "John"}, {"mrn", "M-1"}, {"history", kStored},
                          {"physicalExam", ValueList{"Lungs clear."}}});
    // The hand-edit notice the patient's chat is sent.
    fake.replyParts(Json::array({{{"text", "Noted."}}}));
  }

  void TearDown() override {
    proxy->delayReplies(0ms);
    hotKeys.reset();
    MainFrameTest::TearDown();
  }

  // The patient's page in an active window, its record shown.
  void openPatient() {
    if (!app) {
      showApp();
      app->window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window));
    }
    router->go("/" + patient);
    ASSERT_TRUE(waitFor([&] { return patientView() && patientView()->patientId() == patient && editor(0); }));
  }

  GrowingTextEdit* editor(std::size_t section) const { return patientView()->editor(section); }
  std::string text(std::size_t section) const { return editor(section)->toPlainText().toStdString(); }

  // Clicks at the end of the history and types `typed` there.
  void typeIntoHistory(const std::string& typed) {
    GrowingTextEdit* edit = editor(0);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QString::fromStdString(typed));
  }

  std::optional<Value> stored(const char* field) const {
    const auto fields = read("patients/" + patient);
    const auto found = fields.find(field);
    return found == fields.end() ? std::nullopt : std::optional(found->second);
  }

  // The hot keys as the root view holds them, taken once their 3 s have passed.
  void startHotKeys() {
    hotKeys = std::make_unique<HotKeyObserver>(root, std::make_unique<QWidget>(), [] { return true; });
    clock->advance(3s);
    ASSERT_TRUE(waitFor([&] {
      return std::count_if(console.begin(), console.end(), [](const std::string& line) {
               return line.starts_with("Hotkey registered successfully for ");
             }) == 6;
    }));
  }

  // Presses F10 once this application has seen the keyboard focus go to the record application.
  static void pressInsertNote() {
    ASSERT_TRUE(waitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
    static const auto keyboard = std::make_shared<keyboard_input::XTestKeyboardInput>();
    keyboard->sendKeyStroke(PhysicalKey::f10);
  }

  // Runs the loop with the clock keeping pace with real time, until `done` holds.
  bool keepPace(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
      if (QTest::qWaitFor(done, 20)) return true;
      clock->advance(20ms);
    }
    return done();
  }

  // Changes fields of the patient's document as the project's owner, past the rules.
  int ownerPatch(const QJsonObject& fields) const {
    QString url = QString::fromStdString("http://" + firestore->host()) +
                  "/v1/projects/demo-zovra/databases/(default)/documents/patients/" + QString::fromStdString(patient) + "?";
    for (const QString& name : fields.keys()) url += "updateMask.fieldPaths=" + name + "&";
    url.chop(1);
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer owner");
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(request, "PATCH", QJsonDocument(QJsonObject{{"fields", fields}}).toJson()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

  // The test rules refuse every write that leaves a patient with the MRN "refused".
  void refuseWrites(bool refused) const {
    ASSERT_EQ(ownerPatch({{"mrn", QJsonObject{{"stringValue", refused ? "refused" : "M-1"}}}}), 200);
  }

  std::string message() const { return messageArea.currentMessage().value_or(""); }
  bool leftForTheList() const { return router->location() == "/0"; }

  static inline std::unique_ptr<testing::TcpProxy> proxy;
  std::string patient;
  std::unique_ptr<HotKeyObserver> hotKeys;
};

TEST_F(NoteKeysNetworkTest, TheNoteKeyRightAfterAnEditInsertsTheEditedText) {
  openPatient();
  startHotKeys();
  typeIntoHistory(" Worse at night.");
  // A slow network: the save, its answer and the live record's echo all take a second.
  proxy->delayReplies(1000ms);
  // The physician turns to the record application; leaving zovra's window saves the edit.
  test_support::PasteTarget target(PASTE_TARGET);
  ASSERT_TRUE(waitFor([&] { return printed("Updating patient " + patient + " with data: {history, updated}"); }));
  pressInsertNote();
  ASSERT_TRUE(keepPace([&] { return leftForTheList(); }));
  const test_support::FieldReport fields = target.report();
  EXPECT_EQ(fields.first.toStdString(), kEdited);
  EXPECT_EQ(fields.second.toStdString(), "Lungs clear.");
  EXPECT_EQ(message(), "");
  proxy->delayReplies(0ms);
  EXPECT_EQ(stored("history"), Value(kEdited));
  EXPECT_TRUE(waitFor([&] { return stored("completed") == Value(true); }));
}

TEST_F(NoteKeysNetworkTest, AnEditThatCouldNotBeSavedStaysOnScreenUntilTheNoteKeySavesIt) {
  openPatient();
  startHotKeys();
  typeIntoHistory(" Worse at night.");
  // The database refuses the patient's writes when the physician leaves the section.
  refuseWrites(true);
  QTest::mouseClick(find<QWidget>("PatientName"), Qt::LeftButton, {}, QPoint(2, 2));
  const std::string notSaved = "Your change to History was not saved (";
  ASSERT_TRUE(keepPace([&] { return message().starts_with(notSaved); })) << message();
  EXPECT_TRUE(message().ends_with("). It stays on screen and is saved again before the note is inserted.")) << message();
  EXPECT_EQ(text(0), kEdited);

  // Another section changes elsewhere: the page refreshes, the edit stays.
  ASSERT_EQ(ownerPatch({{"physicalExam", QJsonObject{{"arrayValue", QJsonObject{{"values", QJsonArray{
                                             QJsonObject{{"stringValue", "Lungs clear."}},
                                             QJsonObject{{"stringValue", "Heart regular."}}}}}}}}}),
            200);
  ASSERT_TRUE(keepPace([&] { return text(2) == "Lungs clear.\nHeart regular."; }));
  EXPECT_EQ(text(0), kEdited) << "replaced by the stored text";
  EXPECT_EQ(stored("history"), Value(kStored));
  // Another page of the patient, as after the strip, shows it too.
  router->go("/0");
  ASSERT_TRUE(waitFor([&] { return patientView() == nullptr; }));
  openPatient();
  EXPECT_EQ(text(0), kEdited);

  // The physician turns to the record application and presses the key: still refused.
  test_support::PasteTarget target(PASTE_TARGET);
  pressInsertNote();
  const std::string refused =
      "The note was not inserted. Your change to History could not be saved. Check the connection, then insert the "
      "note again.";
  ASSERT_TRUE(keepPace([&] { return message() == refused; })) << message();
  EXPECT_TRUE(target.report().first.isEmpty());
  EXPECT_FALSE(leftForTheList());

  // Once the database takes the writes again, the key saves the edit, then inserts it.
  refuseWrites(false);
  pressInsertNote();
  ASSERT_TRUE(keepPace([&] { return leftForTheList(); }));
  EXPECT_EQ(target.report().first.toStdString(), kEdited);
  EXPECT_EQ(stored("history"), Value(kEdited));
}

TEST_F(NoteKeysNetworkTest, ARecordThatCannotBeReadInTimeIsNotInserted) {
  // The note is read from the database, which answers after ages.
  router->go("/" + patient);
  startHotKeys();
  test_support::PasteTarget target(PASTE_TARGET);
  proxy->delayReplies(3000ms);
  pressInsertNote();
  const std::string unread =
      "The note was not inserted. The patient's record could not be read. Check the connection, then insert the note "
      "again.";
  ASSERT_TRUE(drive([&] { return message() == unread; })) << message();
  proxy->delayReplies(0ms);
  settle(3500);
  EXPECT_TRUE(target.report().first.isEmpty());
  EXPECT_FALSE(leftForTheList());
  EXPECT_EQ(stored("completed"), std::nullopt);
}

}  // namespace
}  // namespace zovra::app
