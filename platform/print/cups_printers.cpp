// CUPS destinations: the list with each one's state, the default, what a
// printer reports of its resolution and page size, and the delivery of a
// PDF job. The server is whatever libcups finds (CUPS_SERVER, client.conf,
// the local socket). Failures follow platform/README.md: a false or empty
// result, and the reason in the last error.
// Depends on libcups, the kernel's last error and print_internal.h.
#include <cups/cups.h>
#include <cups/ipp.h>
#include <cups/pwg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/kernel/kernel.h"
#include "platform/print/print.h"
#include "platform/print/print_internal.h"

namespace platform::print {

namespace {

// cupsGetNamedDest takes the name and the instance separately.
struct DestName {
  // Both parts are plain copies, so they outlive the string they were cut from; an empty instance
  // means the name had none.
  std::string name;
  std::string instance;
};
// Cuts at the first slash: "laser/draft" gives the name "laser" and the instance "draft", while
// "laser" alone gives an empty instance. FullName joins the two again, so a name shown in the list
// can be handed back to Dest.
DestName SplitName(const std::string& full) {
  const std::size_t slash = full.find('/');
  if (slash == std::string::npos) return {full, {}};
  return {full.substr(0, slash), full.substr(slash + 1)};
}

std::string FullName(const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance != nullptr) name += std::string("/") + dest.instance;
  return name;
}

// Owns one destination looked up by its full name. The lookup can fail, so callers test get() for
// null before using it; the pointer is valid only while this object lives.
class Dest {
 public:
  explicit Dest(const std::string& full) {
    const DestName n = SplitName(full);
    // An empty instance has to become a null pointer, which is how CUPS marks a destination
    // without one.
    dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, n.name.c_str(),
                             n.instance.empty() ? nullptr : n.instance.c_str());
  }
  ~Dest() {
    // cupsGetNamedDest returns an array of one, hence the count of 1.
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
  }
  // A copy would free the same destination twice.
  Dest(const Dest&) = delete;
  Dest& operator=(const Dest&) = delete;
  cups_dest_t* get() const { return dest_; }

 private:
  cups_dest_t* dest_ = nullptr;
};

// Lets a unique_ptr free an IPP message on each return path of the functions that hold one.
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

// Gives the text of the latest CUPS failure, so it has to be read before another CUPS call
// replaces it. A null or empty text becomes a general sentence, so that a reason is never blank.
std::string LastCupsError() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print server did not answer";
}

// Every printing failure is a write to a device that did not happen; the
// reason says which and why.
bool Fail(const std::string& reason) {
  // Returning false from here lets callers record the reason and leave in one statement.
  SetLastErrorReason(ERROR_WRITE_FAULT, reason);
  return false;
}

// Get-Printer-Attributes for `wanted`; null when the server did not answer.
template <std::size_t N>
Ipp AskPrinterAttributes(const cups_dest_t& dest, const char* const (&wanted)[N]) {
  // The destination's own URI comes first, since a queue need not be at the local address
  // assembled below.
  const char* uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
  char made[1024];
  if (uri == nullptr) {
    // Uses only dest.name: an instance is a set of saved options on the client's side, not a queue
    // the server knows.
    httpAssembleURIf(HTTP_URI_CODING_ALL, made, sizeof made, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", dest.name);
    uri = made;
  }
  // ippNewRequest already adds the charset and language attributes that must open the operation
  // group; the target URI has to follow them.
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  // N is deduced from the caller's array, so the count cannot drift from the list of keywords.
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(N), nullptr, wanted);
  // cupsDoRequest frees the request whether or not it succeeds, so only the response needs an
  // owner.
  Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  // Successful IPP codes end at this one and greater values are errors. Dropping an error response
  // leaves callers a single test, for null.
  if (response && ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    response.reset();
  }
  return response;
}

// Anything but processing or stopped counts as idle, including a value of 0, which atoi gives for
// text that is not a number.
PrinterStatus::State StateOf(int ipp_state) {
  switch (ipp_state) {
    case IPP_PSTATE_PROCESSING:
      return PrinterStatus::State::kPrinting;
    case IPP_PSTATE_STOPPED:
      return PrinterStatus::State::kStopped;
    default:
      return PrinterStatus::State::kIdle;
  }
}

// The state the destination list carries; the server's words on a stopped
// printer (printer-state-message) are not in it and are asked for.
PrinterStatus StatusOf(const cups_dest_t& dest) {
  // Starts as idle and accepting; an option the destination lacks leaves that default in place.
  PrinterStatus status;
  status.name = FullName(dest);
  if (const char* state = cupsGetOption("printer-state", dest.num_options, dest.options)) {
    status.state = StateOf(std::atoi(state));
  }
  if (const char* accepting =
          cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options)) {
    // Only the exact word "false" means that jobs are refused; other text counts as accepting.
    status.accepting = std::strcmp(accepting, "false") != 0;
  }
  // The extra request is a round trip to the server, so it is made for stopped printers alone. If
  // it fails, the message stays empty and the state is still reported.
  if (status.state == PrinterStatus::State::kStopped) {
    static const char* const kWanted[] = {"printer-state-message"};
    if (Ipp response = AskPrinterAttributes(dest, kWanted)) {
      ipp_attribute_t* m = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
      const char* text = m != nullptr ? ippGetString(m, 0, nullptr) : nullptr;
      if (text != nullptr) status.message = text;
    }
  }
  return status;
}

// Media sizes come in hundredths of a millimetre.
constexpr double PointsOf(int hundredths_mm) {
  // One inch is 2540 hundredths of a millimetre and 72 points: an A4 width of 21000 gives 21000 *
  // 72 / 2540, about 595.28 points.
  return hundredths_mm * 72.0 / 2540.0;
}

// media-col-default -> media-size -> x-dimension, y-dimension. The plain
// media-default keyword can be empty after a page-size change, so it is only
// the second choice.
bool ReadMedia(ipp_t* response, PageSetup* page) {
  if (ipp_attribute_t* col =
          ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
    ipp_t* media = ippGetCollection(col, 0);
    ipp_attribute_t* size = ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* dims = size != nullptr ? ippGetCollection(size, 0) : nullptr;
    ipp_attribute_t* x = dims ? ippFindAttribute(dims, "x-dimension", IPP_TAG_INTEGER) : nullptr;
    ipp_attribute_t* y = dims ? ippFindAttribute(dims, "y-dimension", IPP_TAG_INTEGER) : nullptr;
    // Both sides must be present and positive before either is stored, so the page never gets one
    // new side and one old. Otherwise the keyword below is tried.
    if (x != nullptr && y != nullptr && ippGetInteger(x, 0) > 0 && ippGetInteger(y, 0) > 0) {
      page->width_pt = PointsOf(ippGetInteger(x, 0));
      page->height_pt = PointsOf(ippGetInteger(y, 0));
      return true;
    }
  }
  if (ipp_attribute_t* keyword = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
    const char* name = ippGetString(keyword, 0, nullptr);
    // The keyword is a standard size name; one the PWG table cannot resolve leaves the page
    // untouched and the result false.
    if (pwg_media_t* m = name != nullptr ? pwgMediaForPWG(name) : nullptr) {
      page->width_pt = PointsOf(m->width);
      page->height_pt = PointsOf(m->length);
      return true;
    }
  }
  return false;
}

// Writes to the page only once both values are known to be usable, so a false result leaves the
// caller's resolution as it was.
bool ReadResolution(ipp_t* response, PageSetup* page) {
  ipp_attribute_t* attr =
      ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION);
  if (attr == nullptr) return false;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    // Converts dots per centimetre to dots per inch, rounding to the nearest: 118 * 2.54 is
    // 299.72, and adding 0.5 before the cut gives 300.
    x = static_cast<int>(x * 2.54 + 0.5);
    y = static_cast<int>(y * 2.54 + 0.5);
  }
  if (x <= 0 || y <= 0) return false;
  page->dpi_x = x;
  page->dpi_y = y;
  return true;
}

}  // namespace

// The parts are added in a fixed order: a stopped printer that takes no jobs and has the message
// "paper jam" reads "stopped, refusing jobs: paper jam". A message is shown only for the stopped
// state.
std::string StateInWords(const PrinterStatus& status) {
  std::string words;
  switch (status.state) {
    case PrinterStatus::State::kIdle:
      words = "idle";
      break;
    case PrinterStatus::State::kPrinting:
      words = "printing";
      break;
    case PrinterStatus::State::kStopped:
      words = "stopped";
      break;
  }
  if (!status.accepting) words += ", refusing jobs";
  if (status.state == PrinterStatus::State::kStopped && !status.message.empty()) {
    words += ": " + status.message;
  }
  return words;
}

// StatusOf may ask the server again for each stopped printer, so the time taken grows with their
// number. The results are copies, which is why the CUPS array can be freed before returning.
std::vector<PrinterStatus> EnumPrinters() {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<PrinterStatus> printers;
  for (int i = 0; i < n; ++i) printers.push_back(StatusOf(dests[i]));
  cupsFreeDests(n, dests);
  return printers;
}

std::optional<PrinterStatus> QueryStatus(const std::string& printer) {
  Dest dest(printer);
  if (dest.get() == nullptr) return std::nullopt;
  return StatusOf(*dest.get());
}

std::optional<std::string> DefaultPrinter() {
  // With no name and no instance CUPS looks up the user's default destination.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) return std::nullopt;
  std::string name = FullName(*dest);
  cupsFreeDests(1, dest);
  return name;
}

// A printer that does not say gets 300 dpi; a page size it does not say,
// the system's paper.
bool QueryPrinter(const std::string& printer, PageSetup* page) {
  Dest dest(printer);
  if (dest.get() == nullptr) {
    return Fail("The printer \"" + printer + "\" is not available: " + LastCupsError());
  }
  static const char* const kWanted[] = {"printer-resolution-default", "media-col-default",
                                        "media-default"};
  Ipp response = AskPrinterAttributes(*dest.get(), kWanted);
  if (!response) {
    return Fail("The printer \"" + printer + "\" did not answer: " + LastCupsError());
  }
  *page = SystemPaper();
  // Replaces the 600 dpi that SystemPaper sets for files. These presets must come before the two
  // reads, which overwrite only what the printer reported; their results are ignored because a
  // false one simply keeps the preset.
  page->dpi_x = page->dpi_y = 300;
  ReadResolution(response.get(), page);
  ReadMedia(response.get(), page);
  return true;
}

PageSetup SystemPaper() {
  PageSetup page;
  page.dpi_x = page.dpi_y = 600;
  std::string name;
  if (std::ifstream in("/etc/papersize"); in) {
    while (in >> name && name[0] == '#') std::getline(in, name);
  }
  // The file holds a traditional name such as "a4" or "letter", hence the legacy lookup. A missing
  // file, an empty one or an unknown name falls through to A4.
  pwg_media_t* m = !name.empty() ? pwgMediaForLegacy(name.c_str()) : nullptr;
  if (m == nullptr) m = pwgMediaForPWG("iso_a4_210x297mm");
  page.width_pt = PointsOf(m->width);
  page.height_pt = PointsOf(m->length);
  return page;
}

// Runs the CUPS steps in their required order: create the job, start its one document, send the
// bytes, finish. A failure after the job exists also cancels it, so that no half-sent job stays in
// the queue.
bool SubmitPdf(const std::string& printer, std::string_view pdf, const std::string& job_name,
               int* job) {
  Dest dest(printer);
  if (dest.get() == nullptr) {
    return Fail("The printer \"" + printer + "\" is not available: " + LastCupsError());
  }
  std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  *job = 0;
  // A job number that is not positive counts as a refusal even if the status looks successful,
  // since the later calls need a real number.
  if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job, job_name.c_str(), 0,
                        nullptr) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      *job <= 0) {
    return Fail("The printer \"" + printer + "\" refused the job: " + LastCupsError());
  }
  // The final 1 marks this as the job's last document, so the server need not wait for more.
  bool sent =
      cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), *job, job_name.c_str(),
                            CUPS_FORMAT_PDF, 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
  // Nothing is written if the document could not be started, but the finishing call below still
  // runs.
  sent = sent &&
         cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  // Finishing also reads the answer of a request that failed half-way.
  const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
  if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // Copied before the cancel, which is a request of its own and would replace the last error.
    const std::string reason = LastCupsError();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), *job);
    return Fail("The printer \"" + printer + "\" refused the job: " + reason);
  }
  return true;
}

// No value means that the state is unknown, which callers must keep apart from false, a job that
// has ended. The test relies on the order of the IPP job states: pending 3 to stopped 6 are below
// cancelled 7, while aborted 8 and completed 9 are above it.
std::optional<bool> JobWaits(int job) {
  char uri[256];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/jobs/%d", job);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "job-state");
  Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return std::nullopt;
  }
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (state == nullptr) return std::nullopt;
  // Pending, held, processing or stopped: not yet printed, cancelled or aborted.
  return ippGetInteger(state, 0) < IPP_JSTATE_CANCELED;
}

}  // namespace platform::print
