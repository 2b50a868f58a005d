// The X server of a test program: started before its first test, with
// openbox on it when the tests need a window manager.
// Depends on Google Test and the test kit; include it before any Xlib header,
// whose macros (None, Bool ...) break Google Test's.
#pragma once

#include <gtest/gtest.h>

#include "tests/x11/testkit.h"

namespace x11test {

// testing::AddGlobalTestEnvironment(new ServerEnvironment(with_wm));
class ServerEnvironment : public testing::Environment {
 public:
  explicit ServerEnvironment(bool with_wm) : with_wm_(with_wm) {}
  void SetUp() override { UseServerForProcess(with_wm_); }

 private:
  bool with_wm_;
};

}  // namespace x11test
