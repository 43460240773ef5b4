/*
 * Pins the text helpers of the portable-update screen: byte counts as megabytes, the progress
 * figures, the version line, the notices and the state names.
 */
#include <gtest/gtest.h>

#include "app/features/portable_update/portable_update_controller.h"

namespace zovra::app {
namespace {

using namespace portable_update_texts;

TEST(PortableUpdateTexts, SizesAreMegabytesWithOneDecimal) {
  EXPECT_EQ(formatBytes(0), "0 MB");
  EXPECT_EQ(formatBytes(-1), "0 MB");
  // One byte still shows a decimal; only zero and negative sizes give the bare 0 MB.
  EXPECT_EQ(formatBytes(1), "0.0 MB");
  EXPECT_EQ(formatBytes(1572864), "1.5 MB");
  EXPECT_EQ(formatBytes(3145728), "3.0 MB");
  EXPECT_EQ(formatBytes(12897485), "12.3 MB");
  // 1048576 * 3 / 2 - 1 is 1572863 bytes, just under 1.5 MB, and still shows as 1.5.
  EXPECT_EQ(formatBytes(1048576 * 3 / 2 - 1), "1.5 MB");
}

TEST(PortableUpdateTexts, FiguresShowThePercentageOnlyWhenTheSizeIsKnown) {
  EXPECT_EQ(figures({UpdateState::downloading, 0.5, 1572864, 3145728, {}}), "50% (1.5 MB / 3.0 MB)");
  // 0.999 shows as 99%, so the percentage is cut down rather than rounded. 3142000 bytes is about
  // 2.996 MB, which shows as 3.0.
  EXPECT_EQ(figures({UpdateState::downloading, 0.999, 3142000, 3145728, {}}), "99% (3.0 MB / 3.0 MB)");
  // A total of zero means the size is unknown, so only the received amount is shown, without a
  // percentage.
  EXPECT_EQ(figures({UpdateState::downloading, 0, 12897485, 0, {}}), "12.3 MB");
  EXPECT_EQ(figures({UpdateState::downloading, 0, 0, 0, {}}), "0 MB");
}

TEST(PortableUpdateTexts, NoticesAndVersionLine) {
  EXPECT_EQ(versionLine("1.2.3", "1.3.0"), QString::fromUtf8("v1.2.3 \u2192 v1.3.0"));
  EXPECT_EQ(notice({UpdateState::error, 0, 0, 0, "Failed to download update (HTTP 404) from https://x/u.zip"}),
            "Update failed:\nFailed to download update (HTTP 404) from https://x/u.zip");
  EXPECT_EQ(notice({UpdateState::readOnlyError, 0, 0, 0, kReadOnly}), kReadOnly);
  EXPECT_EQ(toString(UpdateState::readOnlyError), "UpdateState.readOnlyError");
  EXPECT_EQ(toString(UpdateState::initial), "UpdateState.initial");
}

}  // namespace
}  // namespace zovra::app
