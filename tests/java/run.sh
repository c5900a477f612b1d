#!/usr/bin/env bash
# run.sh JAVA CLASS_PATH LIBRARY WRITE_DNGS REPLACING [SANITIZER_RUNTIME]: runs the JUnit tests in a
# checking JVM, with the library REPLACING preloaded after the sanitizer's runtime, which must come
# first. A warning of that JVM is a failure, and so is a native that no test called. The class path
# starts with the jar of the tests.
set -euo pipefail
java=$1 class_path=$2 library=$3 write_dngs=$4 replacing=$5 runtime=${6:-}
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
fail() { echo "$*" >&2; exit 1; }

"$write_dngs" "$files"
cd "$files"

# The JVM handles its own faults and frees little at exit. LeakTest watches the heap instead.
export ASAN_OPTIONS=handle_segv=0:detect_leaks=0:allocator_may_return_null=1
LD_PRELOAD=${runtime:+$runtime:}$replacing "$java" -Xcheck:jni -Xlog:jni+resolve=debug:file=linked.txt \
  -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -Djava.awt.headless=true \
  -Djava.library.path="${library%/*}" -cp "$class_path" \
  org.junit.platform.console.ConsoleLauncher --scan-class-path "${class_path%%:*}" \
  --disable-banner --disable-ansi-colors --details=summary --fail-if-no-tests 2>&1 | tee output.txt

if grep -E 'WARNING.*(JNI|native method)' output.txt; then fail "the JVM found fault with a native"; fi

exported=$(nm -D --defined-only -j "$library" | sed -n 's/^Java_//p' | sort)
called=$(sed -n 's/.*Dynamic-linking native method \([^ ]*\) .*/\1/p' linked.txt | tr . _ | sort)
uncalled=$(comm -23 <(echo "$exported") <(echo "$called"))
[[ -n $exported && -z $uncalled ]] || fail "no test calls: $uncalled"
