# Sourced by the browser test runners (run-smoke, run-programs): skips,
# saying so, where emscripten, Chromium or puppeteer-core is missing; builds
# the library for the browser; installs the desktop and browser builds into
# one prefix under the browser build ($prefix, with vekcc in $prefix/bin),
# and leaves an empty folder $work for the run, named by $run, the current
# folder. Reads the runner's arguments: BUILD WEB_BUILD [JOBS].
#   run=NAME; . prepare.sh
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

skip() {
  echo "test-web: skipped: $1 (scripts/install-deps --web installs it)"
  exit 0
}
command -v emcc >/dev/null 2>&1 || skip "emscripten is not installed"
[ -x /usr/bin/chromium ] || skip "Chromium is not installed"
[ -d "$here/node_modules/puppeteer-core" ] || skip "puppeteer-core is not installed"

build=$(cd "$1" && pwd)
jobs=${3:-2}
launcher=""
command -v ccache >/dev/null 2>&1 &&
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
emcmake cmake -S "$root" -B "$2" -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
cmake --build "$2" -j "$jobs"

work=$(cd "$2" && pwd)/$run
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake --install "$2" --prefix "$prefix" >/dev/null
cd "$work"
