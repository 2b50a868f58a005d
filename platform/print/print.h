// Printing: CUPS destinations, and the printer device a page is printed on,
// which draws one page of PDF with cairo at the printer's page size and
// resolution and then hands it to CUPS (or writes it to a file). Depends on
// platform/gdi (the memory surfaces a picture is copied from); libcups and
// cairo stay inside this folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::print {

// ---- Destinations -----------------------------------------------------------
// What a destination is doing, as the print server says.
struct PrinterStatus {
  enum class State { kIdle, kPrinting, kStopped };
  std::string name;  // "name" or "name/instance"
  State state = State::kIdle;
  bool accepting = true;  // takes new jobs into its queue
  std::string message;    // the server's words on the state ("paper jam in tray 2")
};
// The state in a few words for a list: "idle", "printing", "stopped: paper
// jam in tray 2", "refusing jobs".
std::string StateInWords(const PrinterStatus& status);
// The destinations CUPS offers, each with its state; empty when there is no
// server or no printer.
std::vector<PrinterStatus> EnumPrinters();
// The state of one destination, or nothing when the server does not say.
std::optional<PrinterStatus> QueryStatus(const std::string& printer);
// The destination CUPS takes when none is named ($PRINTER, lpoptions, the
// server's default), or nothing.
std::optional<std::string> DefaultPrinter();

// ---- The printer device ---------------------------------------------------------
// Where a document goes: a CUPS destination, or a PDF file when `printer` is
// empty.
struct Target {
  std::string printer;
  std::string pdf_path;
};

// GetDeviceCaps indices.
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;  // page width in device pixels
constexpr int VERTRES = 10;
constexpr int RC_BITBLT = 1;

// A printer device context. Coordinates are the printer's pixels; the page
// is one PDF page of the printer's media size. Documents are made in memory;
// EndDoc closes the document and Spool then delivers it, so that a caller
// can leave its own locks between the two.
class PrinterDC {
 public:
  // Nothing when the destination cannot be asked for its resolution and
  // page size; the last error says why.
  static std::unique_ptr<PrinterDC> Create(const Target& target);
  ~PrinterDC();
  PrinterDC(const PrinterDC&) = delete;
  PrinterDC& operator=(const PrinterDC&) = delete;

  int GetDeviceCaps(int index) const;
  // -1 when the document cannot be started.
  int StartDoc(std::string_view document_name);
  int StartPage();
  // Text in the printer's default font, its cell's top-left corner at
  // (x, y); read as the library reads all text (platform::ReadText).
  BOOL TextOutA(int x, int y, std::string_view text);
  // Copies a rectangle of a memory surface (32 bits per pixel) stretched to
  // the destination rectangle, pixel for pixel at the source's resolution
  // and without smoothing.
  BOOL StretchBlt(int x, int y, int width, int height, HDC source, int sx, int sy, int swidth,
                  int sheight);
  int EndPage();
  int EndDoc();
  // Sends the finished document to the printer or writes the file (in
  // place of the old one only when complete). False when it could not; the
  // last error gives the reason CUPS or the file system gave.
  bool Spool();
  // After a Spool to a printer: why the page is not printing now, in the
  // user's words (the printer is stopped, with the server's reason, and
  // whether the page waits in its queue), or nothing.
  std::optional<std::string> HeldNotice() const;

  struct State;

 private:
  explicit PrinterDC(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::print
