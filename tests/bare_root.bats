#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The program runs in a root directory that holds nothing but what it needs:
# the executable and, unless it is self-contained, the shared libraries ldd
# names. A file it opened at run time and the other tests cannot see (locale
# data, a library loaded late) would be missing here.

load test_helper

setup() {
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    not_for_this_build "a sanitizer runtime reads /proc, which the bare root does not have"
  fi

  # chroot needs privilege; without it, a user namespace can give it. Debian
  # keeps chroot in /usr/sbin, which is not on an ordinary user's PATH.
  local chroot failures=()
  chroot=$(PATH=$PATH:/usr/sbin:/sbin type -P chroot) || skip "chroot is not installed"
  if ! enters_root "$chroot" && ! enters_root unshare --map-root-user "$chroot"; then
    local reasons
    reasons=$(printf '%s; ' "${failures[@]}")
    skip "cannot enter another root directory: ${reasons%; }"
  fi

  root=$BATS_TEST_TMPDIR/root
  mkdir "$root"
  cp "$POINTERS" "$root/pointers"
  if [[ ${POINTERS_STATIC:-} != 1 ]]; then
    local libraries library
    mapfile -t libraries < <(ldd "$POINTERS" | grep -o '/[^ ]*')
    for library in "${libraries[@]}"; do
      cp -L --parents "$library" "$root"
    done
  fi
}

# Sets jail to the command $@ if it can run a command in another root
# directory, given the directory and the command after it. If it cannot, adds
# what it said to failures and fails.
enters_root() {
  local output
  if output=$("$@" / true 2>&1); then
    jail=("$@")
    return 0
  fi
  failures+=("${output:-$* failed}")
  return 1
}

# Runs the program in the bare root. LANG names a locale, as in a user's
# session, so a program that looked up locale data would go looking for it.
in_bare_root() {
  LANG=C.UTF-8 "${jail[@]}" "$root" /pointers "$@"
}

@test "prints 10, 9.999 and 10 and exits 0 in a root holding only what it needs" {
  run_capturing in_bare_root
  assert_normal_run "in_bare_root (${jail[*]} $root /pointers)"
}

@test "reports a closed standard output in a root holding only what it needs" {
  run_capturing 'in_bare_root >&-'
  assert_write_error "in_bare_root >&- (${jail[*]} $root /pointers)" "Bad file descriptor"
}
