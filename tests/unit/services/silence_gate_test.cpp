#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QDateTime>
#include <gtest/gtest.h>

#include "app/services/audio_record_service.h"
#include "app/services/silence_gate.h"
#include "async/manual_scheduler.h"
#include "plugins/audio_capture/audio_level.h"
#include "support/audio_samples.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// A recorder delivers about 100 ms at a time; a script's symbols stand for 500 ms each.
constexpr auto kChunkTime = 100ms;
constexpr qsizetype kSamplesPerChunk = 1600;
constexpr int kChunksPerSymbol = 5;

// A chunk whose peak is exactly `amplitude`, with `mark` in its first sample so that every
// chunk of a script can be told apart in what the gate keeps.
QByteArray squareChunk(int amplitude, std::int16_t mark, qsizetype samples = kSamplesPerChunk) {
  QByteArray pcm(samples * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < samples; ++i) {
    const auto sample = static_cast<std::int16_t>(i == 0 ? mark : (i % 2 ? amplitude : -amplitude));
    std::memcpy(pcm.data() + i * 2, &sample, sizeof sample);
  }
  return pcm;
}

constexpr int kLoud = 16000;
constexpr int kQuiet = 40;
constexpr int kAtThreshold = 1000;

double levelOf(int amplitude) {
  return plugins::peakLevelDb(squareChunk(amplitude, 0), plugins::AudioCapturePlugin::kSilentLevelDb);
}

// L loud, q quiet, T exactly at the threshold of the row, t one step below it.
QByteArray chunkFor(char symbol, int index) {
  const auto mark = static_cast<std::int16_t>(index + 1);
  switch (symbol) {
    case 'L': return squareChunk(kLoud, mark);
    case 'T': return squareChunk(kAtThreshold, mark);
    case 't': return squareChunk(kAtThreshold - 1, mark);
    default: return squareChunk(kQuiet, mark);
  }
}

class Gate : public ::testing::Test {
 protected:
  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scope{clock};
};

TEST_F(Gate, KeepsSoundAtOrAboveTheThresholdAndTwoSecondsAfterItInCaptureOrder) {
  struct Row {
    const char* name;
    const char* script;  // 500 ms per symbol
    double threshold;
    const char* kept;     // k: the symbol's audio is in the recording
    const char* changes;  // +: sound detected, -: silence detected; a recording begins in silence
  };
  const double atThreshold = levelOf(kAtThreshold);
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Row> rows{
      {"never loud keeps nothing", "qqqqqq", -30, "......", "-"},
      {"quiet before the first sound is dropped", "qqLqqqqqq", -30, "..kkkkk..", "-+-"},
      {"exactly at the threshold is sound", "tTtttttt", atThreshold, ".kkkkk..", "-+-"},
      {"just below the threshold is silence", "tttt", atThreshold, "....", "-"},
      {"sound during the hang-over starts it anew", "LqqqLqqqqq", -30, "kkkkkkkkk.", "-+-"},
      {"sound after the hang-over, then a full new one", "LqqqqqqLqqqqq", -30, "kkkkk..kkkkk.", "-+-+-"},
      {"a threshold that is not a number counts as sound", "qqq", notANumber, "kkk", "-+"},
  };
  for (const auto& row : rows) {
    std::string changes;
    SilenceGate gate(row.threshold, [&](bool detecting) { changes += detecting ? '+' : '-'; });
    QByteArray expected;
    std::string kept;
    for (int i = 0; row.script[i]; ++i) {
      int chunksKept = 0;
      for (int part = 0; part < kChunksPerSymbol; ++part) {
        const QByteArray chunk = chunkFor(row.script[i], i * kChunksPerSymbol + part);
        gate.add(chunk);
        if (gate.retained().byteCount() == expected.size() + chunk.size()) {
          ++chunksKept;
          expected += chunk;
        }
        clock->advance(kChunkTime);
      }
      kept += chunksKept == kChunksPerSymbol ? 'k' : chunksKept == 0 ? '.' : '?';
    }
    EXPECT_EQ(kept, row.kept) << row.name;
    EXPECT_EQ(changes, row.changes) << row.name;
    const QByteArray file = gate.retained().takeWithHeader(AudioRecordService::createWavHeader(expected.size()));
    EXPECT_TRUE(file.mid(44) == expected) << row.name << ": the kept chunks, whole and in order";
  }
}

TEST_F(Gate, PrintsWhenSoundAndSilenceAreDetectedAndEveryFiftiethChunk) {
  testing::internal::CaptureStdout();
  {
    SilenceGate gate(-30, {});
    gate.add(squareChunk(kLoud, 0, 8000));
    // The fifth quiet chunk begins 2 s of audio after the first.
    for (int i = 1; i <= 5; ++i) gate.add(squareChunk(kQuiet, 0, 8000));
    for (int i = 0; i < 44; ++i) gate.add(squareChunk(kQuiet, 0, 160));
  }
  SilenceGate unset(-42.5, {});
  unset.add(chunkFor('L', 0));
  // The count is of the bytes that arrived, whatever the size of the fiftieth chunk.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--- [REC] Sound detected (Above -30 dB)\n"
            "--- [REC] Silence detected (Below -30 dB)\n"
            "--- [REC] Received 50 chunks (approx 110080 bytes) ---\n"
            "--- [REC] Sound detected (Above -42.5 dB)\n");
}

TEST_F(Gate, WhenNoAudioArrivesTheHangOverRunsOnTheClockFromTheLastChunk) {
  struct Row {
    const char* name;
    std::string script;  // 100 ms per symbol: L loud, q quiet, _ no audio at all
    std::optional<int> closesAtMs;
    std::string kept;  // the symbols whose audio is in the recording
  };
  const std::vector<Row> rows{
      // The last chunk arrives at 400 ms: nothing for 200 ms means nothing comes, and the
      // rest of the hang-over runs on the clock.
      {"sound, then nothing", "LLLLL" + std::string(30, '_'), 2400, "LLLLL"},
      {"a second of quiet, then nothing", "L" + std::string(10, 'q') + std::string(30, '_'), 2000,
       "L" + std::string(10, 'q')},
      {"nothing before the first sound", std::string(10, '_') + "L" + std::string(30, '_'), 3000, "L"},
      // Audio that comes again within the hang-over is counted as audio, from where it stopped.
      {"a short gap, then quiet", "L" + std::string(10, '_') + std::string(25, 'q'), 3100,
       "L" + std::string(20, 'q')},
      {"a gap, then sound again", "L" + std::string(15, '_') + "L" + std::string(30, '_'), 3600, "LL"},
  };
  for (const auto& row : rows) {
    const QDateTime start = clock->now();
    std::optional<int> closedAtMs;
    SilenceGate gate(-30, [&](bool detecting) {
      if (!detecting && closedAtMs.value_or(-1) < 0) closedAtMs = static_cast<int>(start.msecsTo(clock->now()));
    });
    closedAtMs.reset();  // the gate begins in silence
    std::string kept;
    for (std::size_t i = 0; i < row.script.size(); ++i) {
      if (row.script[i] != '_') {
        const auto before = gate.retained().byteCount();
        gate.add(chunkFor(row.script[i], static_cast<int>(i)));
        if (gate.retained().byteCount() > before) kept += row.script[i];
      }
      clock->advance(kChunkTime);
    }
    EXPECT_EQ(closedAtMs, row.closesAtMs) << row.name;
    EXPECT_EQ(kept, row.kept) << row.name;
    clock->advance(10s);
    EXPECT_EQ(clock->pendingTimers(), 0u) << row.name;
  }
}

TEST_F(Gate, DroppingItCancelsTheHangOver) {
  std::string changes;
  {
    SilenceGate gate(-30, [&](bool detecting) { changes += detecting ? '+' : '-'; });
    gate.add(chunkFor('L', 0));
    gate.add(chunkFor('q', 1));
  }
  clock->advance(SilenceGate::kHangOver);
  EXPECT_EQ(changes, "-+");
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

long maxRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Not part of the suite: run with --gtest_also_run_disabled_tests --gtest_filter='*Benchmark*'.
// Thirty minutes of sound kept, fed to the gate as the recorder delivers it (100 ms chunks),
// then made into the WAV file.
TEST_F(Gate, DISABLED_BenchmarkPeakMemoryOfAThirtyMinuteRecording) {
  const QByteArray chunk = squareChunk(kLoud, 1, 1600);
  const long before = maxRssKilobytes();
  QByteArray file;
  {
    SilenceGate gate(-30, {});
    for (int i = 0; i < 30 * 60 * 10; ++i) {
      gate.add(chunk);
      clock->advance(100ms);
    }
    const auto bytes = gate.retained().byteCount();
    file = gate.retained().takeWithHeader(AudioRecordService::createWavHeader(bytes));
  }
  const long after = maxRssKilobytes();
  std::printf("30 min kept: WAV of %lld bytes; peak RSS %ld kB before, %ld kB after (+%ld kB)\n",
              static_cast<long long>(file.size()), before, after, after - before);
  EXPECT_EQ(file.size(), 44 + 30 * 60 * 32000);
}

}  // namespace
}  // namespace zovra::app
