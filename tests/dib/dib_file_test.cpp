// Bitmap files: what SaveDIB writes and returns, that a save replaces a file
// only with a complete new one, what ReadDIBFile and LoadDIB read, and files
// of another program (ImageMagick) in every BMP variant, each compared pixel
// for pixel with that program's own decoding.
#include <sys/stat.h>

#include "dib_helpers.h"

namespace dibtest {
namespace {

std::uint32_t gradient(int x, int y) {
  return (x * 5 & 255) << 16 | (y * 5 & 255) << 8 | ((x + y) & 255);
}

BITMAPFILEHEADER file_header(const std::vector<std::uint8_t>& bytes) {
  BITMAPFILEHEADER h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

TEST(DibFile, SavedFileOfA51By51DibIs8010Bytes) {
  Folder folder;
  Dib dib(make_dib24(51, 51, gradient));
  ASSERT_EQ(SaveDIB(dib.handle, folder.file("a.bmp").c_str()), 0);
  const std::vector<std::uint8_t> bytes = read_file(folder.file("a.bmp"));
  ASSERT_EQ(bytes.size(), 8010u);
  const BITMAPFILEHEADER h = file_header(bytes);
  EXPECT_EQ(h.bfType, 0x4D42);
  EXPECT_EQ(h.bfSize, 8010u);
  EXPECT_EQ(h.bfReserved1, 0);
  EXPECT_EQ(h.bfReserved2, 0);
  EXPECT_EQ(h.bfOffBits, 54u);
  // biSizeImage was 0: the computed size is written and kept in the DIB.
  EXPECT_EQ(dib.header().biSizeImage, 7956u);
  EXPECT_EQ(std::memcmp(bytes.data() + 14, GlobalLock(dib.handle), 8010 - 14), 0);
  GlobalUnlock(dib.handle);

  Dib back(LoadDIB(folder.file("a.bmp").c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(dib24_pixels(back.handle), dib24_pixels(dib.handle));
  EXPECT_EQ(folder.names().size(), 1u);  // no temporary file left behind
}

TEST(DibFile, EightBitDibWithoutColourCountWritesTheWholeTable) {
  Folder folder;
  Dib dib(CreateDIB(5, 3, 8));
  ASSERT_EQ(SaveDIB(dib.handle, folder.file("b.bmp").c_str()), 0);
  const std::vector<std::uint8_t> bytes = read_file(folder.file("b.bmp"));
  EXPECT_EQ(file_header(bytes).bfOffBits, 1078u);
  EXPECT_EQ(bytes.size(), 1078u + 8 * 3);
  // Read back, the DIB states its 256 colours.
  Dib back(LoadDIB(folder.file("b.bmp").c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back.header().biClrUsed, 256u);
}

TEST(DibFile, SaveChecksTheDibBeforeTouchingTheFile) {
  Folder folder;
  const std::string name = folder.file("keep.bmp");
  write_file(name, {'o', 'l', 'd'});
  EXPECT_EQ(SaveDIB(nullptr, name.c_str()), 20);
  EXPECT_EQ(SaveDIB(nullptr, folder.file("none.bmp").c_str()), 20);
  // A header that is not a 40-byte information header: 0, nothing written.
  Dib core(CreateDIB(4, 4, 24));
  std::uint32_t twelve = 12;
  std::memcpy(GlobalLock(core.handle), &twelve, 4);
  GlobalUnlock(core.handle);
  EXPECT_EQ(SaveDIB(core.handle, name.c_str()), 0);
  EXPECT_EQ(SaveDIB(core.handle, folder.file("core.bmp").c_str()), 0);
  // Run-length data said to be larger than the block: refused unread.
  Dib coded(CreateDIB(4, 4, 8));
  BITMAPINFOHEADER h = coded.header();
  h.biCompression = BI_RLE8;
  h.biSizeImage = 1u << 20;
  std::memcpy(GlobalLock(coded.handle), &h, sizeof h);
  GlobalUnlock(coded.handle);
  EXPECT_EQ(SaveDIB(coded.handle, name.c_str()), 3);
  // Uncompressed rows beyond the block likewise.
  Dib wide(CreateDIB(4, 4, 24));
  h = wide.header();
  h.biWidth = 400;
  std::memcpy(GlobalLock(wide.handle), &h, sizeof h);
  GlobalUnlock(wide.handle);
  EXPECT_EQ(SaveDIB(wide.handle, name.c_str()), 3);

  EXPECT_EQ(read_file(name), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.bmp"});
}

TEST(DibFile, SaveReplacesAFileWholeOrNotAtAll) {
  Folder folder;
  const std::string name = folder.file("pic.bmp");
  write_file(name, std::vector<std::uint8_t>(100000, 0xAB));
  chmod(name.c_str(), 0640);
  Dib dib(make_dib24(20, 10, gradient));
  ASSERT_EQ(SaveDIB(dib.handle, name.c_str()), 0);
  EXPECT_EQ(read_file(name).size(), 54u + 60 * 10);
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions
  EXPECT_EQ(folder.names().size(), 1u);

  // A save through a symbolic link replaces the file it points to.
  const std::string link = folder.file("link.bmp");
  ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);
  Dib other(make_dib24(3, 3, gradient));
  ASSERT_EQ(SaveDIB(other.handle, link.c_str()), 0);
  EXPECT_EQ(read_file(name).size(), 54u + 12 * 3);
  struct stat lst {};
  ASSERT_EQ(lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  // A file that cannot be created: 4, and the folder is left as it was.
  EXPECT_EQ(SaveDIB(dib.handle, folder.file("no/such/folder.bmp").c_str()), 4);
  EXPECT_EQ(SaveDIB(dib.handle, folder.path().c_str()), 4);  // a folder's name
  EXPECT_EQ(SaveDIB(dib.handle, ""), 4);
  EXPECT_EQ(folder.names().size(), 2u);
}

TEST(DibFile, ReadingChecksTheFileHeader) {
  Folder folder;
  Dib dib(make_dib24(6, 4, gradient));
  ASSERT_EQ(SaveDIB(dib.handle, folder.file("ok.bmp").c_str()), 0);
  std::vector<std::uint8_t> bytes = read_file(folder.file("ok.bmp"));

  std::vector<std::uint8_t> wrong = bytes;
  wrong[0] = 'M';
  wrong[1] = 'B';
  write_file(folder.file("mb.bmp"), wrong);
  EXPECT_EQ(LoadDIB(folder.file("mb.bmp").c_str()), nullptr);

  // bfOffBits 0: the rows follow the header and table.
  std::vector<std::uint8_t> zero = bytes;
  std::memset(zero.data() + 10, 0, 4);
  write_file(folder.file("zero.bmp"), zero);
  Dib read(LoadDIB(folder.file("zero.bmp").c_str()));
  ASSERT_TRUE(read);
  EXPECT_EQ(dib24_pixels(read.handle), dib24_pixels(dib.handle));

  // An 8-bit file whose biClrUsed is 0 reads as 256 colours.
  Dib eight(CreateDIB(3, 2, 8));
  ASSERT_EQ(SaveDIB(eight.handle, folder.file("e.bmp").c_str()), 0);
  Dib e(LoadDIB(folder.file("e.bmp").c_str()));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.header().biClrUsed, 256u);
  EXPECT_EQ(GlobalSize(e.handle), 40u + 1024u + 8u);

  // ReadDIBFile from an open file, at its start.
  HANDLE file = CreateFileA(folder.file("ok.bmp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Dib fromfile(ReadDIBFile(file));
  EXPECT_EQ(CloseHandle(file), 1);
  ASSERT_TRUE(fromfile);
  EXPECT_EQ(dib24_pixels(fromfile.handle), dib24_pixels(dib.handle));
  EXPECT_EQ(ReadDIBFile(nullptr), nullptr);
  EXPECT_EQ(ReadDIBFile(INVALID_HANDLE_VALUE), nullptr);
  EXPECT_EQ(CreateFileA(folder.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);  // a folder is no file to read
}

TEST(DibFile, LoadingAMissingFileSaysSoOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadDIB("/nonexistent/vek/missing.bmp"), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Error: File not found\n");
  // A file that opens but is no bitmap gives null without a message.
  Folder folder;
  write_file(folder.file("text.bmp"), {'h', 'e', 'l', 'l', 'o'});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadDIB(folder.file("text.bmp").c_str()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Files written by ImageMagick (and variants derived from its files, see
// data/make_data.sh), against ImageMagick's decoding of each.
TEST(DibFile, FilesOfAnotherProgramReadPixelForPixel) {
  struct Case {
    const char* name;
    int bits;  // as the DIB in memory holds it
    std::uint32_t compression;
  } cases[] = {
      {"p1", 1, BI_RGB},      {"p4", 4, BI_RGB},       {"p4rle", 4, BI_RLE4},
      {"p8", 8, BI_RGB},      {"p8_256", 8, BI_RGB},   {"p8rle", 8, BI_RLE8},
      {"p8td", 8, BI_RGB},    {"p16_555", 16, BI_RGB}, {"p16_565", 24, BI_RGB},
      {"p16_40", 24, BI_RGB}, {"p24", 24, BI_RGB},     {"p24td", 24, BI_RGB},
      {"p24v4", 24, BI_RGB},  {"p24v5", 24, BI_RGB},   {"p32v5", 32, BI_RGB},
      {"p32rgb", 32, BI_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    const Pixels want = read_ppm(data_file(std::string(c.name) + ".ppm"), &w, &h);
    ASSERT_FALSE(want.empty());
    Dib dib(LoadDIB(data_file(std::string(c.name) + ".bmp").c_str()));
    ASSERT_TRUE(dib);
    const BITMAPINFOHEADER hd = dib.header();
    EXPECT_EQ(hd.biSize, 40u);  // also for the 108 and 124-byte headers
    EXPECT_EQ(hd.biWidth, w);
    EXPECT_EQ(hd.biHeight, h);  // top-down files come out bottom-up
    EXPECT_EQ(hd.biBitCount, c.bits);
    EXPECT_EQ(hd.biCompression, c.compression);
    Bitmap bitmap(DIBToBitmap(dib.handle, nullptr));
    ASSERT_NE(bitmap.handle, nullptr);
    const Pixels got = bitmap_pixels(bitmap.handle);
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != want[i] && wrong++ < 3) {
        ADD_FAILURE() << "(" << i % w << "," << i / w << "): " << std::hex << got[i] << " not "
                      << want[i];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // The core header (the 12-byte header of the oldest files) is refused.
  EXPECT_EQ(LoadDIB(data_file("core.bmp").c_str()), nullptr);
}

}  // namespace
}  // namespace dibtest
