#!/usr/bin/env bash
# Puts an icu.dll into the Wine prefix's system folder, where the Windows tests
# find it as they find the system's own on Windows 10 and later: Wine ships
# none, and without it every test of patterns and case mapping skips. For the
# tests only: the program never ships it.
#
# Built once from Debian's source of the ICU that the Linux build links (the
# same engine on both sides), with MinGW, as one DLL of unversioned names like
# the system's, and kept in ${XDG_CACHE_HOME:-~/.cache}/kelvorant/icu-dll/
# under the source version and a hash of this script and of the names the
# program resolves. Only what those names need is compiled: ICU's common
# library (the core properties and case mapping are compiled into it) and the
# pattern engine, with the few data items the engine can load at run time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$root/build/wineprefix"
system32="$prefix/drive_c/windows/system32"
[[ -d $system32 ]] || { echo "wine-icu: no Wine prefix in $prefix (scripts/install-deps.sh makes it)" >&2; exit 1; }

# The entry points the program resolves by name: the DLL exports exactly these.
names=($(grep -oE '"u(regex)?_[A-Za-z]+"' "$root/src/platform/win32/icu_runtime.cpp" | tr -d '"' | sort -u))
((${#names[@]})) || { echo "wine-icu: no ICU entry points found in icu_runtime.cpp" >&2; exit 1; }

version="$(dpkg-query -W -f='${source:Version}' libicu-dev 2>/dev/null)" ||
  { echo "wine-icu: libicu-dev is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
# The list of sources below is what these entry points need in this release.
[[ $version == 72.1-* ]] || { echo "wine-icu: ICU $version is installed; this script builds 72.1" >&2; exit 1; }

cache="${XDG_CACHE_HOME:-$HOME/.cache}/kelvorant/icu-dll"
key="$version-$( (cat "${BASH_SOURCE[0]}"; printf '%s\n' "${names[@]}") | sha256sum | cut -c1-16)"
dll="$cache/$key/icu.dll"

build() {
  local work="$1"
  # Debian's patches applied, the security fixes among them.
  bash "$root/scripts/debian-source.sh" libicu-dev icu "$work"
  local source="$work/tree/source"

  # Data the pattern engine loads at run time: the break rules of \X and of
  # Unicode word boundaries, character names for \N{...}, and the properties
  # kept outside the library (emoji, Indic layout, NFKC). Taken from ICU's
  # prebuilt data package with the host's icupkg of the same release.
  local package
  package="$(basename "$source"/data/in/icudt*l.dat)"
  mkdir -p "$work/data"
  printf '%s\n' brkitr/root.res brkitr/en.res brkitr/char.brk brkitr/word.brk \
    unames.icu uemoji.icu ulayout.icu nfkc.nrm nfkc_cf.nrm >"$work/data/items.txt"
  icupkg -d "$work/data" -x "$work/data/items.txt" "$source/data/in/$package"
  # The break rules of the other iterators and the dictionaries stay out.
  icupkg -tl --ignore-deps -s "$work/data" -a "$work/data/items.txt" new "$work/data/$package" \
    2>"$work/data/icupkg.log" || { cat "$work/data/icupkg.log" >&2; return 1; }
  # ICU finds the data linked in under this symbol.
  cat >"$work/data.S" <<EOF
    .section .rdata,"dr"
    .globl ${package%l.dat}_dat
    .balign 16
${package%l.dat}_dat:
    .incbin "$work/data/$package"
EOF

  {
    echo "LIBRARY icu.dll"
    echo "EXPORTS"
    printf '%s\n' "${names[@]}"
  } >"$work/icu.def"

  # Found by linking the whole common library and the pattern engine against
  # the exports above and keeping the objects the linker took.
  local common=(appendable bmpset brkeng brkiter bytesinkutil bytestream bytestrie characterproperties chariter
    charstr cmemory cstring dictbe dictionarydata edits emojiprops errorcode filteredbrk loadednormalizer2impl
    localebuilder locavailable locbased locdispnames locid loclikely locmap locresdata locutil lstmbe normalizer2
    normalizer2impl parsepos patternprops propname putil rbbi rbbi_cache rbbidata rbbinode rbbirb rbbiscan rbbisetb
    rbbistbl rbbitblb resbund resource ruleiter schriter serv servlk servlkf servls servnotf servrbf servslkf
    stringpiece stringtriebuilder uarrsort ubidi_props ucase uchar ucharstrie ucharstriebuilder ucharstrieiterator
    uchriter ucln_cmn ucmndata ucol_swp ucptrie udata udatamem udataswp uenum uhash uhash_us uinvchar uloc
    uloc_keytype uloc_tag umapfile umath umutablecptrie umutex unames unifilt unifunct uniset uniset_closure
    uniset_props unisetspan unistr unistr_case unistr_case_locale unistr_titlecase_brkiter uobject uprops uresbund
    uresdata uscript_props usetiter ustack ustr_titlecase_brkiter ustrcase ustrcase_locale ustrenum ustrfmt ustring
    ustrtrns utext utf_impl util utrace utrie2 utrie_swap utypes uvector uvectr32 uvectr64 wintz)
  local i18n=(regexcmp regeximp regexst regextxt rematch repattrn ucln_in uregex)

  # One library, built static and exported through the .def file: unversioned
  # names, and no MinGW runtime DLL that the prefix lacks.
  local objects=() unit
  {
    echo "cxx = x86_64-w64-mingw32-g++-posix"
    echo "flags = -O2 -w -DU_DISABLE_RENAMING=1 -DU_STATIC_IMPLEMENTATION -DU_ATTRIBUTE_DEPRECATED=" \
      "-DWINVER=0x0601 -D_WIN32_WINNT=0x0601 -I$source/common -I$source/i18n"
    echo "rule cxx"
    echo '  command = $cxx $flags $defines -c $in -o $out'
    echo "rule as"
    echo '  command = $cxx -c $in -o $out'
    echo "rule link"
    echo '  command = $cxx -shared -s -static -o $out $in'
    for unit in "${common[@]}"; do
      printf 'build common/%s.o: cxx %s\n  defines = -DU_COMMON_IMPLEMENTATION\n' "$unit" "$source/common/$unit.cpp"
      objects+=("common/$unit.o")
    done
    for unit in "${i18n[@]}"; do
      printf 'build i18n/%s.o: cxx %s\n  defines = -DU_I18N_IMPLEMENTATION\n' "$unit" "$source/i18n/$unit.cpp"
      objects+=("i18n/$unit.o")
    done
    echo "build data.o: as data.S"
    echo "build icu.dll: link icu.def data.o ${objects[*]}"
  } >"$work/build.ninja"
  timeout 1800 ninja -C "$work" --quiet -j "$(nproc)" icu.dll
}

if [[ ! -f $dll ]]; then
  echo "wine-icu: building icu.dll from Debian's icu $version (once; kept in $cache)"
  mkdir -p "$cache"
  work="$(mktemp -d "$cache/build.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  build "$work"
  # Renamed into place only when complete: a stopped build leaves nothing usable.
  mkdir -p "$work/out"
  mv "$work/icu.dll" "$work/out/icu.dll"
  mv -T "$work/out" "${dll%/*}" 2>/dev/null || true # another run may have made it meanwhile
fi
cmp -s "$dll" "$system32/icu.dll" || cp "$dll" "$system32/icu.dll"
