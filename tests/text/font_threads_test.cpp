// The font engine used from several threads at once: faces resolved and
// glyphs rendered concurrently give the same pixels as one thread alone.
// Depends on the platform layer only.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "bare_page.h"

namespace vektext {
namespace {

TEST(FontThreads, ConcurrentTextMatchesSerialText) {
  const char* text = "The quick brown fox, 0123456789 \xE9\x80!";
  auto draw = [&](BarePage& page, int size) {
    FontPtr f = MakeFont("Times New Roman", size, 0, 400, 0x12, (size % 4) * 900);
    page.dc.font = f.get();
    page.dc.text_align = TA_CENTER | TA_BASELINE;
    TextOutA(&page.dc, 200, 200, text, static_cast<int>(std::strlen(text)));
    page.dc.font = nullptr;
  };
  constexpr int kThreads = 4;
  std::deque<BarePage> serial, parallel;
  for (int i = 0; i < kThreads; ++i) {
    serial.emplace_back(400, 400);
    parallel.emplace_back(400, 400);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { draw(parallel[i], 30 + i); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) draw(serial[i], 30 + i);
  for (int i = 0; i < kThreads; ++i)
    EXPECT_EQ(serial[i].bitmap.storage, parallel[i].bitmap.storage) << i;
}

}  // namespace
}  // namespace vektext
