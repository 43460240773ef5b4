#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs its tests inside a QApplication, whose loop the tests spin.
// It leaves with _exit: audio and X teardown at exit has been seen to abort after all
// tests passed, which would turn a green run red.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(result);
}
