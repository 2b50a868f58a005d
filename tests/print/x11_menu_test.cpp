// The window menu and the dialogs on a desktop: a private Xvfb, the window's
// own popup opened with the Menu key, zenity's dialogs answered with
// xdotool. The save writes the file the user typed; the print dialog opens
// with the default printer on the first call and with the last choice
// after it, whatever the default has become.
// Depends on the X11 test kit (include it before anything that pulls in
// Xlib), the private CUPS server, xdotool and zenity.
#include "tests/x11/server_environment.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/print/cups_server.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

using x11test::Eventually;
using x11test::Id;
using x11test::Observer;
using x11test::ProcessServer;
using x11test::Xdo;

const auto* const kServer =
    testing::AddGlobalTestEnvironment(new x11test::ServerEnvironment(false));

bool Installed(const char* program) {
  return x11test::RunCommand({"sh", "-c", std::string("command -v ") + program}) == 0;
}

// The visible window of this exact title, waited for (zenity shows its
// dialogs about half a second after it starts), or "" after 20 s.
std::string VisibleWindow(const std::string& title) {
  std::string out;
  if (x11test::RunCommand(
          {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, &out,
          20000) != 0) {
    return {};
  }
  return out.substr(0, out.find('\n'));
}

// Focuses a zenity dialog, types `text` into its name field if given, then
// sends `keys`. A dialog left open would keep the library waiting, so on
// failure the dialog's program is ended.
bool AnswerZenity(const std::string& title, const std::vector<std::string>& keys,
                  const std::string& text = {}) {
  const std::string w = VisibleWindow(title);
  if (w.empty()) return false;
  bool ok = Xdo({"windowfocus", "--sync", w}) == 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // until GTK takes the focus
  if (ok && !text.empty()) {
    ok = Xdo({"key", "ctrl+a"}) == 0 && Xdo({"type", text}) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // xdotool loses a key after type
  }
  std::vector<std::string> args{"key"};
  args.insert(args.end(), keys.begin(), keys.end());
  ok = ok && Xdo(args) == 0;
  if (!ok) {
    std::string pid;
    if (Xdo({"getwindowpid", w}, &pid) == 0 && std::atoi(pid.c_str()) > 0) {
      ::kill(std::atoi(pid.c_str()), SIGTERM);
    }
  }
  return ok;
}

class X11Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProcessServer().ok()) GTEST_SKIP() << "no Xvfb";
    if (!Installed("zenity") || !Installed("xdotool")) GTEST_SKIP() << "needs zenity and xdotool";
    ::setenv("NO_AT_BRIDGE", "1", 1);
    window_ = initwindow(kWidth, kHeight, "Print menu test", 0, 0, false, false);
    ASSERT_GE(window_, 0);
    setfillstyle(SOLID_FILL, RED);
    bar(100, 100, 200, 150);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }

  int window_ = -1;
  ScratchDir dir_;
};

// "Save image as..." from the popup: zenity's save dialog takes the name
// the user types, and the whole visual page is saved under it (.BMP added).
TEST_F(X11Menu, SaveFromThePopupThroughZenity) {
  Observer o(ProcessServer().display());
  const ::Window w = o.find("Print menu test");
  ASSERT_NE(w, 0u);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(w)}), 0);
  ASSERT_EQ(Xdo({"key", "Menu"}), 0);
  ASSERT_NE(o.popup(), 0u);
  ASSERT_EQ(Xdo({"key", "Return"}), 0);  // the first entry: "Save image as..."
  const std::string name = dir_ / "from menu";
  ASSERT_TRUE(AnswerZenity("Save As", {"Return"}, name));
  // Written through a temporary and renamed: once there, it is complete.
  ASSERT_TRUE(Eventually([&] { return fs::exists(name + ".BMP"); }, 20000));
  const BmpFile bmp{ReadBytes(name + ".BMP")};
  EXPECT_EQ(bmp.width(), 641);
  EXPECT_EQ(bmp.height(), 481);
  EXPECT_EQ(bmp.pixel(150, 120), 0x000080u);
}

// OK in the print dialog (Tab past Cancel to OK, Enter) takes the
// entry the dialog opened with.
TEST_F(X11Menu, PrintDialogOpensWithTheDefaultThenTheLastChoice) {
  PrivateCups cups;
  const std::string why = cups.Start();
  if (!why.empty()) GTEST_SKIP() << "no private CUPS server: " << why;
  // Listed first, so that only the preselection can make the default win.
  const std::string first = "vek0first" + std::to_string(::getpid());
  ASSERT_TRUE(cups.AddQueue(first, 300));
  std::atomic<bool> answered{false};
  const auto print_with_enter = [&] {
    answered = false;
    std::thread user([&] { answered = AnswerZenity("Print", {"Tab", "Tab", "Return"}); });
    printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
    user.join();
  };

  print_with_enter();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(cups.WaitForJobs(1).has_value());
  EXPECT_EQ(cups.JobPrinters(), std::vector<std::string>{cups.queue()});

  // A new default changes nothing: the dialog opens with the last choice.
  ASSERT_EQ(RunCommand("lpadmin -d " + first).rc, 0);
  print_with_enter();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(cups.WaitForJobs(2).has_value());
  EXPECT_EQ(cups.JobPrinters(), (std::vector<std::string>{cups.queue(), cups.queue()}));
}

}  // namespace
}  // namespace printtest
