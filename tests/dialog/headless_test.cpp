// The dialogs without a screen: answers from the testing interface and from
// VEK_SCRIPT steps, the cancel (with its one line) when no answer waits or
// can come, the print dialog's entries, and a window that keeps painting
// while a dialog on its thread waits for an answer still to come.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "graphics/winvek_testing.h"
#include "platform/kernel/kernel.h"
#include "platform/user/dialog_answers.h"
#include "platform/user/headless/script.h"
#include "thread_window.h"

using namespace platform;
using namespace platform::dialog;

namespace {

// The mode keeps its default, which the messages expected below call the "Open" dialog.
FileRequest Open() {
  FileRequest r;
  r.filters = {{"Image files (*.bmp)", {"*.BMP"}}};
  return r;
}

// ---- The testing interface ----------------------------------------------------------------

TEST(HeadlessDialog, AnswersAreTakenInOrder) {
  // All three are queued before any dialog opens. A cancel takes a place in the queue like a path
  // does, which is why the count is 3.
  vektest::answer_dialog("/tmp/one.bmp");
  vektest::cancel_dialog();
  vektest::answer_dialog("/tmp/dir with blanks/é.bmp");
  EXPECT_EQ(vektest::dialog_answers_waiting(), 3);
  EXPECT_EQ(AskFile(Open()), "/tmp/one.bmp");
  EXPECT_EQ(AskFile(Open()), std::nullopt);
  EXPECT_EQ(AskFile(Open()), "/tmp/dir with blanks/é.bmp");
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
}

TEST(HeadlessDialog, WithNoAnswerTheDialogIsCancelledWithOneLine) {
  testing::internal::CaptureStderr();
  const auto answer = AskFile(Open());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, std::nullopt);
  // The whole text is compared, so a second line or any other output would fail too.
  EXPECT_EQ(err,
            "vek: no answer is waiting for the \"Open\" dialog (no screen); it is cancelled\n");
}

TEST(HeadlessDialog, ThePrintDialogsEntries) {
  // The printer named "PDF" is an ordinary one in this list, separate from the "Save as PDF..."
  // entry that the dialog adds itself.
  const std::vector<PrinterRow> printers{{"PDF", "idle"}, {"Office", "stopped: no paper"}};
  struct Case {
    const char* what;
    // Queues the answers for this case; it is run just before the dialog is asked.
    std::function<void()> answer;
    // Empty when the dialog should end cancelled.
    std::optional<PrintChoice> expected;
    // Whether a line on stderr is expected. A cancel that was asked for is silent, while an answer
    // that does not fit is explained.
    bool says_why;
  };
  const Case cases[] = {
      {"a printer", [] { vektest::choose_printer("Office"); }, PrintChoice{"Office", ""}, false},
      {"a path saves as PDF", [] { vektest::answer_dialog("/tmp/p.pdf"); },
       PrintChoice{"", "/tmp/p.pdf"}, false},
      {"a path without the extension gets it", [] { vektest::answer_dialog("/tmp/p"); },
       PrintChoice{"", "/tmp/p.pdf"}, false},
      {"an extension in capitals is kept", [] { vektest::answer_dialog("/tmp/P.PDF"); },
       PrintChoice{"", "/tmp/P.PDF"}, false},
      {"the entry, then its save dialog",
       [] {
         // Two answers are needed: the entry uses the first, and the save dialog it opens uses the
         // second.
         vektest::choose_printer("Save as PDF...");
         // Only the end of the name counts: ".pdf" in the middle does not, so "/tmp/q.pdf.old"
         // becomes "/tmp/q.pdf.old.pdf".
         vektest::answer_dialog("/tmp/q.pdf.old");
       },
       PrintChoice{"", "/tmp/q.pdf.old.pdf"}, false},
      {"the entry, its save dialog cancelled",
       [] {
         vektest::choose_printer("Save as PDF...");
         // Cancelling the save dialog cancels the whole print choice rather than going back to the
         // list of printers.
         vektest::cancel_dialog();
       },
       std::nullopt, false},
      {"cancel", [] { vektest::cancel_dialog(); }, std::nullopt, false},
      {"a printer not offered", [] { vektest::choose_printer("Elsewhere"); }, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.answer();
    testing::internal::CaptureStderr();
    const auto got = AskPrinter(printers, "PDF");
    const std::string err = testing::internal::GetCapturedStderr();
    // Must stop the test on a mismatch, because the checks below read the expected choice whenever
    // one was returned.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->printer, c.expected->printer);
      EXPECT_EQ(got->pdf_path, c.expected->pdf_path);
    }
    EXPECT_EQ(!err.empty(), c.says_why) << err;
    // Each case has to use up all it queued; a leftover would answer the next case's dialog.
    EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  }
}

TEST(HeadlessDialog, WithNoPrintersSaveAsPdfIsStillOffered) {
  // The entry does not depend on the list, so it is accepted even though no printer is passed.
  vektest::choose_printer("Save as PDF...");
  vektest::answer_dialog("/tmp/r.pdf");
  const auto got = AskPrinter({}, "");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->pdf_path, "/tmp/r.pdf");
}

TEST(HeadlessDialog, AFileDialogGivenAPrinterIsCancelled) {
  // An answer of the wrong kind cancels the dialog with a reason; its text is not taken as a file
  // name.
  vektest::choose_printer("PDF");
  testing::internal::CaptureStderr();
  EXPECT_EQ(AskFile(Open()), std::nullopt);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a printer"), std::string::npos);
}

// ---- A window thread waiting for an answer keeps painting -------------------------------------

TEST(HeadlessDialog, TheWindowPaintsWhileItsDialogWaitsForAComingAnswer) {
  dialogtest::ThreadWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  // Shows that painting works before any dialog opens, so a later failure points at the dialog.
  ASSERT_TRUE(window.paints(0x0000FF));
  // As a script does before its answer step has played.
  AnnounceDialogAnswers(1);
  // The request is only posted to the window's thread, so this returns at once and the test can go
  // on while AskFile waits over there. The announcement has to come first, or the dialog would
  // find no answer due and cancel.
  auto answer = window.ask(Open());
  ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the dialog did not wait for the answer to come";
  // Each check uses a new colour, so pixels left from the one before cannot pass.
  EXPECT_TRUE(window.paints(0xFF0000));
  EXPECT_TRUE(WaitWindowIdle(window.hwnd(), 2000)) << "its thread handles its messages";
  EXPECT_TRUE(window.paints(0x00FF00));
  GiveAnnouncedDialogAnswer({DialogAnswer::kPath, "/tmp/came.bmp"});
  // The time limit comes before get(), which would otherwise block for good if the dialog never
  // ended.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "/tmp/came.bmp");
}

TEST(HeadlessDialog, AWithdrawnAnswerCancelsTheWaitingDialog) {
  dialogtest::ThreadWindow window;
  AnnounceDialogAnswers(1);
  // Capture starts before the dialog is asked, because its line is written from the window's
  // thread at a moment the test does not control.
  testing::internal::CaptureStderr();
  auto answer = window.ask(Open());
  ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  WithdrawDialogAnswers(1);  // the script ended without giving it
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), std::nullopt);
  // The future is set only after AskFile has returned, so the line is already written by the time
  // it is read here.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cancelled"), std::string::npos);
}

// ---- The script steps -----------------------------------------------------------------------

TEST(DialogSteps, ParseIntoAnswers) {
  // Everything after the first word and its blank is the answer, inner blanks included, so paths
  // and printer names need no quotes. The step's name may be in capitals, and an escaped semicolon
  // belongs to the text instead of ending the step.
  const auto parsed = headless::ParseScript(
      "answer /tmp/a b.bmp; printer Office Jet; cancel; ANSWER x\\;y; printer Save as PDF...");
  ASSERT_TRUE(parsed) << platform::LastErrorReason();
  ASSERT_EQ(parsed->steps.size(), 5u);
  const std::pair<DialogAnswer::Kind, const char*> expected[] = {
      {DialogAnswer::kPath, "/tmp/a b.bmp"},
      {DialogAnswer::kPrinter, "Office Jet"},
      {DialogAnswer::kCancel, ""},
      {DialogAnswer::kPath, "x;y"},
      {DialogAnswer::kPrinter, "Save as PDF..."}};
  for (std::size_t i = 0; i < parsed->steps.size(); ++i) {
    EXPECT_EQ(parsed->steps[i].kind, headless::StepKind::kDialog);
    EXPECT_EQ(parsed->answer(parsed->steps[i]).kind, expected[i].first) << i;
    EXPECT_EQ(parsed->answer(parsed->steps[i]).text, expected[i].second) << i;
  }
  // A path or printer name must be more than blanks, and a cancel takes no text.
  for (const char* bad : {"answer", "printer   ", "cancel now"}) {
    EXPECT_FALSE(headless::ParseScript(bad)) << bad;
  }
}

struct Ran {
  // Remains -1 unless the program ended by itself with an exit status.
  int status = -1;
  std::string out, err;
};

// Runs the asking program with a script; killed after `limit_s`.
Ran RunAsk(const std::vector<std::string>& args, const std::string& script, int limit_s = 20) {
  Ran ran;
  char out_path[] = "/tmp/vek_dialog_out_XXXXXX", err_path[] = "/tmp/vek_dialog_err_XXXXXX";
  const int out_fd = mkstemp(out_path), err_fd = mkstemp(err_path);
  std::vector<std::string> argv_s{VEK_ASK_PROGRAM};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_s, so that vector must not change from here until
  // the program is started.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Output goes to files rather than pipes: the parent reads only after the end, and a full pipe
    // would block the program until then.
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // Set in the child after the fork, so the test's own environment stays as it was.
    setenv("VEK_BACKEND", "headless", 1);
    setenv("VEK_SCRIPT", script.c_str(), 1);
    unsetenv("VEK_RECORD");
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output the child
    // copied from the test.
    _exit(127);
  }
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  // Zero means the program is still running, so it is polled every 20 ms until it ends or its time
  // is up.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Collects the killed program and fills in the status, which then reads as a signal and
      // gives -1 below.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Opens the file anew by its path, so reading begins at the start whatever position the
  // program's writes left on the shared descriptor.
  auto slurp = [](const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ran.out = slurp(out_path);
  ran.err = slurp(err_path);
  close(out_fd);
  close(err_fd);
  unlink(out_path);
  unlink(err_path);
  return ran;
}

TEST(DialogSteps, AnswerTheProgramsDialogsInOrder) {
  // The save takes the first path, the open the cancel, and the first print "Office". The print
  // with an empty list takes two steps, the PDF entry and its path, which leaves nothing for the
  // last open.
  const Ran ran = RunAsk({"save", "open", "print", "PDF,Office", "print", "", "open"},
                         "answer /tmp/saved.bmp; cancel; printer Office; printer Save as PDF...;"
                         "answer /tmp/out.pdf");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out,
            "file /tmp/saved.bmp\ncancelled\nprinter Office\npdf /tmp/out.pdf\ncancelled\n");
  // Only the last dialog, with the script spent, says why it was cancelled.
  EXPECT_EQ(ran.err,
            "vek: no answer is waiting for the \"Open\" dialog (no screen); it is cancelled\n");
}

TEST(DialogSteps, ADialogWaitsForAnAnswerStepStillToCome) {
  const auto start = std::chrono::steady_clock::now();
  const Ran ran = RunAsk({"open", "open"}, "wait 400; answer /tmp/late.bmp; wait 300");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "file /tmp/late.bmp\ncancelled\n");
  // The first dialog cannot be answered before the 400 ms wait has played, so the whole run must
  // last at least that long.
  EXPECT_GE(took, std::chrono::milliseconds(400));
  // The second dialog is cancelled once the script has ended, not before.
  EXPECT_NE(ran.err.find("cancelled"), std::string::npos);
}

}  // namespace
