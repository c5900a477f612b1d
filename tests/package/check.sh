#!/usr/bin/env bash
# check.sh BUILD_DIR: installs the library and uses it as a stranger would.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$1" --prefix "$prefix" >/dev/null
library=$(find "$prefix" -name libnalvocodec.so)
export PKG_CONFIG_PATH=${library%/*}/pkgconfig LD_LIBRARY_PATH=${library%/*}

# Each header stands alone, in both languages.
strict=(-Wall -Wextra -Wpedantic -Werror -fsyntax-only $(pkg-config --cflags nalvocodec))
for header in "$prefix"/include/nalvo/*.h; do
  echo "#include <nalvo/${header##*/}>" | tee -a "$prefix/all.c" >"$prefix/one.c"
  cc -std=c11 "${strict[@]}" "$prefix/one.c"
  c++ -std=c++20 "${strict[@]}" -x c++ "$prefix/one.c"
done
cc -std=c11 "${strict[@]}" -aux-info "$prefix/declared" "$prefix/all.c"

# Everything that they declare is exported.
declared=$(grep /nalvo/ "$prefix/declared" | grep ' extern ' | sed -E 's/^[^(]*[ *]([A-Za-z0-9_]+) \(.*/\1/' | sort -u)
exported=$(nm -D --defined-only -j "$library" | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
[[ -n $declared && -z $missing ]] || fail "declared but not exported: $missing"

if nm "$library" | grep _GLOBAL__sub_I; then fail "these run at load time"; fi
if readelf -d "$library" | grep NEEDED | grep -E 'jpeg|gif|yuv|raw|gtest|benchmark'; then
  fail "the library needs a test or reference library"
fi

# The example builds through the CMake package and through pkg-config, and runs.
cmake -S "$here" -B "$prefix/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/cmake" >/dev/null
cc -std=c11 "$here/../../examples/thumbnail.c" $(pkg-config --cflags --libs nalvocodec) -lm -o "$prefix/consumer"
for program in "$prefix/consumer" "$prefix/cmake/consumer"; do
  "$program" "$here/../../examples/sample.jpg" "$prefix/thumbnail.jpg"
  djpeg -outfile /dev/null "$prefix/thumbnail.jpg"
  if "$program" "$0" "$prefix/thumbnail.jpg"; then fail "a shell script passed for an image"; fi
done
