// The window tests run headless, at the scale their executable was built for,
// with one Qt application for the whole run.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/forms/application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_SCALE_FACTOR", GRIDSNAP_TEST_SCALE_FACTOR, 1);
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  const int result = RUN_ALL_TESTS();
  Application->Finalize();
  return result;
}
