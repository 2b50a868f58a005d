// Window titles on X11, under a private Xvfb: a title is read as all text
// is (UTF-8 when it is UTF-8, else Windows-1252) and reaches the window
// manager as UTF-8. Depends on the public header and the X11 tests' kit.
#include <gtest/gtest.h>

#include "graphics/winvek.h"
#include "tests/x11/testkit.h"

namespace {

TEST(X11Title, Utf8AndWindows1252TitlesShowTheSameName) {
  x11test::UseServerForProcess(false);
  ASSERT_TRUE(x11test::ProcessServer().ok()) << "no Xvfb";
  struct Case {
    const char* title;
    const char* shown;  // UTF-8
  };
  const Case cases[] = {{"Caf\xC3\xA9 \xE2\x82\xAC 1", "Caf\xC3\xA9 \xE2\x82\xAC 1"},
                        {"Caf\xE9 \x80 2", "Caf\xC3\xA9 \xE2\x82\xAC 2"},
                        {"\xCE\xA9 3", "\xCE\xA9 3"}};
  x11test::Observer look(x11test::ProcessServer().display());
  for (const Case& c : cases) {
    const int window = initwindow(120, 80, c.title);
    ASSERT_GE(window, 0);
    EXPECT_NE(look.find(c.shown), 0u) << c.shown;
    closegraph(window);
  }
}

}  // namespace
