#!/bin/sh
# The shared library's dynamic symbols are exactly the public interface: every
# defined symbol names something declared in a public header, no symbol's
# full name (arguments included) holds the library's inner namespaces, and
# every name a public header declares with VEK_API is exported.
# Usage: exports.sh <libvek.so> <public header>...
set -eu
lib=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every identifier of the public headers; and those declared with VEK_API.
cat "$@" | tr -c 'A-Za-z0-9_' '\n' | sort -u >"$tmp/words"
grep -h '^ *VEK_API ' "$@" | sed 's/(.*//; s/;.*//; s/.*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\) *$/\1/' |
  sort -u >"$tmp/declared"

# Whole names first: an argument of an inner type (platform::Window*) would
# tie programs to the library's inside as much as the function's own name.
nm -DC --defined-only "$lib" | cut -d' ' -f3- >"$tmp/full"
status=0
if grep -E '(^|[^A-Za-z0-9_])(platform|vek)::' "$tmp/full" >"$tmp/inner"; then
  sed 's/^/exported with an inner namespace: /' "$tmp/inner"
  status=1
fi

# Symbol names without arguments or ABI tags; the linker's own are not ours.
# A header may give its functions a prefixed assembler name (__asm__("p" #x)):
# such a symbol is public when the rest of its name is.
prefixes=$(cat "$@" | grep -o '__asm__("[A-Za-z0-9_]*"' | sed 's/__asm__("//; s/"$//' | sort -u)
sed 's/(.*//; s/\[abi:[^]]*\]//g' "$tmp/full" |
  grep -v -x -e _edata -e _end -e __bss_start -e _init -e _fini | sort -u >"$tmp/exported"
for p in $prefixes; do
  sed "s/^$p//" "$tmp/exported" | sort -u >"$tmp/stripped"
  mv "$tmp/stripped" "$tmp/exported"
done
echo "$(wc -l <"$tmp/exported") names exported, $(wc -l <"$tmp/declared") declared with VEK_API"

while read -r sym; do
  for part in $(echo "$sym" | sed 's/::/ /g'); do
    if ! grep -q -x -F "$part" "$tmp/words"; then
      echo "exported but not public: $sym"
      status=1
      break
    fi
  done
done <"$tmp/exported"
sed 's/.*:://' "$tmp/exported" | sort -u >"$tmp/exported_last"
comm -23 "$tmp/declared" "$tmp/exported_last" | sed 's/^/declared with VEK_API but not exported: /'
[ -z "$(comm -23 "$tmp/declared" "$tmp/exported_last")" ] || status=1
exit $status
