// Shared by the files of platform/print: what a printer reports and the
// CUPS job.
// Depends on the standard library only.
#pragma once

#include <string>
#include <string_view>

namespace platform::print {

// A printer's page in points (1/72 inch) and its resolution.
struct PageSetup {
  double width_pt = 0;
  double height_pt = 0;
  int dpi_x = 0;
  int dpi_y = 0;
};

// The printer's default resolution (printer-resolution-default) and page
// size (media-col-default). False with `error` set when it cannot be asked.
bool QueryPrinter(const std::string& printer, PageSetup* page, std::string* error);
// The page of a document that goes to a file: the system's paper size
// (/etc/papersize, else A4) at 600 dpi.
PageSetup SystemPaper();
// One PDF job. False with `error` set to CUPS's reason.
bool SubmitPdf(const std::string& printer, std::string_view pdf, const std::string& job_name,
               std::string* error);

}  // namespace platform::print
