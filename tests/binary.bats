#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the executable asks of the system that runs it.

load test_helper

@test "needs no shared library but the C library and the loader" {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    skip "the self-contained build needs no shared library at all"
  fi
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    skip "a sanitizer build loads the sanitizer runtimes as shared libraries"
  fi
  # What the executable asks for itself, and all that the loader maps for
  # it, the vDSO the kernel provides included, each as a sorted list of names.
  # The loader, mapped as the interpreter, may or may not be asked for too.
  local needed loaded
  needed=$(readelf -d "$POINTERS" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort | xargs)
  loaded=$(ldd "$POINTERS" | awk '{ n = $1; sub(".*/", "", n); print n }' | sort | xargs)
  if [[ $needed != "ld-linux-x86-64.so.2 libc.so.6" && $needed != libc.so.6 ||
        $loaded != "ld-linux-x86-64.so.2 libc.so.6 linux-vdso.so.1" ]]; then
    printf 'needed: %s\nloaded: %s\n' "$needed" "$loaded"
    return 1
  fi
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
