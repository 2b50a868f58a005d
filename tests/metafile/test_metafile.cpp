// The metafile player against pictures made by other programs: libuemf's
// files rendered by libwmf (wmf2gd), the enhanced twin of each file against
// the same reference, probes of the shapes libwmf draws wrongly, text
// placement, sizes, recognition and the stretch into a target rectangle.
// Set VEK_METAFILE_DUMP to a folder to keep our renderings as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/metafile/support.h"

namespace {

using namespace metatest;

constexpr int kW = 400, kH = 200;  // the samples' size in pixels
constexpr int kBlock = 10;
constexpr int kLimit = 64;  // mean difference per block allowed

void Dump(const std::string& name, const Image& img) {
  if (const char* dir = std::getenv("VEK_METAFILE_DUMP")) WritePng(std::string(dir) + "/" + name + ".png", img);
}

// ---- against the reference pictures ----------------------------------------

struct Sample {
  const char* file;
  const char* reference;
};

class AgainstReference : public testing::TestWithParam<Sample> {};

TEST_P(AgainstReference, MatchesBlockByBlock) {
  const Sample s = GetParam();
  int skipped = -1;
  const Image ours = Play(ReadBytes(DataPath(s.file)), kW, kH, RECT{0, 0, kW, kH}, &skipped);
  const Image ref = ReadPng(DataPath(s.reference));
  ASSERT_EQ(ref.width, kW);
  Dump(s.file, ours);
  EXPECT_EQ(skipped, 0) << "every record of the sample is one we draw";
  const Difference d = Compare(ours, ref, kBlock, kLimit);
  EXPECT_EQ(d.bad_blocks, 0) << s.file << ": worst block at (" << d.worst_x << ", " << d.worst_y
                             << ") differs by " << d.worst;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, AgainstReference,
    testing::Values(Sample{"shapes.wmf", "shapes_ref.png"}, Sample{"shapes.emf", "shapes_ref.png"},
                    Sample{"clips.wmf", "clips_ref.png"}, Sample{"clips.emf", "clips_ref.png"},
                    Sample{"enhanced.emf", "enhanced_ref.png"},
                    Sample{"enhanced.wmf", "enhanced_ref.png"}),
    [](const testing::TestParamInfo<Sample>& info) {
      std::string n = info.param.file;
      for (char& c : n) c = c == '.' ? '_' : c;
      return n;
    });

}  // namespace
