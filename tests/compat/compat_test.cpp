// The compatibility layer in-process on the headless backend: the palette
// calls, the old number-to-text extras, the keyboard and mouse services of
// int86 and bioskey, the table of keys held (GetAsyncKeyState, GetKeyState),
// the script steps that hold keys, character sizes above 10, and conio on a
// standard output that is no terminal.
// Depends on the library, the compatibility headers, the testing interface
// and the platform's input and script internals.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "compat/bios.h"
#include "compat/conio.h"
#include "compat/dos.h"
#include "compat/graphics.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"
#include "platform/kernel/kernel.h"
#include "platform/user/headless/script.h"
#include "platform/user/inspect.h"

namespace {

// The setenv call runs during static initialization, ahead of the test bodies, so the backend is
// already chosen when the first initwindow runs. The last argument, 1, replaces a value that was
// in the environment before.
const bool kHeadless = setenv("VEK_BACKEND", "headless", 1) == 0;

// Gives each test its own window at 100, 50 on the screen. If SetUp fails its assertion,
// GoogleTest skips the test body but still calls TearDown, so closegraph runs either way.
class Compat : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(120, 80, "compat", 100, 50);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(); }

  // A key going down (or up) alone, as a window system delivers it, and
  // handled by the window.
  void key(int vk, bool down, int ch = -1) {
    // In lParam the low word is the repeat count, here 1. A key-up also has bits 30 and 31 set
    // (the key was down, and is now being released), hence 0xC0000001. A character of -1 goes with
    // keys that type nothing.
    platform::MSG m{};
    m.hwnd = vek::WindowHandle(window_);
    m.message = down ? platform::WM_KEYDOWN : platform::WM_KEYUP;
    m.wParam = static_cast<platform::WPARAM>(vk);
    m.lParam = down ? 1 : static_cast<platform::LPARAM>(0xC0000001u);
    m.character = ch;
    ASSERT_TRUE(platform::PostInputMessageTo(m));
    settle();
  }
  // Waits until the window has worked off its input, so that the next check sees the result. A
  // failed ASSERT in a helper returns from that helper alone: the test body goes on, with the
  // failure recorded.
  void settle() { ASSERT_TRUE(vektest::wait_idle(window_)); }

  int window_ = -1;
};

// ---- Palette ------------------------------------------------------------------------------

TEST_F(Compat, PaletteCallsChangeTheEntriesForLaterDrawing) {
  putpixel(1, 1, RED);
  setrgbpalette(RED, 10, 20, 30);
  // The packing has blue in the high byte and red in the low one: 30, 20, 10 become 0x1E, 0x14,
  // 0x0A.
  EXPECT_EQ(converttorgb(RED), 0x1E140A);
  putpixel(2, 1, RED);
  setpalette(BLUE, EGA_BROWN);  // a default colour: the library's own brown
  setpalette(CYAN, 36);         // 0b100100: red at two thirds and at one third
  setpalette(GREEN, COLOR(1, 2, 3));
  EXPECT_EQ(converttorgb(BLUE), converttorgb(BROWN));
  // Two thirds of 255 is 170 and one third is 85. Together they make 255, full red, in the low
  // byte.
  EXPECT_EQ(converttorgb(CYAN), 0x0000FF);
  EXPECT_EQ(converttorgb(GREEN), 0x030201);
  settle();
  EXPECT_EQ(vektest::screen_pixel(window_, 1, 1), 0x000080u);  // drawn before: as it was
  EXPECT_EQ(vektest::screen_pixel(window_, 2, 1), 0x1E140Au);

  palettetype p{};
  getpalette(&p);
  EXPECT_EQ(p.size, 16);
  EXPECT_EQ(p.colors[BLUE], EGA_BROWN);
  EXPECT_EQ(p.colors[CYAN], 36);
  EXPECT_EQ(getpalettesize(), 16);

  // -1 leaves an entry as it is; the rest go back to the defaults.
  palettetype back = *getdefaultpalette();
  back.colors[CYAN] = -1;
  setallpalette(&back);
  getpalette(&p);
  EXPECT_EQ(p.colors[BLUE], EGA_BLUE);
  EXPECT_EQ(p.colors[CYAN], 36);
  EXPECT_EQ(p.colors[BROWN], EGA_BROWN);
  // RED got its colour from setrgbpalette and not from a palette number, so setallpalette has to
  // replace that direct colour as well.
  EXPECT_EQ(converttorgb(RED), 0x000080);
  // An entry of -1 means "leave it" to setallpalette and is no error, while setpalette refuses
  // negative numbers such as -2.
  EXPECT_EQ(graphresult(), grOk);

  // CYAN still holds 36 here, because the -1 above spared it; graphdefaults has to reset that
  // entry too.
  graphdefaults();
  getpalette(&p);
  EXPECT_EQ(std::memcmp(p.colors, getdefaultpalette()->colors, 16), 0);
}

TEST_F(Compat, PaletteRefusesBadNumbersAndSaysSo) {
  // The numbers tried lie just outside the ranges: entry 16 follows the last one, 15, and colour
  // 64 follows the largest six-bit value, 63. The colour of RED is kept to show that a refused
  // call changes nothing.
  const int before = converttorgb(RED);
  setpalette(16, 1);
  EXPECT_EQ(graphresult(), grError);
  setpalette(RED, 64);
  EXPECT_EQ(graphresult(), grError);
  setpalette(RED, -2);
  EXPECT_EQ(graphresult(), grError);
  setrgbpalette(-1, 1, 2, 3);
  EXPECT_EQ(graphresult(), grError);
  EXPECT_EQ(converttorgb(RED), before);
  // A null record has to be tolerated; returning at all is what is tested.
  getpalette(nullptr);
  setallpalette(nullptr);
}

// ---- Old standard-library extras ----------------------------------------------------------

TEST(CompatExtras, NumbersToText) {
  char text[80];
  struct Case {
    long value;
    int base;
    const char* expected;
  };
  // The minus sign belongs to base 10 alone; in base 16, -1 is written as its 32-bit pattern,
  // eight f's. 35 is the largest single digit, z. INT_MIN has no positive counterpart in an int,
  // so plain negation would overflow. Bases 1 and 37 lie just outside 2 to 36 and give an empty
  // text.
  const Case ints[] = {{255, 16, "ff"}, {-5, 10, "-5"}, {-1, 16, "ffffffff"},         {0, 2, "0"},
                       {5, 2, "101"},   {35, 36, "z"},  {INT_MIN, 10, "-2147483648"}, {7, 1, ""},
                       {7, 37, ""}};
  for (const Case& c : ints) {
    EXPECT_STREQ(itoa(static_cast<int>(c.value), text, c.base), c.expected) << c.value;
  }
  // These texts hold for a 64-bit long: LONG_MIN is minus 2 to the 63rd, and -1 in base 16 takes
  // sixteen f's.
  EXPECT_STREQ(ltoa(LONG_MIN, text, 10), "-9223372036854775808");
  EXPECT_STREQ(ltoa(-1L, text, 16), "ffffffffffffffff");
  EXPECT_STREQ(ultoa(ULONG_MAX, text, 10), "18446744073709551615");
  EXPECT_EQ(itoa(1, nullptr, 10), nullptr);
}

TEST(CompatExtras, RandomStaysInItsRange) {
  randomize();
  for (int i = 0; i < 1000; ++i) {
    const int r = random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
  // No number is both at least 0 and below such a bound, so 0 is the agreed answer.
  EXPECT_EQ(random(0), 0);
  EXPECT_EQ(random(-3), 0);
}

// ---- Keyboard and mouse services -------------------------------------------------------------

TEST_F(Compat, KeyboardServicePeeksReadsAndReportsShifts) {
  REGS r{};
  r.h.ah = 1;
  int86(0x16, &r, &r);
  EXPECT_TRUE(r.x.flags & 0x40) << "no key: zero flag set";
  EXPECT_EQ(bioskey(1), 0);

  ASSERT_TRUE(vektest::inject_keydown(window_, 0x26));  // Up: 0 then 72 in the queue
  ASSERT_TRUE(vektest::inject_char(window_, 'q'));
  settle();
  REGS peek{};
  peek.h.ah = 1;
  int86(0x16, &peek, &peek);
  EXPECT_FALSE(peek.x.flags & 0x40);
  // The scan code is in the high byte and the character in the low one: Up has scan code 72, or
  // 0x48, and no character, which gives 0x4800.
  EXPECT_EQ(peek.x.ax, 0x4800);
  EXPECT_EQ(bioskey(1), 0x4800);  // still there
  REGS read{};
  read.h.ah = 0;
  // The read has to take both queue items of the Up key, the 0 and the 72, as one key. If the 72
  // stayed behind, the next bioskey would return it in place of q.
  EXPECT_EQ(int86(0x16, &read, &read), 0x4800);
  EXPECT_EQ(bioskey(0), 0x1071);  // q: scan code 0x10
  EXPECT_EQ(kbhit(), 0);

  key(0x10, true);  // Shift held
  key(0x14, true);  // Caps Lock pressed: toggled on
  key(0x14, false);
  REGS shift{};
  shift.h.ah = 2;
  int86(0x16, &shift, &shift);
  // Bit 0x02 is set while Shift is down. Bit 0x40 is the Caps Lock toggle, which changes on the
  // press and outlasts the release, so both are set here: 0x42.
  EXPECT_EQ(shift.h.al, 0x02 | 0x40);
  EXPECT_EQ(bioskey(2), 0x02 | 0x40);
  key(0x10, false);
  key(0x14, true);  // toggled off again
  key(0x14, false);
  EXPECT_EQ(bioskey(2), 0);
}

TEST_F(Compat, MouseServiceAnswersFromTheWindowsMouse) {
  REGS r{};
  r.x.ax = 0;
  int86(0x33, &r, &r);
  // The reset service answers 0xFFFF when there is a mouse driver, and the number of buttons in
  // bx.
  EXPECT_EQ(r.x.ax, 0xFFFF);
  EXPECT_EQ(r.x.bx, 3);

  ASSERT_TRUE(vektest::inject_mouse(window_, WM_MOUSEMOVE, 30, 40));
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONDOWN, 30, 40, 1));
  settle();
  r = REGS{};
  r.x.ax = 3;
  int86(0x33, &r, &r);
  EXPECT_EQ(r.x.bx & 1, 1);
  EXPECT_EQ(r.x.cx, 30);
  EXPECT_EQ(r.x.dx, 40);

  r = REGS{};
  // On the way in, bx picks the button, and the cleared REGS leaves it 0 for the left one. On the
  // way out, ax holds the buttons down now, bx the presses counted, and cx and dx the place of the
  // last press.
  r.x.ax = 5;  // presses of the left button
  int86(0x33, &r, &r);
  EXPECT_EQ(r.x.ax & 1, 1);  // held now
  EXPECT_EQ(r.x.bx, 1);
  EXPECT_EQ(r.x.cx, 30);
  EXPECT_EQ(r.x.dx, 40);
  r = REGS{};
  r.x.ax = 5;
  int86(0x33, &r, &r);
  EXPECT_EQ(r.x.bx, 0) << "taken by the first call";

  ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONUP, 31, 41));
  settle();
  r = REGS{};
  r.x.ax = 3;
  int86(0x33, &r, &r);
  EXPECT_EQ(r.x.bx, 0);

  r = REGS{};
  r.x.ax = 4;
  r.x.cx = 7;
  r.x.dx = 9;
  int86(0x33, &r, &r);
  // There is no settle() before these reads: the new place has to be visible as soon as int86
  // returns.
  EXPECT_EQ(mousex(), 7);
  EXPECT_EQ(mousey(), 9);

  r = REGS{};
  r.x.ax = 0x99;
  int86(0x33, &r, &r);
  EXPECT_EQ(r.x.cflag, 1) << "an unknown service says so";
  r = REGS{};
  // With ax 0 this would be a valid mouse reset under 0x33, so the refusal here comes from the
  // interrupt number.
  int86(0x21, &r, &r);
  EXPECT_EQ(r.x.cflag, 1);
}

// ---- Keys held ----------------------------------------------------------------------------------

TEST_F(Compat, KeysAndButtonsHeldAreSeenWhileHeldOnly) {
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  key(VK_LEFT, true);
  // The result is a 16-bit signed value, so "down" makes it negative. The mask turns it into a
  // plain 0x8001 for the comparison.
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT) & 0xFFFF, 0x8001) << "down, and pressed since last asked";
  // This message has the same lParam as the first press, with bit 30 clear. Nothing in it marks a
  // repeat; the key already being held has to tell.
  key(VK_LEFT, true);  // a repeat is no new press
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT) & 0xFFFF, 0x8000);
  EXPECT_LT(GetKeyState(VK_LEFT), 0);
  key(VK_LEFT, false);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);

  key('A', true);
  key('A', false);
  EXPECT_EQ(GetAsyncKeyState('A'), 1) << "pressed and released since last asked";
  EXPECT_EQ(GetAsyncKeyState('A'), 0);

  key(VK_CONTROL, true);
  EXPECT_LT(GetAsyncKeyState(VK_LCONTROL), 0) << "left and right keys answer for the pair";
  key(VK_CONTROL, false);
  // Only the sign is checked, because the low bit may still report the press made since this key
  // was last asked about.
  EXPECT_GE(GetAsyncKeyState(VK_RCONTROL), 0);

  ASSERT_TRUE(vektest::inject_mouse(window_, WM_RBUTTONDOWN, 5, 5, 2));
  settle();
  EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_RBUTTONUP, 5, 5));
  settle();
  EXPECT_GE(GetAsyncKeyState(VK_RBUTTON), 0);

  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

// A mouse-move handler that holds the window thread until the test lets it
// go: input queued meanwhile has reached the window but is not yet handled.
std::mutex gate_lock;
std::condition_variable gate_changed;
// Both flags are guarded by gate_lock. The handler sets gate_entered and the test sets gate_open,
// and each announces its change through gate_changed.
bool gate_entered = false, gate_open = false;

void HoldingHandler(int, int) {
  std::unique_lock<std::mutex> hold(gate_lock);
  gate_entered = true;
  gate_changed.notify_all();
  // Waiting gives up the lock, so the test can see gate_entered and set gate_open. The limit of 30
  // seconds keeps a failed test from holding the window thread for good.
  gate_changed.wait_for(hold, std::chrono::seconds(30), [] { return gate_open; });
}

// Every reader of held state answers from what the window has handled: a
// button is never reported held at a position from before its press, nor
// Shift held before the keys queued ahead of it are in the key queue.
TEST_F(Compat, HeldStateNeverRunsAheadOfWhatTheWindowHandled) {
  registermousehandler(WM_MOUSEMOVE, HoldingHandler);
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_MOUSEMOVE, 5, 6));
  {
    std::unique_lock<std::mutex> hold(gate_lock);
    // Once the handler has been entered, the move to 5, 6 is the input in progress, and whatever
    // is queued from here on stays unhandled.
    ASSERT_TRUE(gate_changed.wait_for(hold, std::chrono::seconds(30), [] { return gate_entered; }));
  }
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONDOWN, 30, 40, 1));
  // The message is posted by hand because key() ends in settle(), which waits for an idle window,
  // and the window thread is held in the handler.
  platform::MSG shift{};
  shift.hwnd = vek::WindowHandle(window_);
  shift.message = platform::WM_KEYDOWN;
  shift.wParam = VK_SHIFT;
  shift.lParam = 1;
  shift.character = -1;
  ASSERT_TRUE(platform::PostInputMessageTo(shift));

  auto position = [] {
    REGS r{};
    r.x.ax = 3;
    int86(0x33, &r, &r);
    return std::vector<int>{r.x.bx, r.x.cx, r.x.dx};
  };
  EXPECT_EQ(position(), (std::vector<int>{0, 5, 6})) << "the press is not handled yet";
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(bioskey(2) & 0x02, 0);

  {
    // Changing the flag under the lock means the handler cannot miss the notice between testing
    // the flag and going to sleep.
    std::lock_guard<std::mutex> hold(gate_lock);
    gate_open = true;
  }
  gate_changed.notify_all();
  settle();
  EXPECT_EQ(position(), (std::vector<int>{1, 30, 40}));
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(bioskey(2) & 0x02, 0x02);

  registermousehandler(WM_MOUSEMOVE, nullptr);
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONUP, 30, 40));
  key(VK_SHIFT, false);
  // The button release was queued ahead of the Shift release, so the settle() inside key() covers
  // both.
  EXPECT_EQ(position(), (std::vector<int>{0, 30, 40}));
}

TEST_F(Compat, CursorPositionIsOnTheScreenAndFollowsTheMouse) {
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_MOUSEMOVE, 10, 20));
  settle();
  POINT a{};
  ASSERT_EQ(GetCursorPos(&a), 1);
  ASSERT_TRUE(vektest::inject_mouse(window_, WM_MOUSEMOVE, 15, 27));
  settle();
  POINT b{};
  ASSERT_EQ(GetCursorPos(&b), 1);
  // The unknown frame size is in both positions and cancels out: 15 - 10 is 5 and 27 - 20 is 7.
  EXPECT_EQ(b.x - a.x, 5);
  EXPECT_EQ(b.y - a.y, 7);
  // The smallest x accepted is 110, the window's left edge plus 10; a frame may push it further
  // right.
  EXPECT_GT(a.x, 100 + 10 - 1) << "the window's left edge is at 100";
  EXPECT_GT(a.y, 50 + 20 - 1);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
  EXPECT_EQ(GetCursorPos(nullptr), 0);
}

TEST(CompatScript, DownAndUpWithAKeyNameHoldAndReleaseIt) {
  using platform::headless::InputEvent;
  // After "down" or "up" a name means a key, while two numbers mean the place of a mouse button.
  const auto script = platform::headless::ParseScript("down Left; up left; down a; down 1 2");
  ASSERT_TRUE(script) << platform::LastErrorReason();
  ASSERT_EQ(script->steps.size(), 4u);
  auto first = [&](int step) { return script->event(script->steps[step], 0); };
  EXPECT_EQ(first(0).kind, InputEvent::kKeyHold);
  EXPECT_EQ(first(0).vk, 0x25);
  EXPECT_EQ(first(1).kind, InputEvent::kKeyRelease);
  EXPECT_EQ(first(2).vk, 'A');
  EXPECT_EQ(first(2).ch, 'a');
  // One step can stand for several events, so this looks at the last of them, at index count - 1.
  EXPECT_EQ(script->event(script->steps[3], script->steps[3].count - 1).kind, InputEvent::kMouse)
      << "still the mouse button";
  EXPECT_FALSE(platform::headless::ParseScript("down nokey"));
  EXPECT_NE(platform::LastErrorReason().find("unknown key"), std::string::npos);
}

// ---- Text ---------------------------------------------------------------------------------------

TEST_F(Compat, CharacterSizesAboveTenGrowInProportion) {
  for (int font : {DEFAULT_FONT, TRIPLEX_FONT, BOLD_FONT}) {
    settextstyle(font, HORIZ_DIR, 10);
    const int ten = textheight("H");
    settextstyle(font, HORIZ_DIR, 20);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(textheight("H"), 2 * ten) << font;
    settextstyle(font, HORIZ_DIR, 15);
    // Multiplying before dividing keeps the half: a height of 15 gives 45 / 2, or 22, where 3 / 2
    // on its own would be 1.
    EXPECT_EQ(textheight("H"), ten * 3 / 2) << font;
  }
  textsettingstype ts{};
  gettextsettings(&ts);
  EXPECT_EQ(ts.charsize, 15);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, -1);
  EXPECT_EQ(graphresult(), grError);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, INT_MAX);  // clamped on the way, never overflowed
  outtextxy(1, 1, "x");
  EXPECT_GT(textheight("X"), 0);
}

// ---- Lower-case records, mouse pointer form, messages
// --------------------------------------------

TEST_F(Compat, ConventionalRecordsReadTheSameSettings) {
  setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
  setfillstyle(HATCH_FILL, YELLOW);
  setviewport(5, 6, 50, 60, 1);
  arc(10, 10, 0, 90, 5);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  linesettingstype ls{};
  fillsettingstype fs{};
  viewporttype vp{};
  arccoordstype ac{};
  textsettingstype ts{};
  getlinesettings(&ls);
  getfillsettings(&fs);
  getviewsettings(&vp);
  getarccoords(&ac);
  gettextsettings(&ts);
  EXPECT_EQ(ls.linestyle, DASHED_LINE);
  EXPECT_EQ(ls.thickness, THICK_WIDTH);
  EXPECT_EQ(fs.pattern, HATCH_FILL);
  EXPECT_EQ(fs.color, YELLOW);
  EXPECT_EQ(vp.left, 5);
  EXPECT_EQ(vp.bottom, 60);
  EXPECT_EQ(vp.clip, 1);
  // The centre is reported relative to the viewport: 10 as passed to arc, not 15 with the left
  // edge added. The start point lies at angle 0, one radius to the right: 10 + 5 is 15.
  EXPECT_EQ(ac.x, 10);
  EXPECT_EQ(ac.xstart, 15);
  EXPECT_EQ(ts.horiz, CENTER_TEXT);

  ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONDOWN, 3, 4, 1));
  settle();
  int x = 0, y = 0;
  // Clicks are in window coordinates. The viewport starting at 5, 6 does not shift them, and a
  // click outside it still counts.
  getmouseclick(WM_LBUTTONDOWN, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  char* message = grapherrormsg(grError);
  ASSERT_NE(message, nullptr);
  // Parentheses around the name keep a function-like macro from expanding, so this calls the
  // function itself.
  EXPECT_STREQ(message, (::grapherrormsg)(grError));
  EXPECT_EQ(grapherrormsg(1), nullptr);
}

// ---- conio without a terminal -------------------------------------------------------------------

TEST(CompatConsole, WithoutATerminalOnlyTheTextIsWritten) {
  testing::internal::CaptureStdout();
  clrscr();
  textcolor(RED | BLINK);
  textbackground(BLUE);
  // Columns and rows count from 1. "a5b" and "cd" carry the cursor from column 3 to 8, and the
  // newline then puts it at column 1 of row 5, although no cursor movement reaches the output.
  gotoxy(3, 4);
  cprintf("a%db", 5);
  cputs("cd");
  putch('\n');
  normvideo();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a5bcd\n");
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 5);
  gotoxy(0, 0);  // off the screen: the cursor stays
  EXPECT_EQ(wherey(), 5);
}

}  // namespace
