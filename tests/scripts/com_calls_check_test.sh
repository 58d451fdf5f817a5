#!/usr/bin/env bash
# cmake/check_com_calls.cmake on two COM backend objects built as the Windows
# build builds them: a call through an interface declared in an anonymous
# namespace (the compiler binds it to __cxa_pure_virtual) must fail the check,
# the same call through an interface with external linkage must pass.
set -uo pipefail
check="$1"
prefix=x86_64-w64-mingw32-
command -v "${prefix}g++-posix" >/dev/null || { echo "no MinGW compiler"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
case_of() {  # expected-outcome namespace-opening namespace-closing
  local expected="$1" outcome=pass
  rm -rf "$scratch/lib.a" "$scratch/uia_com.cpp.obj"
  printf '%s\n' "struct IUnknownLike { virtual unsigned long Release() = 0; };" "$2" \
    "struct IPattern : IUnknownLike { virtual long Invoke() = 0; };" "$3" \
    "long invoke(IUnknownLike* p) { return static_cast<IPattern*>(p)->Invoke(); }" >"$scratch/uia_com.cpp"
  "${prefix}g++-posix" -std=c++20 -O2 -c "$scratch/uia_com.cpp" -o "$scratch/uia_com.cpp.obj" &&
    "${prefix}ar" rcs "$scratch/lib.a" "$scratch/uia_com.cpp.obj" || { echo "cannot build the object"; exit 1; }
  cmake "-DNM=${prefix}nm" "-DLIBRARY=$scratch/lib.a" "-DSTAMP=$scratch/stamp" -P "$check" >"$scratch/out" 2>&1 ||
    outcome=fail
  if [[ "$outcome" != "$expected" ]]; then
    echo "interface in '$2': the check should $expected but did $outcome"
    cat "$scratch/out"
    failures=$((failures + 1))
  fi
}
case_of fail "namespace {" "}"
case_of pass "namespace com {" "} using namespace com;"
exit "$failures"
