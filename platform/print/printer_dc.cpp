// The printer device: one PDF page drawn with cairo at the printer's page
// size, in the printer's pixels, then spooled to CUPS or written to a file.
// Pictures go in at their own resolution and are scaled by the page's
// transformation with nearest-neighbour sampling, so that the printer sees
// every source pixel as a sharp square. Depends on cairo, platform/gdi and
// print_internal.h.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/font/code_page.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "platform/print/print.h"
#include "platform/print/print_internal.h"

namespace platform::print {

namespace {

// The printer's default font: a plain sans-serif face of 12 points.
constexpr double kDefaultFontPoints = 12.0;

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// cairo gives every page a transparency group, although nothing on ours is
// transparent. PostScript drivers (Ghostscript's ps2write in CUPS) turn a
// page with such a group into one bitmap of the whole sheet at the printer's
// resolution: large, slow, and the picture resampled. The group is blanked
// out with spaces of the same length, so every offset in the file's
// cross-reference table stays right.
void DropPageGroups(std::string* pdf) {
  static constexpr std::string_view kGroup =
      "   /Group <<\n"
      "      /Type /Group\n"
      "      /S /Transparency\n"
      "      /I true\n"
      "      /CS /DeviceRGB\n"
      "   >>\n";
  for (std::size_t at = pdf->find(kGroup); at != std::string::npos;
       at = pdf->find(kGroup, at + kGroup.size())) {
    pdf->replace(at, kGroup.size() - 1, kGroup.size() - 1, ' ');
  }
}

}  // namespace

struct PrinterDC::State {
  Target target;
  PageSetup page;
  std::string name;  // the document's, also the job's
  std::string pdf;
  int job = 0;  // the print server's number once spooled
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool finished = false;

  ~State() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
  bool ok() const {
    return cr != nullptr && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }
};

PrinterDC::PrinterDC(std::unique_ptr<State> state) : state_(std::move(state)) {}
PrinterDC::~PrinterDC() = default;

std::unique_ptr<PrinterDC> PrinterDC::Create(const Target& target) {
  auto state = std::make_unique<State>();
  state->target = target;
  if (target.printer.empty()) {
    state->page = SystemPaper();
  } else if (!QueryPrinter(target.printer, &state->page)) {
    return nullptr;
  }
  return std::unique_ptr<PrinterDC>(new PrinterDC(std::move(state)));
}

int PrinterDC::GetDeviceCaps(int index) const {
  const PageSetup& p = state_->page;
  switch (index) {
    case LOGPIXELSX:
      return p.dpi_x;
    case LOGPIXELSY:
      return p.dpi_y;
    case HORZRES:
      return static_cast<int>(p.width_pt * p.dpi_x / 72.0);
    case VERTRES:
      return static_cast<int>(p.height_pt * p.dpi_y / 72.0);
    case RASTERCAPS:
      return RC_BITBLT;
    default:
      return 0;
  }
}

int PrinterDC::StartDoc(std::string_view document_name) {
  State& s = *state_;
  if (s.surface != nullptr) return -1;
  s.surface = cairo_pdf_surface_create_for_stream(AppendToString, &s.pdf, s.page.width_pt,
                                                  s.page.height_pt);
  if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) return -1;
  s.name = std::string(document_name);
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_TITLE, s.name.c_str());
  s.cr = cairo_create(s.surface);
  // User units are the printer's pixels from here on.
  cairo_scale(s.cr, 72.0 / s.page.dpi_x, 72.0 / s.page.dpi_y);
  return s.ok() ? 1 : -1;
}

int PrinterDC::StartPage() {
  return state_->ok() ? 1 : 0;
}

BOOL PrinterDC::TextOutA(int x, int y, std::string_view text) {
  State& s = *state_;
  if (!s.ok()) return FALSE;
  cairo_save(s.cr);
  cairo_select_font_face(s.cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // The same 12 points across and down, also when the two resolutions differ.
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, kDefaultFontPoints * s.page.dpi_x / 72.0,
                          kDefaultFontPoints * s.page.dpi_y / 72.0);
  cairo_set_font_matrix(s.cr, &size);
  cairo_font_extents_t extents;
  cairo_font_extents(s.cr, &extents);
  cairo_set_source_rgb(s.cr, 0, 0, 0);
  cairo_move_to(s.cr, x, y + extents.ascent);
  cairo_show_text(s.cr, TextToUtf8(text).c_str());
  cairo_restore(s.cr);
  return s.ok() ? TRUE : FALSE;
}

BOOL PrinterDC::StretchBlt(int x, int y, int width, int height, HDC source, int sx, int sy,
                           int swidth, int sheight) {
  State& s = *state_;
  if (!s.ok() || source == nullptr || source->bitmap == nullptr ||
      source->bitmap->bits_pixel != 32 || swidth <= 0 || sheight <= 0 || width == 0 ||
      height == 0) {
    return FALSE;
  }
  const Bitmap& from = *source->bitmap;
  // An owned copy of the source rectangle: the document is written out
  // later, when the memory surface may be gone. Outside the bitmap: black.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, swidth, sheight);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return FALSE;
  }
  cairo_surface_flush(image);
  unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::memset(rows, 0, static_cast<std::size_t>(stride) * sheight);
  const long long x0 = std::max<long long>(sx, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(sx) + swidth, from.width);
  for (int row = 0; row < sheight && x0 < x1; ++row) {
    const long long fy = static_cast<long long>(sy) + row;
    if (fy < 0 || fy >= from.height) continue;
    const std::uint32_t* in = const_cast<Bitmap&>(from).row(static_cast<int>(fy)) + x0;
    std::memcpy(rows + static_cast<std::size_t>(row) * stride + (x0 - sx) * 4, in,
                static_cast<std::size_t>(x1 - x0) * 4);
  }
  cairo_surface_mark_dirty(image);

  cairo_save(s.cr);
  cairo_translate(s.cr, x, y);
  cairo_scale(s.cr, static_cast<double>(width) / swidth, static_cast<double>(height) / sheight);
  cairo_set_source_surface(s.cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(s.cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(s.cr, 0, 0, swidth, sheight);
  cairo_fill(s.cr);
  cairo_restore(s.cr);
  cairo_surface_destroy(image);
  return s.ok() ? TRUE : FALSE;
}

int PrinterDC::EndPage() {
  State& s = *state_;
  if (!s.ok()) return 0;
  cairo_show_page(s.cr);
  return s.ok() ? 1 : 0;
}

int PrinterDC::EndDoc() {
  State& s = *state_;
  if (s.surface == nullptr || s.finished) return 0;
  cairo_surface_finish(s.surface);
  s.finished = cairo_surface_status(s.surface) == CAIRO_STATUS_SUCCESS;
  if (s.finished) DropPageGroups(&s.pdf);
  return s.finished ? 1 : 0;
}

bool PrinterDC::Spool() {
  State& s = *state_;
  if (!s.finished) {
    SetLastErrorReason(ERROR_WRITE_FAULT, "The document could not be made");
    return false;
  }
  if (s.target.printer.empty()) {
    return WriteFileAtomic(s.target.pdf_path, s.pdf);  // the reason is the last error
  }
  return SubmitPdf(s.target.printer, s.pdf, s.name, &s.job);
}

std::optional<std::string> PrinterDC::HeldNotice() const {
  const State& s = *state_;
  if (s.target.printer.empty() || s.job <= 0) return std::nullopt;
  const std::optional<PrinterStatus> status = QueryStatus(s.target.printer);
  if (!status || status->state != PrinterStatus::State::kStopped) return std::nullopt;
  std::string notice = "The printer \"" + s.target.printer + "\" is stopped";
  notice += status->message.empty() ? "." : ": " + status->message + ".";
  const std::optional<bool> waits = JobWaits(s.job);
  if (!waits) {
    notice += " The page was sent to its queue.";
  } else if (*waits) {
    notice += " The page waits in its queue and prints when the printer is started again.";
  } else {
    notice += " The page is no longer in its queue; print it again once the printer works.";
  }
  return notice;
}

}  // namespace platform::print
