#!/usr/bin/env bash
# Includes point down the map of docs/ARCHITECTURE.md, and no folders include each other in a circle.
set -euo pipefail
cd "$(dirname "$0")/../../src"

rooms="bindings/jni bindings/api dng/front dng/pipeline dng/container dng/base formats jpeg/encode
  jpeg/decode jpeg/setup jpeg/entropy jpeg/reconstruct jpeg/state transform core simd platform"

# One "including-folder included-folder" pair a line.
edges=$(grep -rE '^#include "[a-z].*/' . | grep -v '"nalvo/' | sed -E 's|^\./(.*)/[^/]*:#include "(.*)/.*|\1 \2|' | sort -u)
tsort <<<"$edges" >/dev/null

awk -v rooms="$(echo $rooms)" '
  function level(folder,  i) {
    for (i = 1; i <= count; i++) if (index(folder "/", room[i] "/") == 1) return i
    print folder " is in no room"; failed = 1
  }
  BEGIN { count = split(rooms, room) }
  level($1) > level($2) { print $1 " includes " $2 ", which lies above it"; failed = 1 }
  END { exit failed }' <<<"$edges"
