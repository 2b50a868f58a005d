// The scripted-input language: what each step turns into, the errors a user
// sees, script files, and the runner's timing, window choice and stopping.
#include "platform/user/headless/script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace ph = platform::headless;

namespace {

// Events in a compact form: K<vk>/<ch> for keys, M<msg>@x,y:<buttons> for
// mouse messages, C for a close request, W<ms> and N<window> for the others.
std::string Show(const ph::ParsedScript& script) {
  std::string out;
  char buf[64];
  for (const ph::Step& s : script.steps) {
    if (s.kind == ph::StepKind::kWait) std::snprintf(buf, sizeof buf, "W%d ", s.value), out += buf;
    if (s.kind == ph::StepKind::kWindow)
      std::snprintf(buf, sizeof buf, "N%d ", s.value), out += buf;
    for (const ph::InputEvent& e : s.events) {
      if (e.kind == ph::InputEvent::kKeyDown)
        std::snprintf(buf, sizeof buf, "K%02X/%d ", e.vk, e.ch);
      else if (e.kind == ph::InputEvent::kMouse)
        std::snprintf(buf, sizeof buf, "M%X@%d,%d:%u ", e.message, e.x, e.y, e.keys);
      else
        std::snprintf(buf, sizeof buf, "C ");
      out += buf;
    }
    out += "| ";
  }
  return out;
}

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
      {"# a comment; not a step\n\n  wait 5  \n# another", "W5 | "},
      // Form feeds and vertical tabs are blanks like any other.
      {"wait 1;\f;\v\n\f\ttype\fx\v", "W1 | K58/120 | "},
      {"", ""},
  };
  for (const Case& c : cases) {
    const ph::ParsedScript parsed = ph::ParseScript(c.script);
    EXPECT_EQ(parsed.error, "") << c.script;
    EXPECT_EQ(Show(parsed), c.events) << c.script;
  }
}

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
  };
  for (const Case& c : cases) {
    const ph::ParsedScript parsed = ph::ParseScript(c.script);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.script << " -> " << parsed.error;
    EXPECT_TRUE(parsed.steps.empty()) << c.script;  // a faulty script plays nothing
  }
}

TEST(ScriptParse, AtFileReadsTheScriptFromAFile) {
  const std::string path = ::testing::TempDir() + "vek_script_test.txt";
  std::ofstream(path) << "wait 1\nkey Enter\n";
  std::string text, error;
  ASSERT_TRUE(ph::LoadScriptText("@" + path, &text, &error)) << error;
  EXPECT_EQ(Show(ph::ParseScript(text)), "W1 | K0D/13 | ");
  std::remove(path.c_str());

  ASSERT_TRUE(ph::LoadScriptText("key Enter", &text, &error));
  EXPECT_EQ(text, "key Enter");
  EXPECT_FALSE(ph::LoadScriptText("@/nonexistent/script", &text, &error));
  EXPECT_NE(error.find("cannot read script file \"/nonexistent/script\""), std::string::npos);
}

struct Delivered {
  int window;
  ph::InputEvent event;
  std::chrono::steady_clock::time_point when;
};

class RecordingSink : public ph::InputSink {
 public:
  bool deliver(int window, const ph::InputEvent& e, std::string* error) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (window == refuse_window) {
      *error = "window " + std::to_string(window) + " is not open";
      return false;
    }
    got.push_back({window, e, std::chrono::steady_clock::now()});
    return true;
  }
  std::mutex mutex;
  std::vector<Delivered> got;
  int refuse_window = -100;
};

TEST(ScriptRunner, PlaysStepsInOrderWithTheirWaitsAndWindows) {
  RecordingSink sink;
  std::vector<std::string> reports;
  const auto start = std::chrono::steady_clock::now();
  ph::ScriptRunner runner(ph::ParseScript("key a; wait 150; window 2; key b").steps, sink,
                          [&](const std::string& r) { reports.push_back(r); });
  runner.start();
  runner.join_finished();
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[0].window, -1);
  EXPECT_EQ(sink.got[0].event.ch, 'a');
  EXPECT_EQ(sink.got[1].window, 2);
  EXPECT_EQ(sink.got[1].event.ch, 'b');
  EXPECT_GE(sink.got[1].when - start, std::chrono::milliseconds(150));
  EXPECT_TRUE(reports.empty());
}

TEST(ScriptRunner, AFailedStepIsReportedAndEndsTheScript) {
  RecordingSink sink;
  sink.refuse_window = 3;
  std::vector<std::string> reports;
  ph::ScriptRunner runner(ph::ParseScript("key a; window 3; click 1 1; key b").steps, sink,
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
    bool deliver(int, const ph::InputEvent&, std::string* error) override {
      ++calls;
      error->clear();
      return false;
    }
  } sink;
  std::vector<std::string> reports;
  ph::ScriptRunner runner(ph::ParseScript("key a; key b").steps, sink,
                          [&](const std::string& r) { reports.push_back(r); });
  runner.start();
  runner.join_finished();
  EXPECT_EQ(sink.calls, 1);
  EXPECT_TRUE(reports.empty());
}

TEST(ScriptRunner, StopEndsALongWaitAtOnce) {
  RecordingSink sink;
  ph::ScriptRunner runner(ph::ParseScript("wait 60000; key a").steps, sink, nullptr);
  runner.start();
  const auto start = std::chrono::steady_clock::now();
  runner.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(sink.got.empty());
  runner.stop();  // again: nothing happens
}

}  // namespace
