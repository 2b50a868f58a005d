#!/bin/sh
# The graphics modules form no dependency loop: module A depends on module B
# when an object file of A leaves undefined a symbol that B defines. Apart
# from the hub (which everyone may use, and which itself uses no module), no
# chain of dependencies may come back to where it started.
# Usage: module_loops.sh hub=<hub source file name, or nothing> <object file>...
set -eu
hub=${1#hub=}
shift
# CMake hands the object files over as one ;-separated list.
set -- $(echo "$@" | tr ';' ' ')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/def" "$tmp/undef"

for o in "$@"; do
  m=$(basename "$o" .o)
  # Strong definitions only: inline functions and template copies (weak,
  # defined in every module that uses them) are no dependency.
  nm --defined-only "$o" | awk '$2 ~ /^[TDBR]$/ { print $3 }' | sort -u >"$tmp/def/$m"
  nm --undefined-only "$o" | awk '{ print $NF }' | sort -u >"$tmp/undef/$m"
done

status=0
: >"$tmp/edges"
for a in "$tmp"/undef/*; do
  a=$(basename "$a")
  echo "$a $a" >>"$tmp/edges"
  for b in "$tmp"/def/*; do
    b=$(basename "$b")
    [ "$a" != "$b" ] || continue
    shared=$(comm -12 "$tmp/undef/$a" "$tmp/def/$b" | head -n 1)
    [ -n "$shared" ] || continue
    if [ "$a" = "$hub" ]; then
      echo "the hub $hub depends on $b ($(echo "$shared" | c++filt))"
      status=1
    elif [ "$b" != "$hub" ]; then
      echo "$a $b" >>"$tmp/edges"
      echo "$a -> $b ($(echo "$shared" | c++filt))" >>"$tmp/why"
    fi
  done
done
echo "$(($(wc -l <"$tmp/edges") - $#)) dependencies between $# modules besides the hub ${hub:-(none named)}"
if ! tsort "$tmp/edges" >/dev/null 2>"$tmp/loops"; then
  echo "dependency loops (tsort names the modules of each):"
  cat "$tmp/loops"
  echo "the dependencies:"
  cat "$tmp/why"
  status=1
fi
exit $status
