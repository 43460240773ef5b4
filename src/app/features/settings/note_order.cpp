/*
 * Builds and describes the entries of the note insertion sequence: each new entry gets a fresh id,
 * each key maps to its title, icon and whether it is a key press, and the menu's section keys come
 * from one fixed list.
 */
#include "app/features/settings/note_order.h"

#include <QUuid>

namespace zovra::app {

NoteOrderItem NoteOrderItem::create(std::string key) {
  // The id is the UUID's text without the surrounding braces, so two entries created with the same
  // key still differ.
  return {QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), std::move(key)};
}

NoteOrderKeyLook noteOrderKeyLook(const std::string& key) {
  if (key == "prelim") return {QStringLiteral("Prelim (.phrase)"), Icon::shortText, false};
  if (key == "history") return {QStringLiteral("History"), Icon::historyScroll, false};
  if (key == "ros") return {QStringLiteral("ROS (Review of Systems)"), Icon::checklist, false};
  if (key == "physicalExam") return {QStringLiteral("Physical Exam"), Icon::standingPerson, false};
  if (key == "procedures") return {QStringLiteral("Procedures"), Icon::medicalBag, false};
  if (key == "reassessment") return {QStringLiteral("Reassessment"), Icon::review, false};
  if (key == "assessmentAndPlan") return {QStringLiteral("Assessment & Plan"), Icon::assignment, false};
  if (key == kTabKey) return {QStringLiteral("Send Tab"), Icon::tabKey, true};
  // Any key not listed above, including one stored by other code, is shown under its own key text
  // with the document icon, as a section.
  return {QString::fromStdString(key), Icon::document, false};
}

const std::vector<std::string>& addableSectionKeys() {
  static const std::vector<std::string> keys{"prelim",     "history",      "ros",          "physicalExam",
                                             "procedures", "reassessment", "assessmentAndPlan"};
  return keys;
}

}  // namespace zovra::app
