// The scripted-input language: what each step turns into, the errors a user
// sees, script files, and the runner's timing, window choice and stopping.
#include "platform/user/headless/script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/kernel/kernel.h"

namespace ph = platform::headless;

namespace {

// The parsed script, or an empty one with the reason in `error`.
struct Parsed {
  // Stays empty when parsing fails, so a failed case shows no events.
  ph::ParsedScript script;
  // Empty on success, which lets a test compare it with "" and print the reason when they differ.
  std::string error;
};
// ParseScript itself returns only an empty optional on failure, so the reason is fetched from the
// last error straight afterwards, before another call can replace it.
Parsed Parse(const std::string& text) {
  std::optional<ph::ParsedScript> script = ph::ParseScript(text);
  if (!script) return {ph::ParsedScript{}, platform::LastErrorReason()};
  return {std::move(*script), ""};
}

// Events in a compact form: K<vk>/<ch> for keys, M<msg>@x,y:<buttons> for
// mouse messages, C for a close request, W<ms> and N<window> for the others.
std::string Show(const ph::ParsedScript& script) {
  // Text is gathered step by step. One buffer serves all the formats, and its content is appended
  // before the next use.
  std::string out;
  char buf[64];
  for (const ph::Step& s : script.steps) {
    // The comma joins the formatting and the append into one statement, so both depend on the
    // condition. As two statements, the append would run for steps of other kinds too and repeat
    // old text.
    if (s.kind == ph::StepKind::kWait) std::snprintf(buf, sizeof buf, "W%d ", s.value), out += buf;
    if (s.kind == ph::StepKind::kWindow)
      std::snprintf(buf, sizeof buf, "N%d ", s.value), out += buf;
    if (s.kind == ph::StepKind::kReady) out += "R ";
    // Dialog steps hold an answer rather than input events, so their events are not read and such
    // a step shows as a bare bar.
    for (std::uint32_t i = 0; i < s.count && s.kind != ph::StepKind::kDialog; ++i) {
      const ph::InputEvent e = script.event(s, i);
      if (e.kind == ph::InputEvent::kKeyDown)
        std::snprintf(buf, sizeof buf, "K%02X/%d ", e.vk, e.ch);
      else if (e.kind == ph::InputEvent::kMouse)
        std::snprintf(buf, sizeof buf, "M%X@%d,%d:%d ", e.message, e.x, e.y, e.keys);
      else if (e.kind == ph::InputEvent::kMenu)
        std::snprintf(buf, sizeof buf, "U%d ", e.vk);
      else
        std::snprintf(buf, sizeof buf, "C ");
      out += buf;
    }
    // The bar closes every step, even one without events, so the expected strings also check which
    // step an event belongs to. "down 1 2; move 5 6" must give two events, a bar, one event, a
    // bar.
    out += "| ";
  }
  return out;
}

// Each mouse step begins with a move to its point, so "click 10 20" gives three events: the move
// with no button, the press with button value 1, the release with 0 again. A character with no
// virtual key of its own here, such as the semicolon, has key 00 and only its character code; the
// euro sign gets 128, its place in Windows-1252.
TEST(ScriptParse, StepsBecomeInputEvents) {
  struct Case {
    const char* script;
    const char* events;
  } cases[] = {
      {"wait 2000; key Enter", "W2000 | K0D/13 | "},
      {"key F1;key f12;KEY escape;key Left;key shift",
       "K70/-1 | K7B/-1 | K1B/27 | K25/-1 | K10/-1 | "},
      {"key a; key \\;", "K41/97 | K00/59 | "},
      {"type Hi 2", "K48/72 K49/105 K20/32 K32/50 | "},
      {"type a\\;b\\n", "K41/97 K00/59 K42/98 K0D/13 | "},
      {"type  x", "K20/32 K58/120 | "},  // blanks after the first are typed
      {"type caf\xC3\xA9", "K43/99 K41/97 K46/102 K00/233 | "},
      {"type 5\xE2\x82\xAC; key \xE2\x82\xAC", "K35/53 K00/128 | K00/128 | "},  // the euro sign
      {"move 10 20", "M200@10,20:0 | "},
      {"click 10 20", "M200@10,20:0 M201@10,20:1 M202@10,20:0 | "},
      {"rclick 3 4", "M200@3,4:0 M204@3,4:2 M205@3,4:0 | "},
      {"mclick 3 4", "M200@3,4:0 M207@3,4:16 M208@3,4:0 | "},
      {"dclick 1 1", "M200@1,1:0 M201@1,1:1 M202@1,1:0 M203@1,1:1 M202@1,1:0 | "},
      // A move while the button is held carries it, as a drag does.
      {"down 1 2; move 5 6; up 5 6; move 7 7",
       "M200@1,2:0 M201@1,2:1 | M200@5,6:1 | M200@5,6:1 M202@5,6:0 | M200@7,7:0 | "},
      {"close", "C | "},
      {"window 1; close", "N1 | C | "},
      {"menu 1; menu 4; ready", "U1 | U4 | R | "},
      {"# a comment; not a step\n\n  wait 5  \n# another", "W5 | "},
      // Form feeds and vertical tabs are blanks like any other.
      {"wait 1;\f;\v\n\f\ttype\fx\v", "W1 | K58/120 | "},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The error is compared before the events, so a script that fails to parse shows its reason
    // next to the mismatch.
    const Parsed parsed = Parse(c.script);
    EXPECT_EQ(parsed.error, "") << c.script;
    EXPECT_EQ(Show(parsed.script), c.events) << c.script;
  }
}

// Steps count from 1, so the fault in "wait 10; kye F1" is in step 2. The numbers have limits as
// well as a form: "move 1 99999" has two whole numbers and is still refused, and so is a negative
// wait.
TEST(ScriptParse, ErrorsNameTheStepAndTheReason) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait 10; kye F1", "step 2 \"kye F1\": unknown step \"kye\""},
      {"key F13", "step 1 \"key F13\": unknown key \"F13\""},
      {"key", "step 1 \"key\": expected one key name"},
      {"wait soon", "step 1 \"wait soon\": expected milliseconds"},
      {"wait -5", "expected milliseconds"},
      {"click 10", "step 1 \"click 10\": expected two whole numbers"},
      {"move 1 2 3", "expected two whole numbers"},
      {"move 1 99999", "expected two whole numbers"},
      {"close now", "\"close\" takes nothing after it"},
      {"window x", "expected a window number"},
      {"type", "nothing to type"},
      {"type \xD0\x96", "character U+0416 cannot be typed"},
      {"menu 0", "step 1 \"menu 0\": expected a window-menu entry from 1 to 4"},
      {"menu 5", "expected a window-menu entry from 1 to 4"},
      {"menu 99", "expected a window-menu entry from 1 to 4"},
      {"ready now", "\"ready\" takes nothing after it"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ph::ParseScript(c.script)) << c.script;  // a faulty script plays nothing
    // Copied at once, because the next case's parse may replace the reason.
    const std::string error = platform::LastErrorReason();
    // The expected text may stand anywhere in the message, so some cases give the whole start with
    // the step number and others only the part that matters.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " -> " << error;
  }
}

// A long step is named by its number and its first 80 bytes, cut before a
// whole character; the error still says what is wrong.
TEST(ScriptParse, ALongFaultyStepIsEchoedCut) {
  // A hundred plain bytes of padding, which take both steps below far past the 80-byte limit.
  const std::string euros(100, 'x');
  // "wait " is 5 bytes and the ones are 78, so byte 80 falls among the digits and the euro sign
  // lies wholly beyond the cut.
  const std::string step = "wait " + std::string(78, '1') + "\xE2\x82\xAC" + euros;
  EXPECT_FALSE(ph::ParseScript("key a;\n" + step));
  // 80 bytes less the 5 of "wait " leave 75 ones before the dots.
  EXPECT_EQ(platform::LastErrorReason(), "step 2 \"wait " + std::string(75, '1') +
                                             "...\": expected milliseconds, as in \"wait 500\"");
  // Here 5 + 74 = 79 bytes come before the euro sign, whose three bytes would fill 80 to 82. The
  // cut moves back to 79 instead of splitting it.
  EXPECT_FALSE(ph::ParseScript("wait " + std::string(74, '1') + "\xE2\x82\xAC" + euros));
  EXPECT_NE(platform::LastErrorReason().find(std::string(74, '1') + "...\""), std::string::npos)
      << "the euro sign would pass the 80th byte: left out whole";
}

TEST(ScriptParse, AtFileReadsTheScriptFromAFile) {
  const std::string path = ::testing::TempDir() + "vek_script_test.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded. The line break separates steps just as a semicolon does.
  std::ofstream(path) << "wait 1\nkey Enter\n";
  const std::optional<std::string> text = ph::LoadScriptText("@" + path);
  ASSERT_TRUE(text) << platform::LastErrorReason();
  EXPECT_EQ(Show(Parse(*text).script), "W1 | K0D/13 | ");
  std::remove(path.c_str());

  // Without the leading @ the text is the script itself and comes back unchanged.
  EXPECT_EQ(ph::LoadScriptText("key Enter"), "key Enter");
}

// What cannot be read is named with the system's reason; a folder or a
// device is refused rather than read as an empty script.
TEST(ScriptParse, AtFileThatCannotBeReadSaysWhy) {
  const struct {
    std::string path;
    platform::DWORD code;
    const char* why;
  } cases[] = {
      {"/nonexistent/script", platform::ERROR_FILE_NOT_FOUND,
       "The system cannot find the file specified."},
      {::testing::TempDir(), platform::ERROR_ACCESS_DENIED, "Is a directory"},
      {"/dev/null", platform::ERROR_ACCESS_DENIED, "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(ph::LoadScriptText("@" + c.path));
    EXPECT_EQ(platform::GetLastError(), c.code);
    // rfind with position 0 tests for a prefix, so the message must begin with the path and the
    // reason, and whatever follows them is left open.
    EXPECT_EQ(platform::LastErrorReason().rfind("cannot read script file \"" + c.path + "\": " +
                                                    c.why,
                                                0),
              0u)
        << platform::LastErrorReason();
  }
}

// One event the sink accepted, with the window it was meant for and the time it arrived.
struct Delivered {
  int window;
  ph::InputEvent event;
  std::chrono::steady_clock::time_point when;
};

// Stands in for the real windows: it keeps what the runner delivers and can refuse on demand. The
// tests read the list without the lock, but only once join_finished or stop has returned.
class RecordingSink : public ph::InputSink {
 public:
  bool deliver(int window, const ph::InputEvent& e) override {
    std::lock_guard<std::mutex> lock(mutex);
    // The size is checked before the event is added, so with close_after at 2 two events are taken
    // and the third is refused.
    if (window == refuse_window || (close_after >= 0 && static_cast<int>(got.size()) >= close_after)) {
      // The runner puts this reason after the step's name in its report, so a refusal without it
      // would go unreported.
      platform::SetLastErrorReason(platform::ERROR_INVALID_WINDOW_HANDLE,
                                   "window " + std::to_string(window) + " is not open");
      return false;
    }
    got.push_back({window, e, std::chrono::steady_clock::now()});
    return true;
  }
  std::mutex mutex;
  std::vector<Delivered> got;
  // Must be a number no script here selects. -1 would not do, since that is the window passed
  // before any "window" step has played.
  int refuse_window = -100;
  int close_after = -1;  // events taken before the window closes, or -1
};

TEST(ScriptRunner, PlaysStepsInOrderWithTheirWaitsAndWindows) {
  RecordingSink sink;
  std::vector<std::string> reports;
  // Taken before the runner exists, so the measured time cannot come out shorter than the wait.
  const auto start = std::chrono::steady_clock::now();
  ph::ScriptRunner runner(*ph::ParseScript("key a; wait 150; window 2; key b"), sink,
                          [&](const std::string& r) { reports.push_back(r); });
  runner.start();
  runner.join_finished();
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[0].window, -1);
  EXPECT_EQ(sink.got[0].event.ch, 'a');
  EXPECT_EQ(sink.got[1].window, 2);
  EXPECT_EQ(sink.got[1].event.ch, 'b');
  // Only a lower bound: a busy machine may deliver later, but never before the wait is over.
  EXPECT_GE(sink.got[1].when - start, std::chrono::milliseconds(150));
  EXPECT_TRUE(reports.empty());
}

// The "window 3" step delivers nothing itself, so the refusal first shows at the click and the
// report names step 3. The list holds only the first key, as neither the click nor the key after
// it was accepted.
TEST(ScriptRunner, AFailedStepIsReportedAndEndsTheScript) {
  RecordingSink sink;
  sink.refuse_window = 3;
  std::vector<std::string> reports;
  ph::ScriptRunner runner(*ph::ParseScript("key a; window 3; click 1 1; key b"), sink,
                          [&](const std::string& r) { reports.push_back(r); });
  runner.start();
  runner.join_finished();
  ASSERT_EQ(sink.got.size(), 1u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "step 3 \"click 1 1\": window 3 is not open");
}

TEST(ScriptRunner, ASinkThatGivesNoReasonEndsTheScriptQuietly) {
  struct Ending : ph::InputSink {
    int calls = 0;
    bool deliver(int, const ph::InputEvent&) override {
      ++calls;
      // Clears any error left from earlier, so the refusal carries no reason and the runner has
      // nothing to report.
      platform::SetLastError(platform::ERROR_SUCCESS);
      return false;
    }
  } sink;
  std::vector<std::string> reports;
  ph::ScriptRunner runner(*ph::ParseScript("key a; key b"), sink,
                          [&](const std::string& r) { reports.push_back(r); });
  runner.start();
  runner.join_finished();
  // One call shows that the second key was not even tried after the first refusal.
  EXPECT_EQ(sink.calls, 1);
  EXPECT_TRUE(reports.empty());
}

// A window that closes after taking part of a step (a program that ends on
// the click's press) has answered it: nothing to report. One that is gone
// before a step begins is reported.
TEST(ScriptRunner, AWindowClosingPartWayThroughAStepEndsTheScriptQuietly) {
  // The first key is one event and the click three. With a limit of 2 the click's move is taken
  // and its press refused, so the step had begun and nothing is reported. With a limit of 1 the
  // click's very first event is refused, and that is reported.
  for (const auto& [close_after, reported] : {std::pair{2, false}, std::pair{1, true}}) {
    RecordingSink sink;
    sink.close_after = close_after;
    std::vector<std::string> reports;
    ph::ScriptRunner runner(*ph::ParseScript("key a; click 1 1; key b"), sink,
                            [&](const std::string& r) { reports.push_back(r); });
    runner.start();
    runner.join_finished();
    EXPECT_EQ(sink.got.size(), static_cast<std::size_t>(close_after));
    EXPECT_EQ(reports.size(), reported ? 1u : 0u) << close_after;
  }
}

TEST(ScriptRunner, StopEndsALongWaitAtOnce) {
  RecordingSink sink;
  // No report function is given, as this script is stopped before it delivers anything.
  ph::ScriptRunner runner(*ph::ParseScript("wait 60000; key a"), sink, nullptr);
  runner.start();
  const auto start = std::chrono::steady_clock::now();
  runner.stop();
  // Five seconds leaves room for a slow machine yet is far below the minute asked for, so a stop
  // that sat out the wait would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The interrupted wait must not let the script run on to its key.
  EXPECT_TRUE(sink.got.empty());
  runner.stop();  // again: nothing happens
}

}  // namespace
