// CUPS destinations: the list, the default, what a printer reports of its
// resolution and page size, and the delivery of a PDF job. The server is
// whatever libcups finds (CUPS_SERVER, client.conf, the local socket).
// Depends on libcups and print_internal.h.
#include <cups/cups.h>
#include <cups/ipp.h>
#include <cups/pwg.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/print/print.h"
#include "platform/print/print_internal.h"

namespace platform::print {

namespace {

// cupsGetNamedDest takes the name and the instance separately.
struct DestName {
  std::string name;
  std::string instance;
};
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

class Dest {
 public:
  explicit Dest(const std::string& full) {
    const DestName n = SplitName(full);
    dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, n.name.c_str(),
                             n.instance.empty() ? nullptr : n.instance.c_str());
  }
  ~Dest() {
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
  }
  Dest(const Dest&) = delete;
  Dest& operator=(const Dest&) = delete;
  cups_dest_t* get() const { return dest_; }

 private:
  cups_dest_t* dest_ = nullptr;
};

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

std::string LastCupsError() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print server did not answer";
}

// Media sizes come in hundredths of a millimetre.
constexpr double PointsOf(int hundredths_mm) {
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
    if (x != nullptr && y != nullptr && ippGetInteger(x, 0) > 0 && ippGetInteger(y, 0) > 0) {
      page->width_pt = PointsOf(ippGetInteger(x, 0));
      page->height_pt = PointsOf(ippGetInteger(y, 0));
      return true;
    }
  }
  if (ipp_attribute_t* keyword = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
    const char* name = ippGetString(keyword, 0, nullptr);
    if (pwg_media_t* m = name != nullptr ? pwgMediaForPWG(name) : nullptr) {
      page->width_pt = PointsOf(m->width);
      page->height_pt = PointsOf(m->length);
      return true;
    }
  }
  return false;
}

bool ReadResolution(ipp_t* response, PageSetup* page) {
  ipp_attribute_t* attr =
      ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION);
  if (attr == nullptr) return false;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    x = static_cast<int>(x * 2.54 + 0.5);
    y = static_cast<int>(y * 2.54 + 0.5);
  }
  if (x <= 0 || y <= 0) return false;
  page->dpi_x = x;
  page->dpi_y = y;
  return true;
}

}  // namespace

std::vector<std::string> EnumPrinters() {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(FullName(dests[i]));
  cupsFreeDests(n, dests);
  return names;
}

std::optional<std::string> DefaultPrinter() {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) return std::nullopt;
  std::string name = FullName(*dest);
  cupsFreeDests(1, dest);
  return name;
}

// A printer that does not say gets 300 dpi; a page size it does not say,
// the system's paper.
bool QueryPrinter(const std::string& printer, PageSetup* page, std::string* error) {
  Dest dest(printer);
  if (dest.get() == nullptr) {
    *error = "The printer \"" + printer + "\" is not available: " + LastCupsError();
    return false;
  }
  const char* uri =
      cupsGetOption("printer-uri-supported", dest.get()->num_options, dest.get()->options);
  char made[1024];
  if (uri == nullptr) {
    httpAssembleURIf(HTTP_URI_CODING_ALL, made, sizeof made, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", dest.get()->name);
    uri = made;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-resolution-default", "media-col-default",
                                        "media-default"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    *error = "The printer \"" + printer + "\" did not answer: " + LastCupsError();
    return false;
  }
  *page = SystemPaper();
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
  pwg_media_t* m = !name.empty() ? pwgMediaForLegacy(name.c_str()) : nullptr;
  if (m == nullptr) m = pwgMediaForPWG("iso_a4_210x297mm");
  page.width_pt = PointsOf(m->width);
  page.height_pt = PointsOf(m->length);
  return page;
}

bool SubmitPdf(const std::string& printer, std::string_view pdf, const std::string& job_name,
               std::string* error) {
  Dest dest(printer);
  if (dest.get() == nullptr) {
    *error = "The printer \"" + printer + "\" is not available: " + LastCupsError();
    return false;
  }
  std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  int job = 0;
  if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &job, job_name.c_str(), 0,
                        nullptr) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      job <= 0) {
    *error = "The printer \"" + printer + "\" refused the job: " + LastCupsError();
    return false;
  }
  bool sent =
      cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job, job_name.c_str(),
                            CUPS_FORMAT_PDF, 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
  sent = sent &&
         cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  // Finishing also reads the answer of a request that failed half-way.
  const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
  if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    *error = "The printer \"" + printer + "\" refused the job: " + LastCupsError();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job);
    return false;
  }
  return true;
}

}  // namespace platform::print
