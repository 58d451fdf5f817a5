#!/usr/bin/env bash
# Fetches Debian's source of an installed package, of the very version
# installed, and unpacks it with Debian's patches applied:
#   scripts/debian-source.sh <installed package> <source package> <folder>
# The tree is unpacked into <folder>/tree; <folder> also keeps the download.
# For the Windows side of the tests: a library the Linux build links from a
# package is built from the same source with MinGW.
set -euo pipefail
binary="$1" source_name="$2" work="$3"

version="$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null)" ||
  { echo "debian-source: $binary is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

# Source lines for the archives that serve the installed version (from the
# machine's package lists), so that the source is of the same version.
archives() {
  apt-cache policy "$binary" | awk -v v="$version" '
    $1 == "***" { mine = ($2 == v); next }
    NF == 2 && $2 !~ /\// { mine = ($1 == v); next }
    mine && $2 ~ /:\/\// { split($3, s, "/"); print "deb-src", $2, s[1], s[2] }' | sort -u
}

# A private sources list and apt state: the machine's own apt configuration
# is left as it is (it need carry no source lines), and so are its lists.
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$work/src"
archives >"$apt/sources.list"
if [[ ! -s $apt/sources.list ]]; then
  # The machine's package lists may be missing (an image that dropped them).
  timeout 600 apt-get update -qq
  archives >"$apt/sources.list"
fi
[[ -s $apt/sources.list ]] || { echo "debian-source: no archive serves $source_name $version" >&2; exit 1; }
apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Acquire::Languages=none
  -o APT::Sandbox::User=root) # the private folders are not the apt user's to read
timeout 600 apt-get -qq "${apt_options[@]}" update
(cd "$work/src" && timeout 600 apt-get -qq "${apt_options[@]}" source --download-only "$source_name=$version")
# Its complaint that no keyring checks the signature is kept back: apt has
# checked the files against the archive's signed index.
timeout 300 dpkg-source -x "$work/src/${source_name}_${version#*:}.dsc" "$work/tree" >"$work/unpack.log" 2>&1 ||
  { cat "$work/unpack.log" >&2; exit 1; }
