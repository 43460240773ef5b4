/*
 * Tests the building of document writes and the value codec. Each SetCase pairs the data and
 * options passed to buildSetWrite with the stored fields, update mask and transforms expected
 * back. SetWrites runs every case through one check, and maskOf and transformsOf turn a write's
 * mask and transforms into strings for comparison. Separate tests cover preconditions and
 * deletions, inputs the builder refuses with InvalidArgument, and a round trip through
 * encodeFields and decodeFields for each value kind.
 */
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "backend/core/backend_error.h"
#include "backend/firestore/value_codec.h"
#include "backend/firestore/write_builder.h"

namespace zovra::backend {
namespace {

constexpr const char* kName = "projects/p/databases/(default)/documents/users/u1";

// Copies the mask's field paths in the order the write holds them, so each expected list must
// match that order too.
std::vector<std::string> maskOf(const v1::Write& write) {
  return {write.update_mask().field_paths().begin(), write.update_mask().field_paths().end()};
}

// Renders each transform as its path plus "+N" for an increment or "time" for any other kind; e.g.
// increment(3) at stats.seen gives "stats.seen +3".
std::vector<std::string> transformsOf(const v1::Write& write) {
  std::vector<std::string> paths;
  for (const auto& transform : write.update_transforms()) {
    const std::string kind = transform.has_increment() ? "+" + std::to_string(transform.increment().integer_value())
                                                       : std::string("time");
    paths.push_back(transform.field_path() + " " + kind);
  }
  return paths;
}

struct SetCase {
  const char* name;
  ValueMap data;
  SetOptions options;
  ValueMap storedFields;
  std::vector<std::string> mask;
  // Kept apart from mask because a merge whose fields are all sentinels has a mask that is present
  // but empty.
  bool hasMask;
  std::vector<std::string> transforms;
};

// Lets gtest name a failing case by its name field instead of dumping its bytes.
void PrintTo(const SetCase& c, std::ostream* out) {
  *out << c.name;
}

class SetWrites : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetWrites, CarryTheFieldsMaskAndTransforms) {
  const SetCase& c = GetParam();
  const v1::Write write = buildSetWrite(kName, c.data, c.options);
  EXPECT_EQ(write.update().name(), kName);
  EXPECT_EQ(decodeFields(write.update().fields()), c.storedFields);
  EXPECT_EQ(write.has_update_mask(), c.hasMask);
  EXPECT_EQ(maskOf(write), c.mask);
  EXPECT_EQ(transformsOf(write), c.transforms);
  // None of these cases asks for a precondition, so none may get one.
  EXPECT_FALSE(write.has_current_document());
}

// Merge masks name leaf paths, with a map of sub-fields expanded to its leaves and an empty map
// naming itself. Sentinels leave both the stored fields and the mask and become transforms, and an
// increment with no argument adds 1. In the quoting case the expected mask follows the order of
// the raw keys, so the digit-led key comes first although its quoted form sorts after _ok9.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetWrites,
    ::testing::Values(
        SetCase{"WholeWriteHasNoMask", {{"a", 1}, {"b", ValueMap{{"c", 2}}}}, {}, {{"a", 1}, {"b", ValueMap{{"c", 2}}}}, {}, false, {}},
        SetCase{"MergeMasksExactlyTheGivenKeys",
                {{"email", "x"}, {"prefs", ValueMap{{"ros", "r"}, {"exam", ValueMap{{"deep", true}}}}}},
                SetOptions::merged(),
                {{"email", "x"}, {"prefs", ValueMap{{"ros", "r"}, {"exam", ValueMap{{"deep", true}}}}}},
                {"email", "prefs.exam.deep", "prefs.ros"},
                true,
                {}},
        SetCase{"MergeOfAnEmptyMapSetsItWhole", {{"notes", ValueMap{}}}, SetOptions::merged(), {{"notes", ValueMap{}}}, {"notes"}, true, {}},
        SetCase{"SentinelsBecomeTransformsOutsideTheMask",
                {{"number", increment()}, {"updatedAt", serverTimestamp()}},
                SetOptions::merged(),
                {},
                {},
                true,
                {"number +1", "updatedAt time"}},
        SetCase{"NestedSentinelsKeepTheirPath",
                {{"stats", ValueMap{{"seen", increment(3)}, {"kept", 1}}}},
                {},
                {{"stats", ValueMap{{"kept", 1}}}},
                {},
                false,
                {"stats.seen +3"}},
        SetCase{"KeysThatAreNotIdentifiersAreQuoted",
                {{"2025-12-31", 1}, {"a.b", 2}, {"back`tick", 3}, {"_ok9", 4}},
                SetOptions::merged(),
                {{"2025-12-31", 1}, {"a.b", 2}, {"back`tick", 3}, {"_ok9", 4}},
                {"`2025-12-31`", "_ok9", "`a.b`", "`back\\`tick`"},
                true,
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Writes, PreconditionsAndDeletions) {
  EXPECT_TRUE(buildSetWrite(kName, {{"a", 1}}, SetOptions::merged(Precondition::MustExist)).current_document().exists());
  EXPECT_FALSE(buildSetWrite(kName, {{"a", 1}}, {false, Precondition::MustNotExist}).current_document().exists());
  // Only has_current_document tells MustNotExist apart from no precondition at all, since both
  // read exists() as false.
  EXPECT_TRUE(buildSetWrite(kName, {{"a", 1}}, {false, Precondition::MustNotExist}).has_current_document());

  // A delete write carries the name alone and gains a precondition only when one is passed.
  const v1::Write deletion = buildDeleteWrite(kName);
  EXPECT_EQ(deletion.delete_(), kName);
  EXPECT_FALSE(deletion.has_current_document());
  EXPECT_TRUE(buildDeleteWrite(kName, Precondition::MustExist).current_document().exists());
}

TEST(Writes, RefuseWhatTheDatabaseCannotStore) {
  // Refused: a sentinel inside a list, an empty key at the top level, and an empty key inside a
  // nested map. Any other exception type escapes the catch and fails the test.
  for (const ValueMap& data : {ValueMap{{"list", ValueList{serverTimestamp()}}}, ValueMap{{"", 1}},
                               ValueMap{{"m", ValueMap{{"", true}}}}}) {
    try {
      buildSetWrite(kName, data, SetOptions::merged());
      ADD_FAILURE() << "built";
    } catch (const FirestoreError& error) {
      EXPECT_EQ(error.code(), ErrorCode::InvalidArgument);
    }
  }
}

TEST(ValueCodec, EveryKindSurvivesTheWireForm) {
  // The integer is minus two to the 53rd minus one, which a double cannot hold exactly, so it
  // shows integers keep full precision; the text has a non-ASCII letter, the bytes include 0 and
  // 255, and the time has negative seconds with the largest nanosecond count.
  const ValueMap all{{"null", nullptr},
                     {"flag", false},
                     {"int", std::int64_t{-9007199254740993}},
                     {"double", 1.5},
                     {"text", "Zoë"},
                     {"bytes", Bytes{{0, 1, 255}}},
                     {"time", Timestamp{-1, 999999999}},
                     {"list", ValueList{1, ValueMap{{"x", "y"}}}},
                     {"map", ValueMap{{"inner", ValueMap{}}}}};
  ProtoFields wire;
  encodeFields(all, wire);
  EXPECT_EQ(decodeFields(wire), all);

  // These kinds decode without an encoding of their own: a reference comes back as its path
  // string, a geo point as a map of latitude and longitude, and a value with no kind set as null.
  v1::Value reference;
  reference.set_reference_value("projects/p/databases/(default)/documents/users/u1");
  EXPECT_EQ(decodeValue(reference), Value("projects/p/databases/(default)/documents/users/u1"));
  v1::Value point;
  point.mutable_geo_point_value()->set_latitude(45.5);
  point.mutable_geo_point_value()->set_longitude(-73.5);
  EXPECT_EQ(decodeValue(point), Value(ValueMap{{"latitude", 45.5}, {"longitude", -73.5}}));
  EXPECT_TRUE(decodeValue(v1::Value()).isNull());
}

}  // namespace
}  // namespace zovra::backend
