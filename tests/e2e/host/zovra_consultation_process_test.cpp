#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "peers/genai/generate_content_fake.h"
#include "peers/storage_fake/storage_fake.h"
#include "support/audio_tools.h"
#include "support/mic_feeder.h"
#include "support/peers/tcp_proxy.h"
#include "zovra_process_harness.h"

// Two consultations as a physician runs them with zovra beside the medical-record application:
// signed in, the record window in front and zovra in its strip; the scribe driven only by the
// hot keys; speech on the microphone; the model and the object storage as fakes that speak
// the services' wire formats; the patient and the note in the Firestore emulator; the note
// arriving in the record application's fields.
namespace {

using zovra::peers::GenerateContentFake;
using Json = GenerateContentFake::Json;

const char* const kBucket = "demo-zovra.appspot.com";
const char* const kPrelim = ".edattending";

// The note the model writes after the first consultation.
const char* const kHistory = "58-year-old with chest pain since this morning, worse on deep breaths.";
const std::vector<std::string> kRos{"No fever.", "No shortness of breath."};
const std::vector<std::string> kExam{"Chest wall tender on the left.", "Lungs clear."};
const char* const kProcedures = "ECG: sinus rhythm, no ST changes.";
const char* const kReassessments = "10:40 pain improved after ibuprofen.";
const char* const kPlan = "Chest wall pain. Ibuprofen, follow up with family doctor.";
// ... and what it changes after the second one.
const char* const kPlanAfterReview = "Chest wall pain, troponin normal. Discharged home.";

Json textPart(const std::string& text) { return {{"text", text}}; }
Json callPart(const std::string& name, Json args) {
  return {{"functionCall", {{"name", name}, {"args", std::move(args)}}}};
}

QString joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const auto& line : lines) list << QString::fromStdString(line);
  return list.join('\n');
}

// The record application's stand-in, a process of its own with a window titled "Emergency
// record"; what its fields hold is asked for over its input.
class RecordWindow {
 public:
  RecordWindow(const QString& name, const QString& mrn) {
    _process.setProgram(QStringLiteral(ZOVRA_RECORD_WINDOW));
    _process.setArguments({name, mrn});
    _process.start();
    if (!_process.waitForStarted()) throw std::runtime_error("the record window did not start");
  }
  ~RecordWindow() {
    _process.closeWriteChannel();
    if (!_process.waitForFinished(5000)) _process.kill();
  }
  RecordWindow(const RecordWindow&) = delete;
  RecordWindow& operator=(const RecordWindow&) = delete;

  // Whether it said it has the keyboard focus in its first field.
  bool ready() { return readLine() == "ready"; }
  bool focus(const QString& field) {
    _process.write("focus " + field.toUtf8() + "\n");
    return readLine() == "ok";
  }
  QJsonObject report() {
    _process.write("report\n");
    return QJsonDocument::fromJson(readLine()).object();
  }
  // Asks again until `accept` holds; the loop runs meanwhile.
  QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& accept, int milliseconds) {
    QJsonObject last;
    (void)QTest::qWaitFor(
        [&] {
          last = report();
          return accept(last);
        },
        milliseconds);
    return last;
  }

 private:
  QByteArray readLine() {
    (void)QTest::qWaitFor([&] { return _process.canReadLine() || _process.state() == QProcess::NotRunning; }, 10000);
    return _process.readLine().trimmed();
  }

  QProcess _process;
};

class ZovraConsultationProcessTest : public zovra::e2e::ZovraProcessTest {
 protected:
  void SetUp() override {
    ZovraProcessTest::SetUp();
    signInPictures = "zovra_consultation";
    // The device's microphone choice: the private server's fed source.
    QSettings preferences(home.filePath("data/com.zovra/zovra/preferences.ini"), QSettings::IniFormat);
    preferences.setValue("selectedMicrophoneId", "mic");
    preferences.sync();
    ASSERT_EQ(preferences.status(), QSettings::NoError);
    // Made before the first consultation, which speaks it as soon as the recorder listens.
    ASSERT_NO_THROW(zovra::test_support::speechPcm());
  }

  void TearDown() override {
    EXPECT_EQ(model.problems(), std::vector<std::string>{}) << "requests the service would have refused";
    ZovraProcessTest::TearDown();
  }

  QProcessEnvironment environment() const override {
    QProcessEnvironment env = ZovraProcessTest::environment();
    set(env, "ZOVRA_BACKEND_GENERATIVE_AI", model.baseUrl());
    set(env, "ZOVRA_BACKEND_STORAGE", storage.baseUrl());
    set(env, "ZOVRA_BACKEND_STORAGE_BUCKET", kBucket);
    if (databaseProxy) set(env, "ZOVRA_BACKEND_FIRESTORE", databaseProxy->host());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    return env;
  }

  // The lines of the whole console that match `pattern`, with their first capture.
  QStringList matching(const QString& pattern) {
    console += QString::fromUtf8(zovra.readAll());
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                        QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = expression.globalMatch(console); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      found << (match.lastCapturedIndex() > 0 ? match.captured(1) : match.captured(0));
    }
    return found;
  }
  int printed(const QString& pattern) { return static_cast<int>(matching(pattern).size()); }
  // Waits until the console holds `nth` lines that match `pattern`; gives the capture of the nth.
  std::optional<QString> waitForPrinted(const QString& pattern, int nth, int milliseconds = 20000) {
    QStringList found;
    (void)QTest::qWaitFor([&] { return (found = matching(pattern)).size() >= nth; }, milliseconds);
    if (found.size() < nth) return std::nullopt;
    return found.at(nth - 1);
  }

  // The fields of a document in the emulator, in the REST interface's typed form; empty when
  // it cannot be read.
  static QJsonObject document(const QString& path) {
    QByteArray answer;
    if (zovra::testing::restCall("GET", documentUrl(path), {}, &answer) != 200) return {};
    return QJsonDocument::fromJson(answer).object()["fields"].toObject();
  }
  static QString text(const QJsonObject& fields, const QString& name) {
    return fields[name].toObject()["stringValue"].toString();
  }
  static QString lines(const QJsonObject& fields, const QString& name) {
    QStringList list;
    for (const auto& value : fields[name].toObject()["arrayValue"].toObject()["values"].toArray()) {
      list << value.toObject()["stringValue"].toString();
    }
    return list.join('\n');
  }
  static QStringList patientIds() {
    QByteArray answer;
    QStringList ids;
    if (zovra::testing::restCall("GET", documentUrl("patients"), {}, &answer) != 200) return ids;
    for (const auto& entry : QJsonDocument::fromJson(answer).object()["documents"].toArray()) {
      ids << entry.toObject()["name"].toString().section('/', -1);
    }
    return ids;
  }

  // The inline data of the last user turn of request `index`, in order.
  std::vector<QByteArray> inlineData(std::size_t index) const {
    std::vector<QByteArray> data;
    for (const Json& part : model.requests().at(index).body.at("contents").back().at("parts")) {
      if (part.contains("inlineData")) {
        const auto encoded = part.at("inlineData").at("data").get<std::string>();
        data.push_back(QByteArray::fromBase64(QByteArray::fromStdString(encoded)));
      }
    }
    return data;
  }

  // Starts a session with the hot key and speaks once the recorder listens; gives the id of the
  // patient the session opened its chat on.
  std::optional<QString> startAndSpeak(std::optional<zovra::test_support::MicFeeder>& speaking) {
    keys.press(XK_F12);
    if (!waitForLine("Selected mic ID: 'mic'. Recording with: mic \\(.*\\)")) return std::nullopt;
    if (!waitForLine("--- \\[REC\\] Stream listener connected ---")) return std::nullopt;
    speaking.emplace(zovra::test_support::speechPcm());
    // Identification may end before or after the recorder listens.
    return waitForPrinted("Started chat session for patient ID: (\\S+), chat: .*", ++sessions);
  }

  static bool spoken(std::optional<zovra::test_support::MicFeeder>& speaking) {
    const bool done = QTest::qWaitFor([&] { return speaking->done(); }, 20000);
    EXPECT_EQ(speaking->error(), "");
    speaking.reset();
    return done;
  }

  // Waits until zovra has written `keys` (as its console names them) to the patient's document
  // and its own view of the patient holds what it wrote, which the note keys read.
  bool waitForNoteWritten(const QString& patientId, const QString& keys) {
    return waitForLine("Updating patient " + patientId + " with data: \\{" + keys + "\\}") &&
           waitForLine("document stream updated for patient ID: " + patientId);
  }

  // Waits until Insert Note, started in the template's first field, has put the first
  // consultation's note into the fields, in the stored order with its Tab moves; checks them.
  static void expectSectionsInserted(RecordWindow& record) {
    const QJsonObject inserted =
        record.waitFor([](const QJsonObject& r) { return r["plan"].toString() == kPlan; }, 20000);
    EXPECT_EQ(inserted["hpi"].toString(), QString(kPrelim) + "\n" + kHistory);
    EXPECT_EQ(inserted["ros"].toString(), joined(kRos));
    EXPECT_EQ(inserted["exam"].toString(), joined(kExam));
    EXPECT_EQ(inserted["procedures"].toString(), kProcedures);
    EXPECT_EQ(inserted["course"].toString(), "") << "the double Tab passes over the field";
    EXPECT_EQ(inserted["reassessment"].toString(), kReassessments);
    EXPECT_EQ(inserted["plan"].toString(), kPlan);
    EXPECT_EQ(inserted["whole"].toString(), "");
    EXPECT_EQ(inserted["focus"].toString(), "plan");
  }

  // The whole note as Paste Whole Note pastes it, with `plan` as its assessment and plan.
  static QString wholeNote(const char* plan) {
    return QString("History:\n") + kHistory + "\n\nReview of Systems:\n" + joined(kRos) + "\n\nPhysical Exam:\n" +
           joined(kExam) + "\n\nProcedures:\n" + kProcedures + "\n\nReassessment:\n" + kReassessments +
           "\n\nAssessment and Plan:\n" + plan + "\n";
  }

  // The six sections of the note written to the patient's document, as the model's call writes
  // them.
  static bool writeNote(const QString& patientId, const QString& plan) {
    const auto text = [](const char* value) { return QJsonObject{{"stringValue", value}}; };
    const auto lines = [](const std::vector<std::string>& values) {
      QJsonArray list;
      for (const auto& value : values) list.append(QJsonObject{{"stringValue", QString::fromStdString(value)}});
      return QJsonObject{{"arrayValue", QJsonObject{{"values", list}}}};
    };
    const QJsonObject fields{{"history", text(kHistory)},         {"ros", lines(kRos)},
                             {"physicalExam", lines(kExam)},      {"procedures", text(kProcedures)},
                             {"reassessments", text(kReassessments)},
                             {"assessmentAndPlan", QJsonObject{{"stringValue", plan}}}};
    QString url = documentUrl("patients/" + patientId) + "?";
    for (const QString& name : fields.keys()) url += "updateMask.fieldPaths=" + name + "&";
    url.chop(1);
    return zovra::testing::restCall("PATCH", url, QJsonDocument(QJsonObject{{"fields", fields}}).toJson()) == 200;
  }

  // Puts the patient of the record's banner on screen as the physician does: the session starts,
  // the model reads the banner, and the session is ended at once, without a task.
  std::optional<QString> patientOnScreen() {
    model.replyParts(Json::array({callPart("selectOrAddPatient", {{"firstName", "ANNA"},
                                                                  {"lastName", "SMITH"},
                                                                  {"mrn", "H100"}})}));
    keys.press(XK_F12);
    const auto opened = waitForPrinted("Started chat session for patient ID: (\\S+), chat: .*", ++sessions);
    keys.pressWith(XK_Control_L, XK_F11);
    if (!waitForLine("Resetting active selection and recording.") || !waitForLine("Recording stopped")) return std::nullopt;
    return opened;
  }

  bool waitForRequests(std::size_t count) {
    return QTest::qWaitFor([&] { return model.requests().size() >= count; }, 30000);
  }

  // The record application in front, as the physician clicks into it: zovra leaves for its
  // strip, and takes its six keys 3 s after its main screens came. The record's window, none
  // when a step did not happen.
  std::optional<X11Probe::Window> putInFront(RecordWindow& record, X11Probe::Window main) {
    const auto recordWindow = findWindow("Emergency record");
    if (!recordWindow) return std::nullopt;
    probe.movePointer(probe.geometry(*recordWindow).topLeft() + QPoint(30, 30));
    probe.pressButton();
    probe.releaseButton();
    probe.focus(*recordWindow);
    if (!record.ready() || !waitForLine("Window lost focus")) return std::nullopt;
    const QRect screen = probe.rootGeometry();
    if (!QTest::qWaitFor(
            [&] { return probe.geometry(main) == QRect(screen.width() - 290, screen.height() - 125, 260, 50); }, 10000) ||
        !QTest::qWaitFor([&] { return printed("Hotkey registered successfully for .*") >= 6; }, 15000)) {
      return std::nullopt;
    }
    return recordWindow;
  }

  int sessions = 0;
  // Between zovra and the database when a test cuts the network.
  std::unique_ptr<zovra::testing::TcpProxy> databaseProxy;
  GenerateContentFake model;
  zovra::testing::StorageFake storage{kBucket};
};

TEST_F(ZovraConsultationProcessTest, TwoConsultationsFromHotKeysToTheNoteInTheRecordApplication) {
  X11Probe::Window main = 0;
  signInToMainWindow(main, {{"prelimPref", QJsonObject{{"stringValue", kPrelim}}},
                            {"debugMode", QJsonObject{{"booleanValue", true}}}});
  if (HasFatalFailure()) return;

  RecordWindow record("SMITH, ANNA", "H100");
  const auto recordWindow = putInFront(record, main);
  ASSERT_TRUE(recordWindow);
  picture(probe.rootGeometry(), "zovra_consultation_record_in_front");

  // First consultation: the model reads a patient not seen before off the screenshot.
  model.replyParts(Json::array({callPart("selectOrAddPatient", {{"firstName", "ANNA"},
                                                                {"lastName", "SMITH"},
                                                                {"mrn", "H100"},
                                                                {"birthdate", "1966-03-14"}})}));
  std::optional<zovra::test_support::MicFeeder> speaking;
  const auto opened = startAndSpeak(speaking);
  ASSERT_TRUE(opened);
  const QString patientId = *opened;
  EXPECT_EQ(printed("Added new patient with ID: " + patientId), 1);
  ASSERT_TRUE(spoken(speaking));
  // Another picture of the record while the consultation goes on.
  keys.press(XK_F12);
  speaking.emplace(zovra::test_support::speechPcm());
  ASSERT_TRUE(spoken(speaking));

  model.replyParts(Json::array(
      {textPart("Doctor: What brings you in? Patient: Chest pain since this morning."),
       callPart("updatePatient", {{"id", patientId.toStdString()},
                                  {"history", kHistory},
                                  {"ros", kRos},
                                  {"physicalExam", kExam},
                                  {"procedures", kProcedures},
                                  {"reassessments", kReassessments},
                                  {"assessmentAndPlan", kPlan}})}));
  model.replyParts(Json::array({textPart("Noted.")}));
  keys.press(XK_F11);
  ASSERT_TRUE(waitForNoteWritten(
      patientId, "assessmentAndPlan, history, physicalExam, procedures, reassessments, ros, updated"));
  ASSERT_TRUE(waitForRequests(3));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(document("patients/" + patientId), "assessmentAndPlan") == kPlan; },
                              20000));
  const QJsonObject written = document("patients/" + patientId);
  EXPECT_EQ(text(written, "firstName"), "ANNA");
  EXPECT_EQ(text(written, "lastName"), "SMITH");
  EXPECT_EQ(text(written, "mrn"), "H100");
  EXPECT_EQ(text(written, "history"), kHistory);
  EXPECT_EQ(lines(written, "ros"), joined(kRos));
  EXPECT_EQ(lines(written, "physicalExam"), joined(kExam));
  EXPECT_EQ(text(written, "procedures"), kProcedures);
  EXPECT_EQ(text(written, "reassessments"), kReassessments);

  // What the model was sent: the screenshot to identify the patient from, then the recording
  // with both pictures, then the answer to its call.
  const auto identification = inlineData(0);
  EXPECT_EQ(model.lastTurnMimeTypes(0), std::vector<std::string>{"image/jpeg"});
  EXPECT_EQ(model.requests()[0].body.at("toolConfig").at("functionCallingConfig").at("mode"), "ANY");
  ASSERT_EQ(identification.size(), 1u);
  const QImage screenshot = QImage::fromData(identification[0], "JPEG");
  zovra::test_support::savePicture(screenshot, "zovra_consultation_identification_screenshot");
  // It shows the record application's banner.
  const QRect recordArea = probe.geometry(*recordWindow);
  const QColor banner = screenshot.pixelColor(recordArea.topLeft() + QPoint(recordArea.width() - 40, 30));
  EXPECT_LT(std::abs(banner.red() - 0x1d) + std::abs(banner.green() - 0x35) + std::abs(banner.blue() - 0x57), 30)
      << banner.name().toStdString();
  EXPECT_EQ(model.lastTurnMimeTypes(1), (std::vector<std::string>{"audio/wav", "image/jpeg", "image/jpeg"}));
  const auto consultation = inlineData(1);
  ASSERT_EQ(consultation.size(), 3u);
  const QByteArray& recording = consultation[0];
  EXPECT_TRUE(recording.startsWith("RIFF")) << "the recording is no WAV";
  // Both stretches of speech were kept.
  EXPECT_GT(recording.size() - 44, zovra::test_support::speechPcm().size() * 3 / 2);
  EXPECT_EQ(consultation[1], identification[0]);
  EXPECT_NE(consultation[2], identification[0]);
  EXPECT_EQ(model.requests()[2].body.at("contents").back().at("parts"),
            Json::parse(R"([{"functionResponse": {"name": "updatePatient", "response": {"response": )"
                        R"("Updated patient with ID: )" +
                        patientId.toStdString() + R"("}}}])"));
  // In debug mode the task's pictures go to the storage bucket with a record of the task.
  const auto debugTask = waitForPrinted("Debug info logged for task: (\\S+)", 1);
  ASSERT_TRUE(debugTask);
  for (int index = 0; index < 2; ++index) {
    const QString name = "debug_logs/" + *debugTask + "/" + QString::number(index) + ".jpg";
    ASSERT_TRUE(storage.objects().contains(name)) << name.toStdString();
    EXPECT_EQ(storage.objects().at(name).data, consultation[1 + index]);
    EXPECT_EQ(storage.objects().at(name).contentType, "image/jpeg");
  }
  EXPECT_EQ(text(document("debug_logs/" + *debugTask), "patientId"), patientId);

  // Insert Note with the cursor in the template's first field: the sections, in the stored
  // order with its Tab moves.
  ASSERT_TRUE(record.focus("hpi"));
  keys.press(XK_F10);
  expectSectionsInserted(record);
  // The patient is done, and zovra has gone back to the start.
  EXPECT_TRUE(waitForLine("copying patient name: patient " + patientId));
  EXPECT_TRUE(waitForLine("building miniapp with id 0"));
  QJsonObject completed;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return (completed = document("patients/" + patientId))["completed"].toObject()["booleanValue"].toBool(); },
      10000));
  picture(*recordWindow, "zovra_consultation_note_inserted");

  // Second consultation: the model reads the same MRN under another spelling of the name.
  model.replyParts(Json::array(
      {callPart("selectOrAddPatient", {{"firstName", "ANN"}, {"lastName", "SMITH"}, {"mrn", "H100"}})}));
  const int reused = printed("Reusing existing chat session for patient ID: " + patientId);
  const auto again = startAndSpeak(speaking);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, patientId);
  EXPECT_EQ(printed("Found existing patient with ID: " + patientId), 1);
  EXPECT_EQ(printed("Reusing existing chat session for patient ID: " + patientId), reused + 1);
  ASSERT_TRUE(spoken(speaking));
  model.replyParts(Json::array(
      {textPart("Doctor: The troponin is normal."),
       callPart("updatePatient", {{"id", patientId.toStdString()}, {"assessmentAndPlan", kPlanAfterReview}})}));
  model.replyParts(Json::array({textPart("Noted.")}));
  keys.press(XK_F11);
  ASSERT_TRUE(waitForNoteWritten(patientId, "assessmentAndPlan, updated"));
  ASSERT_TRUE(waitForRequests(6));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return text(document("patients/" + patientId), "assessmentAndPlan") == kPlanAfterReview; }, 20000));
  EXPECT_EQ(model.lastTurnMimeTypes(4), (std::vector<std::string>{"audio/wav", "image/jpeg"}));
  EXPECT_EQ(patientIds(), QStringList{patientId}) << "nobody new was added";

  // Paste Whole Note into the plain field.
  const QString completedAt = completed["updatedAt"].toObject()["timestampValue"].toString();
  ASSERT_FALSE(completedAt.isEmpty());
  ASSERT_TRUE(record.focus("whole"));
  keys.pressWith(XK_Control_L, XK_F10);
  const QJsonObject pasted =
      record.waitFor([](const QJsonObject& r) { return !r["whole"].toString().isEmpty(); }, 10000);
  EXPECT_EQ(pasted["whole"].toString(), wholeNote(kPlanAfterReview));
  EXPECT_EQ(pasted["plan"].toString(), kPlan) << "the inserted sections stay as they were";
  picture(*recordWindow, "zovra_consultation_whole_note_pasted");
  // Completed once more, and back at the start.
  EXPECT_TRUE(waitForLine("Paste whole note pressed!"));
  EXPECT_TRUE(waitForLine("building miniapp with id 0"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return document("patients/" + patientId)["updatedAt"].toObject()["timestampValue"].toString() != completedAt;
      },
      10000));

  // The physician brings the large window back from the strip with a double click on its
  // handle, once the finished task has left it. The strip takes its final size and frame in
  // steps: a click while the window changes under it would be lost, so the clicks are repeated
  // until they have had their effect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.geometry(main).height() == 50; }, 10000));
  const QRect strip = probe.geometry(main);
  probe.movePointer(QPoint(strip.right() - 10, strip.top() + 13));
  const auto clicked = [&](int clicks, const std::function<bool()>& effect) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      for (int click = 0; click < clicks; ++click) {
        probe.pressButton();
        probe.releaseButton();
      }
      if (QTest::qWaitFor(effect, 2000)) return true;
    }
    return false;
  };
  ASSERT_TRUE(clicked(1, [&] { return probe.hasFocus(main); }));
  ASSERT_TRUE(clicked(2, [&] { return probe.geometry(main).size() == QSize(800, 600); }));
  // Done with: the active list is clear ...
  picture(main, "zovra_consultation_active_list");
  // ... and the "Completed" filter under it lists the patient.
  probe.movePointer(probe.geometry(main).topLeft() + QPoint(114, 175));
  probe.pressButton();
  probe.releaseButton();
  picture(main, "zovra_consultation_completed_list");

  // Lines carry ids and key names, never what the patient is called or said.
  console += QString::fromUtf8(zovra.readAll());
  for (const char* value : {"ANNA", "SMITH", "H100", "1966-03-14", "chest", "Chest", "troponin"}) {
    EXPECT_FALSE(console.contains(value)) << value;
  }
}

TEST_F(ZovraConsultationProcessTest, ANoteKeyHeldDownStillInsertsTheWholeNote) {
  X11Probe::Window main = 0;
  signInToMainWindow(main, {{"prelimPref", QJsonObject{{"stringValue", kPrelim}}}});
  if (HasFatalFailure()) return;
  RecordWindow record("SMITH, ANNA", "H100");
  ASSERT_TRUE(putInFront(record, main));

  // Insert Note held for 150 ms, about as long as an ordinary press: the sections, in order.
  const auto patientId = patientOnScreen();
  ASSERT_TRUE(patientId);
  ASSERT_TRUE(writeNote(*patientId, kPlan));
  ASSERT_TRUE(record.focus("hpi"));
  keys.hold(XK_F10, std::nullopt, 150);
  expectSectionsInserted(record);
  ASSERT_TRUE(waitForLine("building miniapp with id 0"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return document("patients/" + *patientId)["completed"].toObject()["booleanValue"].toBool(); }, 10000));

  // Paste Whole Note held for a whole second.
  ASSERT_EQ(patientOnScreen(), patientId);
  ASSERT_TRUE(writeNote(*patientId, kPlanAfterReview));
  ASSERT_TRUE(record.focus("whole"));
  keys.hold(XK_F10, XK_Control_L, 1000);
  const QJsonObject pasted =
      record.waitFor([](const QJsonObject& r) { return !r["whole"].toString().isEmpty(); }, 10000);
  EXPECT_EQ(pasted["whole"].toString(), wholeNote(kPlanAfterReview));
  EXPECT_EQ(pasted["plan"].toString(), kPlan) << "the inserted sections stay as they were";
  EXPECT_TRUE(waitForLine("building miniapp with id 0"));
  EXPECT_FALSE(console.contains("Note insertion stopped"));
}

// The network drops while the model works on a consultation: the note waits in zovra and is
// stored by itself once the network is back, without asking the model again. A note the model
// fails twice is told on the strip.
TEST_F(ZovraConsultationProcessTest, ANoteOutlivesANetworkCutAndAFailedOneIsToldOnTheStrip) {
  databaseProxy = std::make_unique<zovra::testing::TcpProxy>(firestore->port());
  X11Probe::Window main = 0;
  signInToMainWindow(main);
  if (HasFatalFailure()) return;
  RecordWindow record("SMITH, ANNA", "H100");
  ASSERT_TRUE(putInFront(record, main));

  const Json identified = Json::array({callPart("selectOrAddPatient", {{"firstName", "ANNA"}, {"lastName", "SMITH"}, {"mrn", "H100"}})});
  model.replyParts(identified);
  std::optional<zovra::test_support::MicFeeder> speaking;
  const auto opened = startAndSpeak(speaking);
  ASSERT_TRUE(opened);
  const QString patientId = *opened;
  ASSERT_TRUE(spoken(speaking));

  // The model takes its time over the recording, and the network drops meanwhile.
  model.setReplyDelay(2000);
  model.replyParts(Json::array({textPart("Doctor: What brings you in? Patient: Chest pain since this morning."),
                                callPart("updatePatient", {{"id", patientId.toStdString()}, {"history", kHistory}})}));
  model.replyParts(Json::array({textPart("Noted.")}));
  keys.press(XK_F11);
  ASSERT_TRUE(waitForRequests(2));
  databaseProxy->cutAndRefuse();
  ASSERT_TRUE(waitForLine("Task \\S+ waits for the database to store its note\\.", 30000));
  model.setReplyDelay(0);
  picture(main, "zovra_consultation_note_waits_for_the_database");
  // Ten seconds without a network: gRPC's waits between attempts to connect have grown to
  // their longest, as after the twenty seconds of a longer cut.
  QTest::qWait(10000);
  EXPECT_EQ(text(document("patients/" + patientId), "history"), "");

  databaseProxy->resume();
  QElapsedTimer back;
  back.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(document("patients/" + patientId), "history") == kHistory; }, 30000));
  const qint64 stored = back.elapsed();
  std::cout << "network back -> note stored: " << stored << " ms" << std::endl;
  RecordProperty("network_back_to_note_stored_ms", static_cast<int>(stored));
  EXPECT_LT(stored, 15000);
  ASSERT_TRUE(waitForRequests(3));
  ASSERT_TRUE(waitForLine("Task \\S+ no longer waits for the database\\."));
  QTest::qWait(1000);
  // Asked once: the third request answers its call.
  ASSERT_EQ(model.requests().size(), 3u);
  EXPECT_EQ(model.lastTurnMimeTypes(1), (std::vector<std::string>{"audio/wav", "image/jpeg"}));
  EXPECT_EQ(model.requests()[2].body.at("contents").back().at("parts"),
            Json::parse(R"([{"functionResponse": {"name": "updatePatient", "response": {"response": )"
                        R"("Updated patient with ID: )" +
                        patientId.toStdString() + R"("}}}])"));

  // The next consultation: the model is unavailable, and still so when asked once more.
  model.replyParts(identified);
  const auto again = startAndSpeak(speaking);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, patientId);
  ASSERT_TRUE(spoken(speaking));
  model.replyError(503, "UNAVAILABLE", "The model is overloaded.");
  model.replyError(503, "UNAVAILABLE", "The model is overloaded.");
  keys.press(XK_F11);
  ASSERT_TRUE(waitForLine("Task \\S+: the model service failed .*; asking once more\\."));
  ASSERT_TRUE(waitForLine("Error processing AI task: .*"));
  picture(main, "zovra_consultation_failed_note_told_on_the_strip");
  EXPECT_EQ(model.requests().size(), 6u);
}

}  // namespace
