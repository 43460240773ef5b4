/*
 * Checks the AITask record's text form, its JSON form, the TaskStatus names, and deep equality and
 * hashing. One fully filled task serves as the base. It has nested note updates of mixed kinds and
 * raw screenshot bytes, and copyWith edits vary it one part at a time.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model_test_support.h"

namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;
using backend::ValueMap;

AITask task() {
  // completedAt carries 250 extra microseconds, so it prints with six fractional digits while
  // createdAt prints with three. The screenshots include an empty byte array.
  return AITask({
      .id = "0b7e1c9a-4b1e-4f3a-9d2c-5e6f7a8b9c0d",
      .patientId = "p-17",
      .patientName = "Doe, John",
      .status = TaskStatus::completed,
      .createdAt = localAt(QDate(2025, 3, 4), QTime(5, 6, 7, 89)),
      .completedAt = localAt(QDate(2025, 3, 4), QTime(5, 6, 9, 1), 250),
      .errorMessage = std::nullopt,
      .transcript = "Patient reports chest pain.",
      .noteUpdates = ValueMap{{"history", "Chest pain."},
                              {"ros", ValueList{"a", "b"}},
                              {"vitals", ValueMap{{"pulse", 88}, {"temp", 37.0}, {"note", nullptr}}},
                              {"urgent", true}},
      .screenshots = std::vector<QByteArray>{QByteArray("\x00\xff\x07", 3), QByteArray()},
  });
}

TEST(AITask, TextFormWritesStatusMapsAndBytes) {
  // Map keys print in sorted order rather than insertion order: urgent comes before vitals, and
  // note before pulse. Bytes print as decimal lists, absent values as null, and 37.0 keeps its
  // decimal point.
  EXPECT_EQ(task().toString(),
            "AITask(id: 0b7e1c9a-4b1e-4f3a-9d2c-5e6f7a8b9c0d, patientId: p-17, patientName: Doe, John, "
            "status: TaskStatus.completed, createdAt: 2025-03-04 05:06:07.089, "
            "completedAt: 2025-03-04 05:06:09.001250, errorMessage: null, transcript: Patient reports chest pain., "
            "noteUpdates: {history: Chest pain., ros: [a, b], urgent: true, "
            "vitals: {note: null, pulse: 88, temp: 37.0}}, screenshots: [[0, 255, 7], []])");
}

TEST(AITask, JsonLeavesOutUpdatesAndScreenshotsAndWritesIsoTimes) {
  // JSON leaves out noteUpdates and screenshots. Times use the ISO "T" separator, and a null
  // errorMessage stays in as a null value.
  EXPECT_EQ(task().toJson(), (ValueMap{{"id", "0b7e1c9a-4b1e-4f3a-9d2c-5e6f7a8b9c0d"},
                                       {"patientId", "p-17"},
                                       {"patientName", "Doe, John"},
                                       {"status", "completed"},
                                       {"createdAt", "2025-03-04T05:06:07.089"},
                                       {"completedAt", "2025-03-04T05:06:09.001250"},
                                       {"errorMessage", nullptr},
                                       {"transcript", "Patient reports chest pain."}}));
  const AITask pending = task().copyWith([](AITask::Fields& f) {
    f.status = TaskStatus::pending;
    f.completedAt.reset();
  });
  // Clearing completedAt leaves the key mapped to a null Value.
  EXPECT_EQ(pending.toJson().at("completedAt"), Value());
  EXPECT_EQ(pending.toJson().at("status"), Value("pending"));
}

TEST(TaskStatus, NamesAndTextForms) {
  const std::pair<TaskStatus, std::string_view> cases[] = {{TaskStatus::pending, "pending"},
                                                           {TaskStatus::processing, "processing"},
                                                           {TaskStatus::completed, "completed"},
                                                           {TaskStatus::error, "error"}};
  for (const auto& [status, name] : cases) {
    EXPECT_EQ(taskStatusName(status), name);
    // The text form is the lowercase name with "TaskStatus." in front.
    EXPECT_EQ(toString(status), "TaskStatus." + std::string(name));
  }
}

TEST(AITask, EqualityAndHashAreDeepOverUpdatesAndScreenshots) {
  const AITask original = task();
  EXPECT_EQ(original, task());
  EXPECT_EQ(std::hash<AITask>{}(original), std::hash<AITask>{}(task()));

  const std::function<void(AITask::Fields&)> edits[] = {
      [](AITask::Fields& f) {
        f.noteUpdates->at("vitals") = ValueMap{{"pulse", 89}};
      },
      [](AITask::Fields& f) {
        f.noteUpdates->at("ros") = ValueList{"b", "a"};
      },
      [](AITask::Fields& f) { f.noteUpdates->at("urgent") = 1; },
      [](AITask::Fields& f) { f.screenshots->front()[2] = 8; },
      [](AITask::Fields& f) { f.screenshots.reset(); },
      [](AITask::Fields& f) { f.status = TaskStatus::error; },
  };
  for (std::size_t index = 0; index < std::size(edits); ++index) {
    const AITask changed = original.copyWith(edits[index]);
    EXPECT_NE(changed, original) << "edit " << index;
    EXPECT_NE(std::hash<AITask>{}(changed), std::hash<AITask>{}(original)) << "edit " << index;
  }
  EXPECT_EQ(original.screenshots()->front(), QByteArray("\x00\xff\x07", 3)) << "copies must not share edits";
}

}  // namespace
}  // namespace zovra::app
