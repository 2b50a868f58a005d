// Unit tests of the X11 backend's pure helpers: key symbols to virtual keys,
// Windows-1252 conversions, UTF-8 decoding and double-click detection.
// Depends on x11_keys.h and the X key symbol names.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "platform/user/x11/x11_keys.h"

using namespace platform;
using namespace platform::x11;

namespace {

TEST(X11Keys, KeySymbolsMapToVirtualKeys) {
  struct Case {
    unsigned long keysym;
    WPARAM vk;
  };
  const Case cases[] = {
      {XK_a, 'A'},
      {XK_Z, 'Z'},
      {XK_7, '7'},
      {XK_F1, VK_F1},
      {XK_F9, VK_F9},
      {XK_F12, VK_F12},
      {XK_Home, VK_HOME},
      {XK_Left, VK_LEFT},
      {XK_Next, VK_NEXT},
      {XK_Delete, VK_DELETE},
      {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN},
      // Keypad with Num Lock off acts as the navigation keys; its 5 is Clear.
      {XK_KP_Home, VK_HOME},
      {XK_KP_Up, VK_UP},
      {XK_KP_Begin, VK_CLEAR},
      {XK_KP_Insert, VK_INSERT},
      {XK_KP_Delete, VK_DELETE},
      // With Num Lock on they are keypad digits, which queue characters.
      {XK_KP_5, 0x65},
      {XK_Shift_L, VK_SHIFT},
      {XK_ISO_Left_Tab, VK_TAB},
      {XK_Menu, VK_APPS},
      {XK_eacute, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysymToVirtualKey(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(X11Keys, NavigationAndFunctionKeysCarryNoCharacter) {
  for (WPARAM vk : {VK_DELETE, VK_HOME, VK_CLEAR, VK_F1, VK_F12, VK_SHIFT, VK_APPS}) {
    EXPECT_TRUE(IsCharacterlessKey(vk)) << vk;
  }
  for (WPARAM vk : {VK_RETURN, VK_BACK, VK_ESCAPE, VK_TAB, VK_SPACE, WPARAM('A'), WPARAM(0)}) {
    EXPECT_FALSE(IsCharacterlessKey(vk)) << vk;
  }
}

TEST(X11Keys, Windows1252RoundTripsThroughUnicode) {
  // One table serves keys, titles, glyphs and scripts: every byte comes back,
  // the five undefined ones through the C1 controls of their number.
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
    auto back = UnicodeToCp1252(u);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(Cp1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(UnicodeToCp1252(0x20AC), std::optional<unsigned char>(0x80));  // euro
  EXPECT_EQ(UnicodeToCp1252(0xE9), std::optional<unsigned char>(0xE9));    // e acute
  EXPECT_FALSE(UnicodeToCp1252(0x0416).has_value());                       // Cyrillic Zhe
  EXPECT_FALSE(UnicodeToCp1252(0x0080).has_value());  // the C1 control whose byte is the euro
}

TEST(X11Keys, TitlesBecomeUtf8) {
  EXPECT_EQ(Cp1252ToUtf8("Gr\xFC\xDF"
                         "e \x80"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC");
  EXPECT_EQ(Cp1252ToUtf8(""), "");
}

TEST(X11Keys, Utf8DecodingRejectsMalformedInput) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), U"a\u00E9\u20AC\U0001F600");
  const char32_t bad = 0xFFFD;
  EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string(1, bad));            // truncated at the end
  EXPECT_EQ(DecodeUtf8("\xE2\x82x"), (std::u32string{bad, U'x'}));  // truncated in between
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(1, bad));        // overlong '/'
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), std::u32string(1, bad));    // a surrogate
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            (std::u32string{bad, U'b'}));  // never a lead byte
}

TEST(X11Keys, KeySymbolsGiveUnicodeWithoutAnInputMethod) {
  EXPECT_EQ(KeysymToUnicode(XK_a), U'a');
  EXPECT_EQ(KeysymToUnicode(XK_eacute), 0xE9u);
  EXPECT_EQ(KeysymToUnicode(XK_EuroSign), 0x20ACu);
  EXPECT_EQ(KeysymToUnicode(0x1000416), 0x416u);  // a Unicode key symbol
  EXPECT_EQ(KeysymToUnicode(XK_Home), 0u);
}

TEST(X11Keys, DoubleClicksNeedTheSameButtonNearbyAndSoon) {
  struct Case {
    const char* what;
    DoubleClickDetector::Press second;
    bool dbl;
  };
  const DoubleClickDetector::Press first{1, 100, 100, 10000, 0};
  const Case cases[] = {
      {"quick, same place", {1, 100, 100, 10080, 0}, true},
      {"at the time limit", {1, 100, 100, 10500, 0}, true},
      {"too late", {1, 100, 100, 10501, 0}, false},
      {"two pixels away", {1, 102, 98, 10080, 0}, true},
      {"three pixels away", {1, 103, 100, 10080, 0}, false},
      {"another button", {3, 100, 100, 10080, 0}, false},
      // Synthetic events carry time 0: the local clock decides.
      {"synthetic, soon", {1, 100, 100, 0, 300}, true},
      {"synthetic, late", {1, 100, 100, 0, 900}, false},
  };
  for (const Case& c : cases) {
    DoubleClickDetector d;
    DoubleClickDetector::Press p = first;
    if (c.second.server_time == 0) p.server_time = 0;  // both synthetic
    EXPECT_FALSE(d.press(p)) << c.what;
    EXPECT_EQ(d.press(c.second), c.dbl) << c.what;
  }
}

TEST(X11Keys, AThirdQuickClickIsAPlainClickAgain) {
  DoubleClickDetector d;
  EXPECT_FALSE(d.press({1, 5, 5, 1000, 0}));
  EXPECT_TRUE(d.press({1, 5, 5, 1100, 0}));
  EXPECT_FALSE(d.press({1, 5, 5, 1200, 0}));
  EXPECT_TRUE(d.press({1, 5, 5, 1300, 0}));
}

TEST(X11Keys, ServerTimeWrapsAround) {
  DoubleClickDetector d;
  EXPECT_FALSE(d.press({1, 5, 5, 0xFFFFFF00u, 0}));
  EXPECT_TRUE(d.press({1, 5, 5, 0x00000010u, 0}));  // 0x110 ms later
}

}  // namespace
