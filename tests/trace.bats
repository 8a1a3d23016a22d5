#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The benchmark's instrument, bench/trace.c: it counts every instruction of
# the program it runs, and runs that program as it was given, with nothing of
# its own left behind.

load test_helper

setup() {
  cc=${CC:-cc}
  command -v "$cc" >/dev/null || skip "no C compiler ($cc) is installed"
  trace=$BATS_TEST_TMPDIR/trace
  "$cc" -O2 -o "$trace" "$POINTERS_SOURCE_DIR/bench/trace.c"
}

# Builds $BATS_TEST_TMPDIR/probe, a program of a few instructions with no C
# library, which exits 0 if the condition $1 holds. The conditions read the
# system call results in result[0] and result[1].
build_probe() {
  cat >"$BATS_TEST_TMPDIR/probe.c" <<EOF
static long call(long number, long first, long second) {
  long result;
  __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(first), "S"(second)
                   : "rcx", "r11", "memory");
  return result;
}
void _start(void) {
  long result[2] = {call(72, 3, 1), call(135, 0xffffffff, 0)}; /* fcntl(3, F_GETFD), personality */
  call(60, ($1) ? 0 : 1, 0); /* exit */
}
EOF
  "$cc" -O2 -nostdlib -static -no-pie -fno-stack-protector -o "$BATS_TEST_TMPDIR/probe" "$BATS_TEST_TMPDIR/probe.c"
}

@test "counts each instruction once, and a REP string instruction once per iteration" {
  # Three instructions, a copy of eight bytes by REP MOVSB, and three more
  # that end the process: 14 in all.
  cat >"$BATS_TEST_TMPDIR/known.S" <<'EOF'
        .globl _start
_start: lea     buffer(%rip), %rsi
        lea     buffer+8(%rip), %rdi
        mov     $8, %ecx
        rep movsb
        mov     $60, %eax
        xor     %edi, %edi
        syscall
        .bss
buffer: .space 16
EOF
  "$cc" -nostdlib -static -no-pie -o "$BATS_TEST_TMPDIR/known" "$BATS_TEST_TMPDIR/known.S"
  local count
  count=$("$trace" count "$BATS_TEST_TMPDIR/known")
  [[ $count == 14 ]] || { echo "counted $count instructions, not 14"; return 1; }
}

@test "leaves the program no descriptor beyond those it was given" {
  # Bats keeps descriptor 3 for itself, so it is closed for trace; the probe
  # fails if it finds descriptor 3 open (EBADF is 9).
  build_probe 'result[0] == -9'
  local mode
  for mode in peak count; do
    "$trace" "$mode" "$BATS_TEST_TMPDIR/probe" 3>&- >/dev/null ||
      { echo "trace $mode left descriptor 3 open"; return 1; }
  done
}

@test "turns off address randomisation in addition to the personality it was given" {
  # setarch -L starts trace with the legacy memory layout, 0x0200000; the
  # counted program must have that and no randomisation, 0x0040000.
  build_probe 'result[1] == 0x0240000'
  setarch -L "$trace" count "$BATS_TEST_TMPDIR/probe" >/dev/null ||
    { echo "the counted program's personality was not 0x0240000"; return 1; }
}

@test "reports the peak of resident memory, not what is left of it at exit" {
  # The probe touches 16 MiB and gives them back before it exits: the peak
  # holds them, the memory resident at exit does not.
  cat >"$BATS_TEST_TMPDIR/peak.c" <<'EOF_C'
#include <string.h>
#include <sys/mman.h>
int main(void) {
  size_t size = 16 << 20;
  char *block = mmap(0, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED)
    return 1;
  memset(block, 1, size);
  return munmap(block, size) != 0;
}
EOF_C
  "$cc" -O2 -o "$BATS_TEST_TMPDIR/peak" "$BATS_TEST_TMPDIR/peak.c"
  local peak
  peak=$("$trace" peak "$BATS_TEST_TMPDIR/peak")
  ((peak >= 16 * 1024)) || { echo "trace peak reported $peak KiB, less than the 16 MiB the probe touched"; return 1; }
}
