// The dialogs on a desktop, under a private Xvfb: the real zenity driven by
// xdotool (save, open, cancel, the print list), our own X11 dialogs when no
// dialog program is in PATH, and fake dialog programs in a folder of the
// test's own for the ways a program can end: the chain zenity → kdialog →
// our own, no display, arguments passed untouched, a dialog abandoned when
// its window closes, a program that leaves a helper holding its output.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "graphics/page_output.h"
#include "graphics/winvek_testing.h"
#include "platform/dialog/dialog_internal.h"
#include "platform/user/dialog_answers.h"
#include "tests/x11/testkit.h"
#include "thread_window.h"

#include <X11/keysym.h>

using namespace platform::dialog;
using namespace std::chrono_literals;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
bool Alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}
std::vector<PrinterRow> Rows(const std::vector<std::string>& names) {
  std::vector<PrinterRow> rows;
  for (const std::string& name : names) rows.push_back({name, "idle"});
  return rows;
}

FileRequest SaveBitmap() {
  FileRequest r;
  r.mode = FileMode::Save;
  r.filters = {{"Bitmap files (*.bmp)", {"*.BMP"}}};
  r.confirm_overwrite = true;
  return r;
}
FileRequest OpenImage() {
  FileRequest r;
  r.filters = {{"Image files (*.bmp, *.gif)", {"*.BMP", "*.GIF"}}};
  r.must_exist = true;
  return r;
}

// A dialog program that records its arguments and pid next to itself and
// then does what its .mode file says. Asked a yes-or-no question, it
// records the question and answers with the next line of its .replies
// file (0 yes, 1 no).
constexpr const char* kFake = R"SH(#!/bin/sh
if [ "$1" = --question ] || [ "$3" = --warningyesno ]; then
  printf '%s\n' "$@" >> "$0.questions"
  { read reply; rest=$(cat); } < "$0.replies"
  printf '%s\n' "$rest" > "$0.replies"
  exit "$reply"
fi
echo run >> "$0.runs"
printf '%s\n' "$@" > "$0.args"
echo $$ > "$0.pid"
case "$(cat "$0.mode")" in
  answer) if [ "$1" = --list ] || [ "$3" = --radiolist ]; then cat "$0.list"; else cat "$0.answer"; fi; exit 0;;
  cancel) exit 1;;
  nodisplay) echo "(zenity:1): Gtk-WARNING **: 10:00:00.000: cannot open display: :99" >&2; exit 1;;
  broken) echo "This option is not available." >&2; exit 255;;
  hang) exec sleep 60;;
  orphan) sleep 60 & echo $! > "$0.orphan"; cat "$0.answer"; exit 0;;
esac
)SH";

class DesktopDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    x11test::UseServerForProcess(false);
    saved_path_ = std::getenv("PATH");
  }
  void SetUp() override {
    ASSERT_TRUE(x11test::ProcessServer().ok()) << "no Xvfb";
    char dir[] = "/tmp/vek_dialog_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    bin_ = dir_ + "/bin";
    ::mkdir(bin_.c_str(), 0700);
    // The test's own tools stay reachable when PATH is narrowed.
    for (const char* tool : {"xdotool", "sleep", "cat"}) {
      const std::string real = FindProgram(tool);
      if (!real.empty()) {
        ASSERT_EQ(::symlink(real.c_str(), (bin_ + "/" + tool).c_str()), 0);
      }
    }
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    for (const char* name : {"zenity", "kdialog"}) {
      const std::string orphan = Slurp(bin_ + "/" + name + ".orphan");
      if (!orphan.empty()) ::kill(std::atoi(orphan.c_str()), SIGKILL);
    }
    x11test::RunCommand({"rm", "-rf", dir_});
  }

  // Only our folder in PATH: no dialog program but the fakes made here.
  void NarrowPath() { ::setenv("PATH", bin_.c_str(), 1); }
  void Fake(const std::string& name, const std::string& mode, const std::string& answer = "",
            const std::string& list = "") {
    const std::string path = bin_ + "/" + name;
    Write(path, kFake);
    ::chmod(path.c_str(), 0700);
    Write(path + ".mode", mode);
    Write(path + ".answer", answer);
    Write(path + ".list", list);
  }
  std::vector<std::string> ArgsOf(const std::string& name) {
    return Lines(Slurp(bin_ + "/" + name + ".args"));
  }

  // The window named `title`, focused for xdotool.
  // A program names its window before it maps it: focus only a viewable one.
  Window Focus(const std::string& title) {
    x11test::Observer look(x11test::ProcessServer().display());
    const Window w = look.find(title, 10000);
    if (w == 0) return 0;
    bool focused = x11test::Eventually(
        [&] {
          return look.viewable(w) && x11test::Xdo({"windowfocus", "--sync", x11test::Id(w)}) == 0;
        },
        5000);
    std::this_thread::sleep_for(400ms);
    return focused ? w : 0;
  }
  static void Type(const std::string& text) {
    x11test::Xdo({"type", "--delay", "20", text});
    std::this_thread::sleep_for(300ms);  // xdotool may lose a key right after typing
  }
  static void Key(const std::string& key) { x11test::Xdo({"key", key}); }

  // The window named `title` once the server says it has the keyboard
  // focus (our own dialogs take it themselves when no window manager runs).
  static Window Focused(const std::string& title) {
    x11test::Observer look(x11test::ProcessServer().display());
    const Window w = look.find(title, 10000);
    const auto has_focus = [&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(look.dpy(), &focus, &revert);
      return focus == w;
    };
    return w != 0 && x11test::Eventually(has_focus, 10000) ? w : 0;
  }
  static void TypeText(const std::string& text) { x11test::Xdo({"type", "--delay", "20", text}); }

  static std::string saved_path_;
  std::string dir_, bin_;
};
std::string DesktopDialog::saved_path_;

// Ends the dialog programs this process started (its own children of that
// name only), so that a failed test does not wait for a dialog nobody will
// answer.
void StopOurDialogPrograms() {
  std::string out;
  x11test::RunCommand({"ps", "-o", "pid=,comm=", "--ppid", std::to_string(::getpid())}, &out);
  for (const std::string& line : Lines(out)) {
    std::istringstream fields(line);
    int pid = 0;
    std::string name;
    fields >> pid >> name;
    if (pid > 0 && (name == "zenity" || name == "kdialog")) ::kill(pid, SIGTERM);
  }
}

template <typename T>
bool Ready(std::future<T>& f, std::chrono::milliseconds within = 15s) {
  if (f.wait_for(within) == std::future_status::ready) return true;
  StopOurDialogPrograms();
  return false;
}

// ---- zenity
// --------------------------------------------------------------------------------------

class Zenity : public DesktopDialog {
 protected:
  void SetUp() override {
    DesktopDialog::SetUp();
    if (FindProgram("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  }
};

TEST_F(Zenity, SaveReturnsTheTypedPathAndTheWindowPaintsMeanwhile) {
  ASSERT_TRUE(x11test::KeepInKeymap(XK_eacute)) << "no spare key code";  // typed, never remapped
  dialogtest::ThreadWindow window;
  ASSERT_TRUE(window.paints(0x0000FF));
  auto answer = window.ask(SaveBitmap());
  ASSERT_NE(Focus("Save As"), 0u) << "no zenity window";
  // The dialog runs on the window's thread, and the window still paints.
  EXPECT_TRUE(window.paints(0xFF0000));
  const std::string path = dir_ + "/a picture é.bmp";
  x11test::Xdo({"key", "ctrl+a"});
  Type(path);
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), path);
}

TEST_F(Zenity, OpenReturnsAnExistingFileAndEscapeCancels) {
  const std::string path = dir_ + "/b.GIF";  // hidden by a lower-case-only filter
  Write(path, "GIF89a");
  auto chosen = std::async(std::launch::async, [] { return AskFile(OpenImage()); });
  ASSERT_NE(Focus("Open"), 0u);
  Key("ctrl+l");
  Type(path);
  Key("Return");
  ASSERT_TRUE(Ready(chosen));
  EXPECT_EQ(chosen.get(), path);

  auto cancelled = std::async(std::launch::async, [] { return AskFile(OpenImage()); });
  ASSERT_NE(Focus("Open"), 0u);
  Key("Escape");
  ASSERT_TRUE(Ready(cancelled));
  EXPECT_EQ(cancelled.get(), std::nullopt);
}

TEST_F(Zenity, ThePrintListComesWithThePreselectedPrinter) {
  auto choice = std::async(std::launch::async, [] {
    return AskPrinter(Rows({"PDF", "-Office", "Lab"}), "-Office");
  });
  const Window w = Focus("Print");
  ASSERT_NE(w, 0u);
  // OK in the bottom right corner.
  x11test::Observer look(x11test::ProcessServer().display());
  int x, y, width, height;
  ASSERT_TRUE(look.geometry(w, &x, &y, &width, &height));
  x11test::Xdo({"mousemove", std::to_string(x + width - 50), std::to_string(y + height - 25)});
  x11test::Xdo({"click", "1"});
  ASSERT_TRUE(Ready(choice));
  const auto got = choice.get();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->printer, "-Office");
}

// ---- Our own dialogs --------------------------------------------------------------------------

// Waits only for signs: the dialog holding the focus, é on a key of its own.
TEST_F(DesktopDialog, OwnFileDialogWhenNoProgramIsInstalled) {
  NarrowPath();
  ASSERT_TRUE(x11test::KeepInKeymap(XK_eacute)) << "no spare key code";
  dialogtest::ThreadWindow window;
  auto answer = window.ask(SaveBitmap());
  ASSERT_NE(Focused("Save As"), 0u) << "no dialog of our own";
  EXPECT_TRUE(window.paints(0x00FF00)) << "the window stopped painting";
  const std::string path = dir_ + "/own é.bmp";
  TypeText(path);  // replaces the working folder the field starts with
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), path);

  auto cancelled = window.ask(SaveBitmap());
  ASSERT_NE(Focused("Save As"), 0u);
  Key("Escape");
  ASSERT_TRUE(Ready(cancelled));
  EXPECT_EQ(cancelled.get(), std::nullopt);
}

TEST_F(DesktopDialog, OwnOpenDialogKeepsAskingUntilTheFileExists) {
  NarrowPath();
  const std::string there = dir_ + "/there.bmp";
  Write(there, "BM");
  auto answer = std::async(std::launch::async, [] { return AskFile(OpenImage()); });
  ASSERT_NE(Focus("Open"), 0u);
  Type(dir_ + "/missing.bmp");
  Key("Return");
  EXPECT_EQ(answer.wait_for(500ms), std::future_status::timeout) << "took a missing file";
  x11test::Xdo({"key", "ctrl+u"});
  Type(there);
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), there);
}

// The name typed is "picture"; the file written is "picture.BMP", and
// that is the file the dialog asks about.
TEST_F(DesktopDialog, OwnSaveDialogAsksAboutTheFileThatWillBeWritten) {
  NarrowPath();
  Write(dir_ + "/picture.BMP", "BM");
  auto answer = std::async(std::launch::async, [] { return AskFile(vek::SaveRequest()); });
  ASSERT_NE(Focus("Save As"), 0u);
  Type(dir_ + "/picture");
  Key("Return");
  EXPECT_EQ(answer.wait_for(500ms), std::future_status::timeout) << "replaced without asking";
  Key("Return");  // the second OK replaces it
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), dir_ + "/picture");
}

TEST_F(DesktopDialog, OwnPrintListOffersSaveAsPdf) {
  NarrowPath();
  auto choice = std::async(std::launch::async, [] { return AskPrinter(Rows({"PDF", "Lab"}), "Lab"); });
  ASSERT_NE(Focus("Print"), 0u);
  Key("Down");  // from Lab to "Save as PDF..."
  Key("Return");
  ASSERT_NE(Focus("Save as PDF"), 0u) << "no save dialog after \"Save as PDF...\"";
  Type(dir_ + "/out.pdf");
  Key("Return");
  ASSERT_TRUE(Ready(choice));
  const auto got = choice.get();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->printer, "");
  EXPECT_EQ(got->pdf_path, dir_ + "/out.pdf");

  auto printer = std::async(std::launch::async, [] { return AskPrinter(Rows({"PDF", "Lab"}), "Lab"); });
  ASSERT_NE(Focus("Print"), 0u);
  Key("Up");
  Key("Return");
  ASSERT_TRUE(Ready(printer));
  ASSERT_TRUE(printer.get().has_value());
}

// ---- Our own dialog's file list ------------------------------------------------------------

// Our own open dialog over a folder holding a folder of pictures (one of
// them a file the filters leave out) and a picture. Keys go to the dialog
// once it has the focus; the list is read from the screen by its selected
// row, so nothing waits for a fixed time or knows the font.
class OwnFileList : public DesktopDialog {
 protected:
  static constexpr std::uint32_t kSelected = 0x0A246A;  // the selected row's colour

  void SetUp() override {
    DesktopDialog::SetUp();
    if (HasFatalFailure()) return;
    NarrowPath();
    ::mkdir((dir_ + "/pics").c_str(), 0700);
    for (const char* name : {"/pics/a.bmp", "/pics/b.txt", "/pics/c.BMP", "/zeta.bmp"}) {
      Write(dir_ + name, "BM");
    }
  }
  // Opens the dialog; its window once it has the focus.
  Window Open(std::future<std::optional<std::string>>* answer) {
    *answer = std::async(std::launch::async, [] { return AskFile(OpenImage()); });
    return Focused("Open");
  }

  struct Band {
    int x = 0, top = -1, height = 0;
  };
  // The selected row as the screen shows it, along a column near the
  // list's right edge, where no name reaches.
  static Band Selected(Window w) {
    x11test::Observer look(x11test::ProcessServer().display());
    int x = 0, y = 0, width = 0, height = 0;
    Band band;
    if (!look.geometry(w, &x, &y, &width, &height)) return band;
    band.x = width - 30;
    const std::vector<std::uint32_t> column = look.grab(w, band.x, 0, 1, height);
    for (int row = 0; row < static_cast<int>(column.size()); ++row) {
      if ((column[row] & 0xFFFFFF) != kSelected) continue;
      if (band.top < 0) band.top = row;
      ++band.height;
    }
    return band;
  }
  static void DoubleClick(Window w, int x, int y) {
    x11test::Xdo({"mousemove", "--window", x11test::Id(w), std::to_string(x), std::to_string(y)});
    x11test::Xdo({"click", "--repeat", "2", "--delay", "60", "1"});
  }
};

// Tab completes "pi" to the folder "pics/" and lists it: "..", then the
// two pictures; the text file is not offered.
TEST_F(OwnFileList, TabCompletesAndTheListKeepsToThePatterns) {
  std::future<std::optional<std::string>> answer;
  ASSERT_NE(Open(&answer), 0u);
  TypeText(dir_ + "/pi");
  Key("Tab");
  Key("Down");  // ..
  Key("Down");  // a.bmp
  Key("Down");  // c.BMP (b.txt is left out)
  Key("Down");  // the last row stays selected
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), dir_ + "/pics/c.BMP");
}

// ".." goes up; there the folders come before the files: "..", "bin/",
// "pics/", "zeta.bmp"; Enter on a folder opens it.
TEST_F(OwnFileList, GoingUpAndIntoFoldersWithTheKeys) {
  std::future<std::optional<std::string>> answer;
  ASSERT_NE(Open(&answer), 0u);
  TypeText(dir_ + "/pics/");
  Key("Down");    // ..
  Key("Return");  // up to the test's folder
  for (int i = 0; i < 4; ++i) Key("Down");
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), dir_ + "/zeta.bmp");

  ASSERT_NE(Open(&answer), 0u);
  TypeText(dir_ + "/");
  for (int i = 0; i < 3; ++i) Key("Down");  // pics/
  Key("Return");                            // into it
  Key("Down");
  Key("Down");  // a.bmp
  Key("Return");
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), dir_ + "/pics/a.bmp");
}

// A double click on ".." goes up; one on a file takes it.
TEST_F(OwnFileList, TheMouseOpensFoldersAndTakesFiles) {
  std::future<std::optional<std::string>> answer;
  const Window w = Open(&answer);
  ASSERT_NE(w, 0u);
  TypeText(dir_ + "/pics/");
  Key("Down");  // .., to find the rows on the screen
  Band first;
  ASSERT_TRUE(x11test::Eventually([&] { return (first = Selected(w)).height > 0; }, 5000))
      << "no row shown selected";
  DoubleClick(w, first.x, first.top + first.height / 2);
  // Opening a folder leaves no row selected.
  ASSERT_TRUE(x11test::Eventually([&] { return Selected(w).height == 0; }, 5000));
  DoubleClick(w, first.x, first.top + 3 * first.height + first.height / 2);  // zeta.bmp
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), dir_ + "/zeta.bmp");
}

// ---- Fake dialog programs -------------------------------------------------------------------

TEST_F(DesktopDialog, ZenityGetsItsArgumentsUntouched) {
  NarrowPath();
  Fake("zenity", "answer", "/tmp/x.bmp\n");
  FileRequest r = SaveBitmap();
  r.title = "$(touch " + dir_ + "/ran); `touch " + dir_ + "/ran` | x";
  EXPECT_EQ(AskFile(r), "/tmp/x.bmp");
  const std::vector<std::string> expected{"--file-selection", "--title=" + r.title, "--save",
                                          "--confirm-overwrite",
                                          "--file-filter=Bitmap files (*.bmp) | *.bmp *.BMP"};
  EXPECT_EQ(ArgsOf("zenity"), expected);
  EXPECT_NE(::access((dir_ + "/ran").c_str(), F_OK), 0) << "a title ran a command";
}

// zenity asks about the name as typed; when ".BMP" is added afterwards,
// the question about the file written is ours, and "No" shows the file
// dialog again.
TEST_F(DesktopDialog, ADialogProgramsAnswerIsCheckedAgainstTheFileWritten) {
  struct Case {
    const char* what;
    const char* program;
    const char* typed;  // in the test's folder
    const char* replies;
    int dialogs;    // how often the file dialog ran
    int questions;  // how often we asked
  };
  const Case cases[] = {
      {"written file exists: asked, yes", "zenity", "picture", "0\n", 1, 1},
      {"asked, no: the dialog again", "zenity", "picture", "1\n0\n", 2, 2},
      {"kdialog asks the same way", "kdialog", "picture", "0\n", 1, 1},
      {"typed as written: the program asked", "zenity", "picture.BMP", "", 1, 0},
      {"written file is new: no question", "zenity", "fresh", "", 1, 0},
  };
  Write(dir_ + "/picture.BMP", "BM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NarrowPath();
    for (const char* name : {"zenity", "kdialog"}) {
      for (const char* ext : {"", ".runs", ".questions"}) {
        ::unlink((bin_ + "/" + name + ext).c_str());
      }
    }
    Fake(c.program, "answer", dir_ + "/" + c.typed + "\n");
    Write(bin_ + "/" + c.program + ".replies", c.replies);
    EXPECT_EQ(AskFile(vek::SaveRequest()), dir_ + "/" + c.typed);
    EXPECT_EQ(Lines(Slurp(bin_ + "/" + c.program + ".runs")).size(),
              static_cast<std::size_t>(c.dialogs));
    const std::string questions = Slurp(bin_ + "/" + c.program + ".questions");
    const std::size_t asked = Lines(questions).size() / 4;  // 4 arguments a question
    EXPECT_EQ(asked, static_cast<std::size_t>(c.questions)) << questions;
    if (c.questions > 0) {
      EXPECT_NE(questions.find("\"picture.BMP\" already exists"), std::string::npos) << questions;
    }
  }
}

// The lists name every format we read or write; the classic entry comes
// first in each.
TEST_F(DesktopDialog, TheFileListsOfferTheFormatsWeReadAndWrite) {
  NarrowPath();
  Fake("zenity", "answer", "/tmp/x\n");
  AskFile(vek::OpenPictureRequest());
  EXPECT_EQ(ArgsOf("zenity"),
            (std::vector<std::string>{
                "--file-selection", "--title=Open",
                "--file-filter=Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf) | *.bmp "
                "*.BMP *.gif *.GIF *.jpg *.JPG *.ico *.ICO *.emf *.EMF *.wmf *.WMF",
                "--file-filter=All pictures (*.bmp, *.gif, *.jpg, *.jpeg, *.png, *.ico, *.cur, "
                "*.emf, *.wmf) | *.bmp *.BMP *.gif *.GIF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG "
                "*.ico *.ICO *.cur *.CUR *.emf *.EMF *.wmf *.WMF",
                "--file-filter=All files | *"}));
  AskFile(vek::SaveRequest());
  EXPECT_EQ(ArgsOf("zenity"),
            (std::vector<std::string>{"--file-selection", "--title=Save As", "--save",
                                      "--confirm-overwrite",
                                      "--file-filter=Bitmap files (*.bmp) | *.bmp *.BMP",
                                      "--file-filter=PNG pictures (*.png) | *.png *.PNG",
                                      "--file-filter=JPEG pictures (*.jpg) | *.jpg *.JPG",
                                      "--file-filter=GIF pictures (*.gif) | *.gif *.GIF"}));
}

TEST_F(DesktopDialog, ThePrintListsRowsAreShownNotParsed) {
  NarrowPath();
  Fake("zenity", "answer", "", "1\n");
  const auto got = AskPrinter({{"PDF", "idle"}, {"--help", "stopped: paper jam"}}, "--help");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->printer, "--help");
  const auto args = ArgsOf("zenity");
  EXPECT_NE(std::find(args.begin(), args.end(), "--column=Printer"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--column=State"), args.end());
  const std::vector<std::string> rows(args.end() - 12, args.end());
  const std::vector<std::string> expected{
      "FALSE", "0", "PDF",     "idle", "TRUE", "1", " --help", "stopped: paper jam",
      "FALSE", "2", "Save as PDF...", ""};
  EXPECT_EQ(rows, expected);
}

TEST_F(DesktopDialog, HowTheProgramEndedDecidesWhatHappensNext) {
  struct Case {
    const char* what;
    const char* zenity;  // its mode, or null for none installed
    const char* kdialog;
    std::optional<std::string> expected;
    bool kdialog_ran;
  };
  const Case cases[] = {
      {"zenity answers", "answer", "answer", "/z.bmp", false},
      {"zenity cancelled", "cancel", "answer", std::nullopt, false},
      {"zenity broken: kdialog asks", "broken", "answer", "/k.bmp", true},
      {"no zenity: kdialog asks", nullptr, "answer", "/k.bmp", true},
      {"kdialog cancelled", nullptr, "cancel", std::nullopt, true},
      {"no display: the queued answer", "nodisplay", "answer", "/queued.bmp", false},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::vector<std::string> kdialog_args{"--title", "Save As", "--getsavefilename",
                                              std::string(cwd) + "/",
                                              "Bitmap files (*.bmp) (*.BMP)"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NarrowPath();
    ::unlink((bin_ + "/zenity").c_str());
    ::unlink((bin_ + "/kdialog.args").c_str());
    if (c.zenity) Fake("zenity", c.zenity, "/z.bmp\n");
    Fake("kdialog", c.kdialog, "/k.bmp\n");
    vektest::answer_dialog("/queued.bmp");
    EXPECT_EQ(AskFile(SaveBitmap()), c.expected);
    if (c.kdialog_ran) {
      EXPECT_EQ(ArgsOf("kdialog"), kdialog_args);
    } else {
      EXPECT_NE(::access((bin_ + "/kdialog.args").c_str(), F_OK), 0) << "kdialog ran";
    }
    platform::DialogAnswer unused;
    while (platform::TakeDialogAnswer(&unused) == platform::AnswerState::kTaken) {
    }
  }
}

TEST_F(DesktopDialog, ClosingTheWindowAbandonsItsDialogAndStopsTheProgram) {
  NarrowPath();
  Fake("zenity", "hang");
  std::future<std::optional<std::string>> answer;
  pid_t pid = 0;
  {
    dialogtest::ThreadWindow window;
    answer = window.ask(SaveBitmap());
    ASSERT_TRUE(x11test::Eventually(
        [&] { return (pid = std::atoi(Slurp(bin_ + "/zenity.pid").c_str())) > 0; }, 5000));
    EXPECT_TRUE(window.paints(0xFF00FF));
  }  // WM_CLOSE: the window goes, its thread's loop gets the quit
  ASSERT_TRUE(Ready(answer, 5s));
  EXPECT_EQ(answer.get(), std::nullopt);
  EXPECT_TRUE(x11test::Eventually([&] { return !Alive(pid); }, 3000)) << "zenity still runs";
}

TEST_F(DesktopDialog, AHelperHoldingTheOutputDoesNotHoldTheDialog) {
  NarrowPath();
  Fake("zenity", "orphan", "/o.bmp\n");
  auto answer = std::async(std::launch::async, [] { return AskFile(SaveBitmap()); });
  ASSERT_TRUE(Ready(answer, 5s)) << "waited for the helper, not for zenity";
  EXPECT_EQ(answer.get(), "/o.bmp");
}

}  // namespace
