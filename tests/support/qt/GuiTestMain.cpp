// The entry point of the GUI test programs.
#include <gtest/gtest.h>

#include <QApplication>

// One QApplication for every GUI test; offscreen unless the caller chose a platform.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
