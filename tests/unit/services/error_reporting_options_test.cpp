/*
 * Checks how errorReportingOptions chooses the DSN. A DSN from the feed replaces the configured
 * one whenever it is present, even as an empty string, and only its absence falls back to the
 * configuration. Every other option is the same for each row, and release and crash folder pass
 * straight through.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/services/error_reporting_options.h"

namespace zovra::app {
namespace {

TEST(ErrorReportingOptions, TheFeedsDsnWinsEvenEmptyAndTheStartUpSettingsHold) {
  AppConfig config;
  config.errorReporting.dsn = "https://built-in@reports.example.org/1";
  struct Row {
    std::optional<std::string> feed;
    std::string dsn;
  };
  const Row rows[]{{std::nullopt, "https://built-in@reports.example.org/1"},
                   {"https://feed@reports.example.org/2", "https://feed@reports.example.org/2"},
                   {"", ""}};
  for (const Row& row : rows) {
    const error_reporting::ErrorReportingOptions options =
        errorReportingOptions(row.feed, config, "zovra@0.3.7+0", "/home/doc/.local/share/com.zovra/zovra/crashes");
    EXPECT_EQ(options.dsn, row.dsn);
    EXPECT_EQ(options.tracesSampleRate, 0.0);
    EXPECT_TRUE(options.sendDefaultPii);
    EXPECT_TRUE(options.modulePathsInFrames);
    EXPECT_FALSE(options.debug);
    EXPECT_TRUE(options.beforeSend);
    EXPECT_EQ(options.release, "zovra@0.3.7+0");
    EXPECT_EQ(options.crashFolder, "/home/doc/.local/share/com.zovra/zovra/crashes");
  }
}

}  // namespace
}  // namespace zovra::app
