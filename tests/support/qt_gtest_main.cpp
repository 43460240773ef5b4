#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs its tests inside a QApplication, whose loop the tests spin. It
// ends as the application does, through every destructor and exit handler, so that a
// crash in teardown fails the test instead of passing unseen.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
