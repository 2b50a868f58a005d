// The window menu end to end without a screen: a program's window gets its
// menu entries and dialog answers from VEK_SCRIPT steps, as a user's would.
#include <cstdlib>

#include "tests/print/cups_server.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

// Runs the menu program headless with a script; its exit code and stderr.
// The scripts wait before they use the menu: the steps start when the
// window opens, the program draws after that.
CommandRun RunMenuProgram(const std::string& script) {
  return RunCommand("VEK_BACKEND=headless VEK_SCRIPT='" + script + "' " VEK_MENU_PROGRAM);
}

TEST(Menu, ScriptSavesTheWindowThroughTheDialog) {
  ScratchDir dir;
  const CommandRun r = RunMenuProgram("ready; answer " + (dir / "shot") + "; menu 4; key Enter");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const BmpFile bmp{ReadBytes(dir / "shot.BMP")};
  ASSERT_EQ(bmp.width(), 641);
  ASSERT_EQ(bmp.height(), 481);
  EXPECT_EQ(bmp.pixel(150, 120), 0x000080u);  // the red block
  EXPECT_EQ(bmp.pixel(639, 479), 0xFFFFFFu);  // the frame's corner
  EXPECT_EQ(bmp.pixel(640, 480), 0u);         // beyond the page
}

TEST(Menu, ScriptCancelsTheSave) {
  ScratchDir dir;
  const CommandRun r = RunMenuProgram("ready; cancel; menu 4; key Enter");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(Menu, ScriptPrintsToPdfThroughThePrintDialog) {
  ScratchDir dir;
  ::setenv("CUPS_SERVER", (dir / "no-server.sock").c_str(), 1);
  const CommandRun r = RunMenuProgram("ready; printer Save as PDF...; answer " +
                                      (dir / "menu.pdf") + "; menu 1; key Enter");
  EXPECT_EQ(r.rc, 0) << r.err;
  const CommandRun info = RunCommand("pdfimages -list '" + (dir / "menu.pdf") + "'");
  EXPECT_EQ(info.err, "");
  EXPECT_NE(info.out.find("641   481"), std::string::npos) << info.out;
  const CommandRun text = RunCommand("pdftotext '" + (dir / "menu.pdf") + "' -");
  EXPECT_NE(text.out.find("Menu page"), std::string::npos) << text.out;
}

TEST(Menu, ScriptPrintsOnThePrinter) {
  PrivateCups cups;
  const std::string why = cups.Start();
  if (!why.empty()) GTEST_SKIP() << "no private CUPS server: " << why;
  const CommandRun r = RunMenuProgram("ready; printer " + cups.queue() + "; menu 2; key Enter");
  EXPECT_EQ(r.rc, 0) << r.err;
  const auto titles = cups.WaitForJobs(1);
  ASSERT_TRUE(titles.has_value());
  EXPECT_EQ(*titles, std::vector<std::string>{"Windows VEK"});
  const CommandRun info = RunCommand("pdfimages -list '" + cups.NewestPdf() + "'");
  EXPECT_EQ(info.err, "");
  EXPECT_NE(info.out.find("641   481"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace printtest
