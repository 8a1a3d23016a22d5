#!/usr/bin/env bats
# What the executable asks of the system that runs it.

load test_helper

@test "needs no shared library beyond the C library, libm, libgcc_s and the loader" {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    skip "the self-contained build needs no shared library at all"
  fi
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    skip "a sanitizer build loads the sanitizer runtimes as shared libraries"
  fi
  local allowed=' libc.so.6 libm.so.6 libgcc_s.so.1 ld-linux-x86-64.so.2 linux-vdso.so.1 '
  local needed loaded name
  needed=$(readelf -d "$POINTERS" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  loaded=$(ldd "$POINTERS" | awk '{ n = $1; sub(".*/", "", n); print n }')
  [[ -n $needed && -n $loaded ]]
  for name in $needed $loaded; do
    [[ $allowed == *" $name "* ]] || { echo "needs $name"; return 1; }
  done
}

@test "needs no shared library and no loader when self-contained" {
  if [[ ${POINTERS_STATIC:-} != 1 ]]; then
    skip "only the self-contained build carries the C library and the loader's work"
  fi
  if readelf -lW "$POINTERS" | grep -A 1 '^ *INTERP '; then
    echo "the executable asks for the loader above"
    return 1
  fi
  if readelf -dW "$POINTERS" | grep '(NEEDED)'; then
    echo "the executable needs the shared libraries above"
    return 1
  fi
}

@test "is a position-independent executable" {
  readelf -h "$POINTERS" | grep -Eq '^ *Type: +DYN '
  readelf -d "$POINTERS" | grep -Eq '\(FLAGS_1\) +Flags: .*\bPIE\b'
}

@test "has no packed relative relocations, which a glibc older than 2.36 cannot load" {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    skip "a self-contained executable applies its own relocations, whatever C library is installed"
  fi
  if readelf -d "$POINTERS" | grep -q '(RELR)' || readelf -V "$POINTERS" | grep -q GLIBC_ABI_DT_RELR; then
    echo "the executable uses packed relative relocations"
    return 1
  fi
}
