// Printing a 1920 by 1080 page: printimage to a PDF queue of a private CUPS
// server (time until the job has completed; no reference). The saving
// figures are in bench/save.
// Depends on the public and testing headers, POSIX, Google Benchmark and the
// tests' private CUPS server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "bench/common/page.h"
#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "tests/print/cups_server.h"

namespace {

using bench::DrawPage;
using bench::kHeight;
using bench::kWidth;

struct Page {
  Page() {
    window = initwindow(kWidth, kHeight, "Bench page", 0, 0, false, false);
    DrawPage();
  }
  ~Page() { closegraph(WINDOW_ALL); }
  int window = -1;
};

Page& page() {
  static Page p;
  return p;
}

// ---- Printing ------------------------------------------------------------------------

// From the call to the job's completed state on a private PDF queue (600
// dpi, A4): our part (dialog answer, document, spooling) and CUPS's part
// (pdftopdf, PostScript, Ghostscript, cups-pdf) together; the counter
// "ms_call" is the time printimage itself took.
void BM_PrintImageToCompletedJob(benchmark::State& state) {
  page();
  printtest::PrivateCups cups;
  const std::string why = cups.Start();
  if (!why.empty()) {
    state.SkipWithError(("no private CUPS server: " + why).c_str());
    return;
  }
  int jobs = 0;
  double call_ms = 0;
  for (auto _ : state) {
    vektest::choose_printer(cups.queue().c_str());
    const auto start = std::chrono::steady_clock::now();
    printimage("Bench page", 7.0, 0.75, 0.75, 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
    call_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!cups.WaitForJobs(++jobs, 120000)) {
      state.SkipWithError("the job did not complete");
      break;
    }
  }
  state.counters["ms_call"] = call_ms / std::max<std::int64_t>(state.iterations(), 1);
}
BENCHMARK(BM_PrintImageToCompletedJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
