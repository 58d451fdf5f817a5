#!/usr/bin/env bash
# Prints the folder of Debian's source of Google Benchmark, the version the
# Linux build links (libbenchmark-dev), fetched once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/kelvorant/benchmark-source/. The Windows build
# compiles the benchmarks' library from it with MinGW (-DKELVORANT_BENCHMARK_SOURCE).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(dpkg-query -W -f='${source:Version}' libbenchmark-dev 2>/dev/null)" ||
  { echo "benchmark-source: libbenchmark-dev is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
cache="${XDG_CACHE_HOME:-$HOME/.cache}/kelvorant/benchmark-source"
tree="$cache/$version/tree"
if [[ ! -f $tree/CMakeLists.txt ]]; then
  mkdir -p "$cache"
  work="$(mktemp -d "$cache/fetch.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  bash "$root/scripts/debian-source.sh" libbenchmark-dev benchmark "$work" >&2
  # Moved into place only when complete: a stopped fetch leaves nothing usable.
  mkdir -p "$cache/$version"
  mv -T "$work/tree" "$tree" 2>/dev/null || true # another run may have made it meanwhile
fi
echo "$tree"
