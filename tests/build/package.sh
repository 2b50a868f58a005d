#!/bin/sh
# The installed library as a program's build sees it: through pkg-config and
# through the CMake package, shared and static. Users of the shared library
# get no foreign library's flags and link none of them; the static library
# brings all it needs. The shared library's major version is the one both
# describe. Each program is run once on the headless backend.
# Usage: package.sh <build dir> <lib dir name> <hello.cpp>
set -eu
build=$1
libdir=$2
hello=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
export LD_LIBRARY_PATH=$prefix/$libdir
export VEK_BACKEND=headless
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
foreign='X11|Xext|freetype|fontconfig|png|gif|jpeg|uemf|cairo|cups'

# (--cflags may name the private requirements' folders: pkg-config adds them
# in case a public header needed them; ours needs none.)
libs=$(pkg-config --libs vek)
echo "pkg-config --libs vek: $libs"
echo "$libs" | grep -q -E -- "$foreign" && fail "the shared library's link flags name a foreign library"
pkg-config --static --libs vek | grep -q -- -lfreetype || fail "pkg-config --static names no FreeType"

# A foreign library a program links directly (shown by readelf as NEEDED).
needs_foreign() {
  readelf -d "$1" | grep NEEDED | grep -q -E "$foreign"
}

c++ -std=c++20 "$hello" $(pkg-config --cflags --libs vek) -o "$tmp/hello_pc_shared"
needs_foreign "$tmp/hello_pc_shared" && fail "a program on the shared library links foreign libraries"
version=$(pkg-config --modversion vek)
readelf -d "$tmp/hello_pc_shared" | grep NEEDED | grep -q -F "[libvek.so.${version%%.*}]" ||
  fail "a program on the shared library of version $version does not need libvek.so.${version%%.*}"
"$tmp/hello_pc_shared" || fail "hello (pkg-config, shared) failed"
c++ -std=c++20 "$hello" $(pkg-config --cflags --libs vek-static) -o "$tmp/hello_pc_static"
"$tmp/hello_pc_static" || fail "hello (pkg-config, static) failed"

mkdir "$tmp/user"
cp "$hello" "$tmp/user/hello.cpp"
cat >"$tmp/user/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(user CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(vek ${VEK_VERSION} REQUIRED)
add_executable(hello_shared hello.cpp)
target_link_libraries(hello_shared PRIVATE vek::vek_shared)
add_executable(hello_static hello.cpp)
target_link_libraries(hello_static PRIVATE vek::vek)
CMAKE
cmake -S "$tmp/user" -B "$tmp/user/build" -DCMAKE_PREFIX_PATH="$prefix" -DVEK_VERSION="$version" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "find_package(vek) failed"; exit 1; }
cmake --build "$tmp/user/build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "building with the CMake package failed"; exit 1; }
needs_foreign "$tmp/user/build/hello_shared" && fail "vek::vek_shared links foreign libraries into the program"
"$tmp/user/build/hello_shared" || fail "hello (CMake, shared) failed"
"$tmp/user/build/hello_static" || fail "hello (CMake, static) failed"
[ $status -eq 0 ] && echo "pkg-config and CMake package: shared and static programs build and run"
exit $status
