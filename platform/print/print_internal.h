// Shared by the files of platform/print: what a printer reports and the
// CUPS job.
// Depends on the standard library only.
#pragma once

#include <optional>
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
// size (media-col-default). False when it cannot be asked; the last error
// says why.
bool QueryPrinter(const std::string& printer, PageSetup* page);
// The page of a document that goes to a file: the system's paper size
// (/etc/papersize, else A4) at 600 dpi.
PageSetup SystemPaper();
// One PDF job; its number in `job`. False when the printer refused it; the
// last error gives CUPS's reason.
bool SubmitPdf(const std::string& printer, std::string_view pdf, const std::string& job_name,
               int* job);
// Whether a job is still waiting to print (pending or held), or nothing
// when the server does not say.
std::optional<bool> JobWaits(int job);

}  // namespace platform::print
