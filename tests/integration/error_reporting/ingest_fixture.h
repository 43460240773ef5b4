#pragma once

#include <memory>

#include <QTest>
#include <gtest/gtest.h>

#include "error_reporting/error_reporter.h"
#include "peers/error_ingest/error_ingest_fake.h"

namespace zovra::error_reporting {

// A fake ingestion endpoint for each test, and a client pointed at it.
class IngestTest : public ::testing::Test {
 protected:
  static constexpr const char* kPublicKey = "a1b2c3d4e5f60718293a4b5c6d7e8f90";

  ErrorReportingOptions options() const {
    ErrorReportingOptions options;
    options.dsn = ingest.dsn();
    options.release = "zovra@0.3.7+0";
    return options;
  }

  // Waits until the endpoint has taken `count` envelopes.
  bool received(std::size_t count, int milliseconds = 10000) const {
    return QTest::qWaitFor([&] { return ingest.envelopes().size() >= count; }, milliseconds);
  }

  void TearDown() override { EXPECT_TRUE(ingest.violations().empty()) << ingest.violations().front(); }

  testing::ErrorIngestFake ingest{"4242", kPublicKey};
};

}  // namespace zovra::error_reporting
