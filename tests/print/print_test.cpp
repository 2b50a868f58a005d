// Printing pages on a real CUPS server (a private one per test, with PDF
// queues) and to PDF files: the placement and size of the title and the
// picture on the printed page, the picture's pixels, the printer choice
// across calls, cancelling, "Save as PDF...", refused jobs and the window
// menu's print commands. The PDFs are read back with poppler's tools.
#include <climits>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "platform/print/print.h"
#include "tests/print/cups_server.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

// Runs a poppler tool on a PDF; a broken file shows only on stderr.
::testing::AssertionResult Poppler(const std::string& command, std::string* out) {
  const CommandRun r = RunCommand(command);
  *out = r.out;
  if (r.rc != 0 || !r.err.empty()) {
    return ::testing::AssertionFailure() << command << ": rc " << r.rc << ", " << r.err;
  }
  return ::testing::AssertionSuccess();
}

// Pixels of a PPM (P6, 8 bits) as RGB (red in bits 0..7).
struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
Ppm ParsePpm(const std::string& bytes) {
  Ppm p;
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  in >> magic >> p.width >> p.height >> max;
  in.get();
  if (magic != "P6" || max != 255) return {};
  const std::size_t at = static_cast<std::size_t>(in.tellg());
  for (std::size_t i = 0; i < static_cast<std::size_t>(p.width) * p.height; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 3 * i);
    p.rgb.push_back(b[0] | (b[1] << 8) | (b[2] << 16));
  }
  return p;
}

// A square of the printed page at the printer's 600 dpi, (x, y) its
// top-left corner in printer pixels.
Ppm RenderAt600(const std::string& pdf, int x, int y, int size) {
  std::string out;
  EXPECT_TRUE(Poppler("pdftoppm -r 600 -aa no -aaVector no -x " + std::to_string(x) + " -y " +
                          std::to_string(y) + " -W " + std::to_string(size) + " -H " +
                          std::to_string(size) + " '" + pdf + "'",
                      &out));
  return ParsePpm(out);
}

constexpr std::uint32_t kPaper = 0xFFFFFF;

// The picture's rectangle on the page, in printer pixels at 600 dpi: its
// corner pixels are inked and their outer neighbours are paper. `slack`:
// how many printer pixels an edge may move, where the print path rounds
// (PostScript with coordinates of 1/720 inch) or the renderer rounds out a
// source pixel that covers part of a printer pixel.
void ExpectPictureAt(const std::string& pdf, int left, int top, int width, int height,
                     int slack = 0) {
  const int m = 2 + slack;  // the corner sits at (m, m) of each square
  const Ppm tl = RenderAt600(pdf, left - m, top - m, 2 * m);
  ASSERT_EQ(tl.width, 2 * m);
  EXPECT_NE(tl.at(m + slack, m + slack), kPaper) << "top-left pixel";
  EXPECT_EQ(tl.at(m - 1 - slack, m + slack), kPaper) << "left of the picture";
  EXPECT_EQ(tl.at(m + slack, m - 1 - slack), kPaper) << "above the picture";
  const Ppm br = RenderAt600(pdf, left + width - m, top + height - m, 2 * m);
  ASSERT_EQ(br.width, 2 * m);
  EXPECT_NE(br.at(m - 1 - slack, m - 1 - slack), kPaper) << "bottom-right pixel";
  EXPECT_EQ(br.at(m + slack, m - 1 - slack), kPaper) << "right of the picture";
  EXPECT_EQ(br.at(m - 1 - slack, m + slack), kPaper) << "below the picture";
}

::testing::AssertionResult OnePage(const std::string& info) {
  if (std::regex_search(info, std::regex("Pages: +1\n"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << info;
}

// The pictures in a PDF as `pdfimages -list` gives them: width, height.
std::vector<std::pair<int, int>> ImageSizes(const std::string& pdf) {
  std::string out;
  EXPECT_TRUE(Poppler("pdfimages -list '" + pdf + "'", &out));
  std::vector<std::pair<int, int>> sizes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    int page = 0, num = 0, w = 0, h = 0;
    std::string type;
    if (f >> page >> num >> type >> w >> h && type == "image") sizes.emplace_back(w, h);
  }
  return sizes;
}

// The first picture's pixels, exactly as the PDF holds them.
Ppm ExtractImage(const std::string& pdf, const std::string& dir) {
  std::string out;
  EXPECT_TRUE(Poppler("pdfimages -f 1 -l 1 '" + pdf + "' '" + dir + "/img'", &out));
  return ParsePpm(RunCommand("cat '" + dir + "/img-000.ppm'").out);
}

// Where a word of the page's text lies, in points: xMin, yMin.
std::optional<std::pair<double, double>> WordAt(const std::string& pdf, const std::string& word) {
  std::string out;
  if (!Poppler("pdftotext -bbox '" + pdf + "' -", &out)) return std::nullopt;
  const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
  std::smatch m;
  if (!std::regex_search(out, m, re)) return std::nullopt;
  return std::make_pair(std::stod(m[1]), std::stod(m[2]));
}

class Print : public PageWindow {
 protected:
  void SetUp() override {
    PageWindow::SetUp();
    const std::string why = cups_.Start();
    if (!why.empty()) GTEST_SKIP() << "no private CUPS server: " << why;
  }
  void TearDown() override {
    PageWindow::TearDown();
    cups_.Stop();
  }
  // Prints and waits for the job; the PDF it made.
  std::string PrintedPdf() {
    const auto titles = cups_.WaitForJobs(1);
    EXPECT_TRUE(titles.has_value()) << "the job did not complete";
    if (!titles) return {};
    EXPECT_EQ(titles->back(), "Windows VEK");
    return cups_.NewestPdf();
  }

  PrivateCups cups_;
};

// A 600 by 400 block 7 inches wide at 0.75 inch margins on a 600 dpi
// printer: the title at (450, 450), the picture at (450, 600), 4200 by
// 2800 printer pixels, its own 600 by 400 pixels unchanged in the PDF.
TEST_F(Print, SevenInchesWideUnderTheTitle) {
  DrawPicture();
  vektest::choose_printer(cups_.queue().c_str());
  printimage("Quorvel", 7.0, 0.75, 0.75, 0, 0, 599, 399, true, nullptr);
  const std::string pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  std::string info;
  ASSERT_TRUE(Poppler("pdfinfo '" + pdf + "'", &info));
  EXPECT_TRUE(OnePage(info));
  EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;  // the queue's A4

  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::pair<int, int>>{{600, 400}}));
  const Ppm image = ExtractImage(pdf, dir_.path().string());
  ASSERT_EQ(image.width, 600);
  ASSERT_EQ(image.height, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) ASSERT_EQ(image.at(x, y), PictureAt(x, y)) << x << ", " << y;
  }
  ExpectPictureAt(pdf, 450, 600, 4200, 2800, 1);  // exact on the document: SaveAsPdf

  // The title's cell starts at 450 / 600 inch = 54 points.
  const auto title = WordAt(pdf, "Quorvel");
  ASSERT_TRUE(title.has_value());
  EXPECT_NEAR(title->first, 54.0, 1.0);
  EXPECT_NEAR(title->second, 54.0, 3.0);
}

TEST_F(Print, WithoutTitleThePictureTakesItsPlace) {
  DrawPicture();
  vektest::choose_printer(cups_.queue().c_str());
  printimage("", 7.0, 0.75, 0.75, 0, 0, 599, 399, true, nullptr);
  const std::string pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  ExpectPictureAt(pdf, 450, 450, 4200, 2800, 1);
  std::string text;
  ASSERT_TRUE(Poppler("pdftotext '" + pdf + "' -", &text));
  EXPECT_EQ(text.find_first_not_of("\f\n "), std::string::npos) << text;
}

// On a printer of 600 by 300 dpi the picture keeps its shape: 7 inches
// wide, its height in proportion, the title a quarter inch above it.
TEST_F(Print, UnevenResolutionKeepsTheShape) {
  const std::string uneven = "vekuneven" + std::to_string(::getpid());
  ASSERT_TRUE(cups_.AddQueue(uneven, 600, 300));
  ASSERT_EQ(PrivateCups::Resolution(uneven), "600x300");
  DrawPicture();
  vektest::choose_printer(uneven.c_str());
  printimage("Quorvel", 7.0, 0.75, 0.75, 0, 0, 599, 399, true, nullptr);
  const std::string pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  ExpectPictureAt(pdf, 450, 600, 4200, 2800, 1);  // rendered at 600 dpi both ways
  const auto title = WordAt(pdf, "Quorvel");
  ASSERT_TRUE(title.has_value());
  EXPECT_NEAR(title->first, 54.0, 1.0);
  EXPECT_NEAR(title->second, 54.0, 3.0);
}

// The dialog offers every destination; a cancelled dialog prints nothing
// and a printer it does not offer is refused.
TEST_F(Print, DialogOffersTheDestinationsAndCancelPrintsNothing) {
  const std::string other = "vekother" + std::to_string(::getpid());
  ASSERT_TRUE(cups_.AddQueue(other, 300));
  vektest::cancel_dialog();
  printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  testing::internal::CaptureStderr();
  vektest::choose_printer("nosuchprinter");
  printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("offers no printer"), std::string::npos);
  EXPECT_EQ(cups_.JobCount(), 0);

  vektest::choose_printer(other.c_str());
  printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  const auto titles = cups_.WaitForJobs(1);
  ASSERT_TRUE(titles.has_value());
  EXPECT_EQ(*titles, std::vector<std::string>{"Windows VEK"});
}

TEST_F(Print, RefusedJobShowsCupsReason) {
  ASSERT_EQ(RunCommand("cupsreject " + cups_.queue()).rc, 0);
  vektest::choose_printer(cups_.queue().c_str());
  testing::internal::CaptureStderr();
  printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error:"), std::string::npos) << err;
  EXPECT_NE(err.find("not accepting jobs"), std::string::npos) << err;
  EXPECT_EQ(cups_.JobCount(), 0);
}

// A stopped queue takes the job and keeps it: the user is told why, and
// that the page waits; started again, the queue prints it.
TEST_F(Print, StoppedPrinterSaysWhyAndThatThePageWaits) {
  ASSERT_EQ(RunCommand("cupsdisable -r 'paper jam in tray 2' " + cups_.queue()).rc, 0);
  vektest::choose_printer(cups_.queue().c_str());
  testing::internal::CaptureStderr();
  printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: The printer \"" + cups_.queue() + "\" is stopped: paper jam in tray 2."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("waits in its queue"), std::string::npos) << err;
  ASSERT_EQ(RunCommand("cupsenable " + cups_.queue()).rc, 0);
  const auto titles = cups_.WaitForJobs(1);
  ASSERT_TRUE(titles.has_value()) << "the page did not wait in the queue";
  EXPECT_EQ(*titles, std::vector<std::string>{"Windows VEK"});
}

// The print list shows each queue's state in words.
TEST_F(Print, TheListGivesEachQueuesState) {
  const std::string stopped = "vekstopped" + std::to_string(::getpid());
  const std::string refusing = "vekrefusing" + std::to_string(::getpid());
  ASSERT_TRUE(cups_.AddQueue(stopped, 300));
  ASSERT_TRUE(cups_.AddQueue(refusing, 300));
  ASSERT_EQ(RunCommand("cupsdisable -r 'out of toner' " + stopped).rc, 0);
  ASSERT_EQ(RunCommand("cupsreject " + refusing).rc, 0);
  std::map<std::string, std::string> states;
  for (const auto& p : platform::print::EnumPrinters()) {
    states[p.name] = platform::print::StateInWords(p);
  }
  EXPECT_EQ(states[cups_.queue()], "idle");
  EXPECT_EQ(states[stopped], "stopped: out of toner");
  EXPECT_EQ(states[refusing], "idle, refusing jobs");
}

// "Print 7\" wide..." prints the visual page, one column and one row
// larger, under the window's title.
TEST_F(Print, MenuPrintsTheVisualPageSevenInchesWide) {
  DrawPicture();
  setactivepage(1);
  vektest::choose_printer(cups_.queue().c_str());
  ASSERT_TRUE(vektest::inject_syscommand(window_, 3));
  ASSERT_TRUE(vektest::wait_idle(window_));
  const std::string pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::pair<int, int>>{{641, 481}}));
  const Ppm image = ExtractImage(pdf, dir_.path().string());
  ASSERT_EQ(image.width, 641);
  EXPECT_EQ(image.at(0, 0), PictureAt(0, 0));
  EXPECT_EQ(image.at(640, 480), 0u);  // beyond the page: black
  // 7 inches of 641 pixels: 4200 printer pixels wide, 3151 high.
  ExpectPictureAt(pdf, 450, 600, 4200, 3151, 1);
  const auto title = WordAt(pdf, "Saved");
  ASSERT_TRUE(title.has_value());
  EXPECT_NEAR(title->first, 54.0, 1.0);
}

// ---- Without a printer --------------------------------------------------------------------

class SaveAsPdf : public PageWindow {};

// With no print server the dialog offers no printer, and "Save as PDF..."
// writes the page to the file chosen.
TEST_F(SaveAsPdf, WritesTheDocumentToTheFile) {
  ::setenv("CUPS_SERVER", (dir_ / "no-server.sock").c_str(), 1);
  DrawPicture();
  const std::string pdf = dir_ / "page.pdf";
  vektest::answer_dialog(pdf.c_str());
  printimage("Saved page", 4.5, 1.0, 1.0, 0, 0, 599, 399, true, nullptr);
  std::string info;
  ASSERT_TRUE(Poppler("pdfinfo '" + pdf + "'", &info));
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Windows VEK\n"))) << info;
  EXPECT_TRUE(OnePage(info));
  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::pair<int, int>>{{600, 400}}));
  // At 600 dpi: the picture 2700 by 1800 at one inch and a quarter down.
  ExpectPictureAt(pdf, 600, 750, 2700, 1800, 1);
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"page.pdf"});
}

// A printed title is read as all text is: UTF-8 or Windows-1252.
TEST_F(SaveAsPdf, TitlesInUtf8AndWindows1252PrintTheSameWords) {
  ::setenv("CUPS_SERVER", (dir_ / "no-server.sock").c_str(), 1);
  for (const char* title : {"Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\xE9 \x80" "5"}) {
    const std::string pdf = dir_ / "title.pdf";
    vektest::answer_dialog(pdf.c_str());
    printimage(title, 2.0, 0.75, 0.75, 0, 0, 9, 9, true, nullptr);
    std::string text;
    ASSERT_TRUE(Poppler("pdftotext '" + pdf + "' -", &text));
    EXPECT_NE(text.find("Caf\xC3\xA9 \xE2\x82\xAC" "5"), std::string::npos) << text;
  }
}

// The document itself, before any print path has rounded it: the title's
// cell at (450, 450) and the picture at (450, 600), or at (450, 450) without
// a title, 4200 by 2800 printer pixels exactly.
TEST_F(SaveAsPdf, PlacesTitleAndPictureExactly) {
  ::setenv("CUPS_SERVER", (dir_ / "no-server.sock").c_str(), 1);
  DrawPicture();
  struct Case {
    const char* title;
    int picture_top;
  } cases[] = {{"Quorvel", 600}, {"", 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string pdf = dir_ / "part.pdf";
    vektest::answer_dialog(pdf.c_str());
    printimage(c.title, 7.0, 0.75, 0.75, 0, 0, 599, 399, true, nullptr);
    ExpectPictureAt(pdf, 450, c.picture_top, 4200, 2800);
    if (*c.title != '\0') {
      const auto title = WordAt(pdf, c.title);
      ASSERT_TRUE(title.has_value());
      EXPECT_NEAR(title->first, 54.0, 0.5);
      EXPECT_NEAR(title->second, 54.0, 2.0);
    }
  }
}

TEST_F(SaveAsPdf, CancelledDialogPrintsNothing) {
  ::setenv("CUPS_SERVER", (dir_ / "no-server.sock").c_str(), 1);
  vektest::cancel_dialog();
  printimage(nullptr, 7.0, 0.75, 0.75, 0, 0, 99, 99, true, nullptr);
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  EXPECT_TRUE(Names(dir_.path()).empty());
}

}  // namespace
}  // namespace printtest
