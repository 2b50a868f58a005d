#!/bin/sh
# Remakes the sample metafiles in data/ with libuemf (make_samples.cpp) and
# their reference pictures with libwmf's wmf2gd (Debian libwmf-bin), which
# draws each scene's metafile twin; the enhanced twins share the picture.
# Run from anywhere: tests/metafile/make_references.sh
# Our own pictures in data/golden/ are not made here: after a deliberate
# change, run `VEK_METAFILE_GOLDEN=update metafile_tests` and look at them.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -O1 -o "$tmp/make_samples" "$here/make_samples.cpp" -luemf
"$tmp/make_samples" "$here/data"
rm -f "$here/data/many.emf" "$here/data/many.wmf"  # the benchmark writes its own
for scene in shapes clips enhanced text curves brushes; do
  wmf2gd --maxwidth=400 --maxheight=200 --maxsize -o "$here/data/${scene}_ref.png" \
    "$here/data/$scene.wmf" >/dev/null 2>&1
done
