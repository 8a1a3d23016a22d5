#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the executable asks of the system that runs it.

load test_helper

@test "needs no shared library but the C library and the loader, the C++ library where it was not linked in, and the sanitizer runtimes when built with them" {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    not_for_this_build "the self-contained build needs no shared library at all"
  fi
  # What the executable asks for itself, the loader left out (it is mapped
  # as the interpreter, whether asked for or not), as a sorted list of names
  # without their versions; and, but for a build whose sanitizer runtimes or
  # shared C++ library bring libraries of their own, all that the loader maps
  # for it, the vDSO the kernel provides included.
  local needed loaded expected libraries=(libc) own_libraries=0
  needed=$(readelf -d "$POINTERS" | sed -n 's/.*(NEEDED).*\[\(.*\)\.so[.0-9]*\]$/\1/p' |
    grep -v '^ld-linux' | sort | xargs)
  loaded=$(ldd "$POINTERS" | awk '{ n = $1; sub(".*/", "", n); print n }' | sort | xargs)
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    libraries+=(libasan libubsan)
    own_libraries=1
  fi
  if [[ ${POINTERS_STATIC_CXX_LIBRARY:-} == 0 ]]; then
    # libc++ comes with its ABI library and, where its linker script names
    # one, as Debian's does, LLVM's unwinder.
    case $POINTERS_CXX_LIBRARY in
      libstdc++) libraries+=(libstdc++) ;;
      libc++)
        libraries+=(libc++ libc++abi)
        needed=$(xargs -n 1 <<<"$needed" | grep -vx libunwind | xargs)
        ;;
    esac
    own_libraries=1
  fi
  expected=$(printf '%s\n' "${libraries[@]}" | sort | xargs)
  if [[ $needed != "$expected" ]]; then
    printf 'needed: %s\nexpected: %s\n' "$needed" "$expected"
    return 1
  fi
  if ((!own_libraries)) && [[ $loaded != "ld-linux-x86-64.so.2 libc.so.6 linux-vdso.so.1" ]]; then
    printf 'loaded: %s\n' "$loaded"
    return 1
  fi
}

@test "needs no shared library and no loader when self-contained" {
  if [[ ${POINTERS_STATIC:-} != 1 ]]; then
    not_for_this_build "only the self-contained build carries the C library and the loader's work"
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
    not_for_this_build "a self-contained executable applies its own relocations, whatever C library is installed"
  fi
  if readelf -d "$POINTERS" | grep -q '(RELR)' || readelf -V "$POINTERS" | grep -q GLIBC_ABI_DT_RELR; then
    echo "the executable uses packed relative relocations"
    return 1
  fi
}

@test "packs its relative relocations when self-contained, where configuring said it would" {
  if [[ ${POINTERS_STATIC:-} != 1 ]]; then
    not_for_this_build "only the self-contained build packs its relocations"
  fi
  local packed=0
  ! readelf -d "$POINTERS" | grep -q '(RELR)' || packed=1
  if [[ $packed != "${POINTERS_PACKED_RELOCATIONS:-}" ]]; then
    echo "packed relative relocations: $packed; configuring said: ${POINTERS_PACKED_RELOCATIONS:-nothing}"
    return 1
  fi
}

# What the executable shows it is, as lines NAME=VALUE named as in
# test_settings: the compiler that compiled main.cpp (clang++ names itself in
# the .comment section, beside the GCC start-up files every build links),
# the C++ library whose cout it holds, whether it is self-contained (no
# loader asked for), and its build type, from whether it carries debugging
# information.
shown_by_executable() {
  local id=GNU library=libstdc++ static=1 type=Release
  ! readelf -p .comment "$POINTERS" | grep -q 'clang version' || id=Clang
  ! readelf -sW "$POINTERS" | grep -q ' _ZNSt3__14coutE$' || library=libc++
  ! readelf -lW "$POINTERS" | grep -q '^ *INTERP ' || static=0
  ! readelf -SW "$POINTERS" | grep -q ' \.debug_info ' || type=Debug
  printf '%s\n' "POINTERS_CXX_ID=$id" "POINTERS_CXX_LIBRARY=$library" \
    "POINTERS_STATIC=$static" "POINTERS_BUILD_TYPE=$type"
}

# What the name of the preset $1 promises, in the same form: each part of a
# name means the same in every preset.
promised_by_preset() {
  local id=GNU library=libstdc++ static=0 type=Release
  [[ $1 != *clang* && $1 != *libcxx* ]] || id=Clang
  [[ $1 != *libcxx* ]] || library=libc++
  [[ $1 != static* ]] || static=1
  [[ $1 != debug && $1 != sanitize ]] || type=Debug
  printf '%s\n' "POINTERS_CXX_ID=$id" "POINTERS_CXX_LIBRARY=$library" \
    "POINTERS_STATIC=$static" "POINTERS_BUILD_TYPE=$type"
}

@test "is what its settings say, and what its preset's name says: compiler, C++ library, self-contained or not, debugging information" {
  local said shown
  said=$(printf '%s\n' "POINTERS_CXX_ID=$POINTERS_CXX_ID" "POINTERS_CXX_LIBRARY=$POINTERS_CXX_LIBRARY" \
    "POINTERS_STATIC=$POINTERS_STATIC" "POINTERS_BUILD_TYPE=$POINTERS_BUILD_TYPE")
  shown=$(shown_by_executable)
  if [[ $shown != "$said" ]]; then
    printf 'the settings say:\n%s\nthe executable shows:\n%s\n' "$said" "$shown"
    return 1
  fi
  if [[ -n $POINTERS_PRESET && $said != "$(promised_by_preset "$POINTERS_PRESET")" ]]; then
    printf 'the settings say:\n%s\nthe name of the preset %s promises:\n%s\n' "$said" "$POINTERS_PRESET" \
      "$(promised_by_preset "$POINTERS_PRESET")"
    return 1
  fi
}
