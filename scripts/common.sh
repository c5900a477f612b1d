# Shared by the scripts: moves to the project's root, installs packages, and builds presets.
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${JOBS:-$(nproc)}

# packages_for PURPOSE...
packages_for() {
  local purpose
  for purpose in "$@"; do sed -n "s/^$purpose  *//p" scripts/packages.txt; done
}

# need PURPOSE...: installs what is missing, or names it on a system that is not Debian.
need() {
  local package missing=() sudo=()
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "This is not Debian; the equivalents of these must be installed:" $(packages_for "$@") >&2
    return
  fi
  for package in $(packages_for "$@"); do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# quietly COMMAND...: shows the command's output only when it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || { echo "$output" >&2; return 1; }
}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  quietly cmake --preset "$preset"
  quietly cmake --build "build/$preset" -j "$jobs" --target "${@:-all}"
}
