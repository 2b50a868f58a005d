// The pure parts of the window scale: VEK_SCALE's values and Xft.dpi read
// from a resource string. No server needed.
// Depends on platform/user/x11/x11_scale.h.
#include <gtest/gtest.h>

#include <optional>

#include "platform/user/x11/x11_scale.h"

namespace platform::x11 {
namespace {

TEST(X11ScaleSetting, OnlyWholeNumbersFromOneToFourCount) {
  EXPECT_EQ(ParseScaleSetting("1"), 1);
  EXPECT_EQ(ParseScaleSetting("4"), 4);
  for (const char* bad : {"0", "5", "-2", "abc", "2x", " 2", "2.0", "", "99999999999999999999"}) {
    EXPECT_EQ(ParseScaleSetting(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(X11ScaleSetting, XftDpiGivesOneStepPer96Dots) {
  const std::pair<const char*, int> cases[] = {
      {"Xft.dpi: 191\n", 1},  {"Xft.dpi: 192.0\n", 2}, {"Xft.dpi: 287\n", 2},
      {"Xft.dpi: 288\n", 3},  {"Xft.dpi: 600\n", 4},   {"*dpi: 192\n", 2},
      {"Xft.dpi: many\n", 1}, {"Xft.hinting: 1\n", 1}, {"", 1},
      {"Xft.dpi: -192\n", 1},
  };
  for (const auto& [resources, scale] : cases) {
    EXPECT_EQ(ScaleForResources(resources), scale) << resources;
  }
  EXPECT_EQ(ScaleForResources(nullptr), 1);
}

}  // namespace
}  // namespace platform::x11
