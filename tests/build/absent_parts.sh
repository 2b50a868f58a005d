#!/bin/sh
# The shared library calls into a foreign library only when the part that
# needs it was built: each argument is <part>=ON|OFF, and the undefined
# symbols of the library must name the part's foreign functions exactly
# when it is ON (so that the check itself is seen to find them).
#   absent_parts.sh libvek.so x11=OFF print=ON sound=OFF
set -eu
lib=$1
shift
symbols=$(nm -D --undefined-only "$lib" | awk '{print $NF}')
failed=0
for arg in "$@"; do
  part=${arg%%=*}
  state=${arg#*=}
  case $part in
    x11) pattern='^X[A-Z]' ;;
    print) pattern='^(cups|cairo)' ;;
    sound) pattern='^pa_simple' ;;
    *) echo "absent_parts: unknown part $part" >&2; exit 2 ;;
  esac
  found=$(printf '%s\n' "$symbols" | grep -E "$pattern" | head -3 | tr '\n' ' ' || true)
  if [ "$state" = ON ] && [ -z "$found" ]; then
    echo "$part is built in but the library calls none of its functions ($pattern)"
    failed=1
  elif [ "$state" = OFF ] && [ -n "$found" ]; then
    echo "$part is left out but the library calls: $found"
    failed=1
  fi
done
exit $failed
