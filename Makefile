# The two commands of the README, plus the builds they use.
#   make demo   install what is missing, build, run the animation demo
#   make test   install what is missing, build, run every test; then the
#               same tests under AddressSanitizer + UndefinedBehaviorSanitizer
#               and the threading tests (and the replays of the fuzz
#               inputs) under ThreadSanitizer; the release build with -Werror;
#               last the build with every optional part left out
#   make fuzz   build the fuzz targets of fuzz/ with clang, libFuzzer, ASan and
#               UBSan, and run each for FUZZ_TIME seconds from its seeds
#   make test-web  install what the browser build needs (emscripten, Chromium,
#               puppeteer-core: over 1 GB), build it, and run the browser
#               smoke test; `make test` runs that test only where emscripten
#               and Chromium are already installed, and says when it skips it
# The sanitizer builds are optimised with debug information (-O2 -g, asserts
# kept): the same checks in a fraction of the time of unoptimised builds.
JOBS ?= $(shell nproc)
BUILD ?= build
WEB_BUILD ?= $(BUILD)-web

FUZZ_TIME ?= 60

.PHONY: all deps build demo test test-release test-asan test-tsan test-minimal test-stress bench install \
  clean fuzz test-web test-web-smoke web

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/run-demo $(BUILD)

test: deps test-release test-asan test-tsan test-minimal test-web-smoke

# The browser smoke test on the release build; skipped, saying so, where
# emscripten, Chromium or puppeteer-core is missing.
test-web-smoke: test-release
	@tests/web/run-smoke $(BUILD) $(WEB_BUILD) $(JOBS)

test-web: build
	@scripts/install-deps --web
	@tests/web/run-smoke $(BUILD) $(WEB_BUILD) $(JOBS)
	@tests/web/run-programs $(BUILD) $(WEB_BUILD) $(JOBS)
	@tests/web/run-dialogs $(BUILD) $(WEB_BUILD) $(JOBS)

# The browser build of the library, when emscripten is installed.
web:
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WEB_BUILD) -j $(JOBS)

# Warnings fail the release build of the tests.
test-release: deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DVEK_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

test-asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_BUILD_BENCH=OFF \
	  "-DVEK_SANITIZE=address;undefined"
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest -j $(JOBS) --output-on-failure --timeout 900

# Only the labels run here are built (VEK_TEST_LABELS).
TSAN_LABELS = threading|fuzz
test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_BUILD_BENCH=OFF \
	  -DVEK_SANITIZE=thread "-DVEK_TEST_LABELS=$(TSAN_LABELS)"
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1" \
	  ctest -j $(JOBS) --output-on-failure --timeout 900 -L "$(TSAN_LABELS)"

# Every optional part left out (cmake/options.cmake): headless only, no
# printing, no dialog programs, no sound. The library and every test that
# needs none of the parts build with -Werror. What runs is what the parts'
# absence changes (MINIMAL_TESTS): the library's foreign calls and package
# files, the choice of backend, the dialogs, saving and printing, drawing
# and the compatibility layer's own tests; the rest is the same code as in
# the full build and is left to it (MINIMAL_SKIP: the slow checks of the
# sources and the programs built through the installed package).
MINIMAL_TESTS ?= ^(build|dialog|print|drawing|compat)\.
MINIMAL_SKIP ?= ^(build\.(layering|graphics_module_loops|own_names)|compat\.Programs)(\.|$$)
test-minimal: deps
	cmake -S . -B $(BUILD)-minimal -DCMAKE_BUILD_TYPE=Release -DVEK_WERROR=ON -DVEK_BUILD_BENCH=OFF \
	  -DVEK_X11=OFF -DVEK_PRINT=OFF -DVEK_DIALOG_PROGRAMS=OFF -DVEK_SOUND=OFF
	cmake --build $(BUILD)-minimal -j $(JOBS)
	cd $(BUILD)-minimal && ctest -j $(JOBS) --output-on-failure --timeout 600 \
	  -R "$(MINIMAL_TESTS)" -E "$(MINIMAL_SKIP)"

# The timing-sensitive labels STRESS_RUNS times in a row on the release
# build, beside stress-ng keeping every core busy: no test may depend on the
# machine's speed. Ends with the count of failed runs; fails if any did.
STRESS_RUNS ?= 5
STRESS_LABELS ?= threading|x11|install|print
test-stress: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@stress-ng --cpu $(JOBS) --quiet & load=$$!; failed=0; \
	for run in $$(seq $(STRESS_RUNS)); do \
	  echo "== test-stress: run $$run of $(STRESS_RUNS), labels $(STRESS_LABELS)"; \
	  (cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 900 -L "$(STRESS_LABELS)") \
	    || failed=$$((failed + 1)); \
	done; kill $$load; wait $$load 2>/dev/null; \
	echo "test-stress: $$failed of $(STRESS_RUNS) runs failed"; [ $$failed -eq 0 ]

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

# New corpus entries go to $(BUILD)-fuzz/corpus/<name> (scratch, not the
# repository); a crash is written to fuzz/<name>/crashes/ to be kept. Every
# target runs even when one fails; the make fails if any did.
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVEK_FUZZ=ON \
	  -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF "-DVEK_SANITIZE=address;undefined"
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target vek_fuzzers
	@failed=""; for dir in fuzz/*; do name=$$(basename $$dir); \
	  [ -f $$dir/$$name.cpp ] || continue; \
	  mkdir -p $(BUILD)-fuzz/corpus/$$name $$dir/crashes; \
	  echo "== fuzz $$name for $(FUZZ_TIME) s"; \
	  VEK_BACKEND=headless ASAN_OPTIONS=allocator_may_return_null=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  $(BUILD)-fuzz/fuzz/fuzz_$$name -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	    -artifact_prefix=$$dir/crashes/ $(BUILD)-fuzz/corpus/$$name $$dir/seeds \
	  || failed="$$failed $$name"; done; \
	if [ -n "$$failed" ]; then echo "fuzz: failed:$$failed (inputs in fuzz/<name>/crashes/)"; exit 1; fi

# With emscripten installed, the browser build is installed beside the
# desktop build (vekcc --web uses it).
install: build
	cmake --install $(BUILD)
	@if command -v emcc >/dev/null 2>&1; then $(MAKE) --no-print-directory web && \
	  cmake --install $(WEB_BUILD); fi
	@if [ "$$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null; then ldconfig; fi

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-minimal $(WEB_BUILD)
