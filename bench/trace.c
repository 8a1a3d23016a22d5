/* SPDX-FileCopyrightText: 2026 The pointers authors
   SPDX-License-Identifier: CC0-1.0 */

/* trace: runs a program from exec to exit under ptrace, with its standard
   output sent to /dev/null, and prints one figure about the run.

     trace peak PROGRAM [ARGUMENT...]
       Peak resident memory in KiB: the kernel's high-water mark, VmHWM, read
       as the program exits. The resource usage the kernel reports for a
       child (ru_maxrss) would also count the pages of the process that
       started it, as they were before exec.

     trace count PROGRAM [ARGUMENT...]
       The instructions the program executed, from the first one after exec,
       the loader's, to the system call that ends it, counted by stepping it
       one instruction at a time. Address-space randomisation is turned off
       for it: where things are placed moves the count by a few dozen. A
       string instruction with a REP prefix traps after each iteration, so it
       counts once per iteration, as valgrind counts it too.

   PROGRAM is run with this process's environment and must exit 0; trace
   exits 1 if it does not, or if it cannot be traced. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

/* Starts argv[0] traced, stopped at its first instruction after exec, and
   returns its pid, or -1. */
static pid_t start_traced(char **argv, int fixed_addresses) {
  pid_t pid = fork();
  if (pid == 0) {
    /* Closed at exec, so that the program gets only the descriptors it was
       given; its copy as standard output stays open. Randomisation is turned
       off in addition to whatever personality the program was started with. */
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int current = personality(0xffffffff);
    if (null < 0 || dup2(null, 1) < 0 || current < 0 ||
        (fixed_addresses &&
         personality((unsigned long)current | ADDR_NO_RANDOMIZE) < 0) ||
        ptrace(PTRACE_TRACEME, 0, 0, 0) < 0)
      _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  /* A traced child stops with SIGTRAP once its exec has succeeded. */
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
      WSTOPSIG(status) != SIGTRAP)
    return -1;
  return pid;
}

static long peak_kib(char **argv) {
  pid_t pid = start_traced(argv, 0);
  if (pid < 0 ||
      ptrace(PTRACE_SETOPTIONS, pid, 0, (void *)PTRACE_O_TRACEEXIT) < 0)
    return -1;
  long peak = -1;
  int status = -1, pending_signal = 0;
  while (ptrace(PTRACE_CONT, pid, 0, (void *)(long)pending_signal) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    pending_signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      char path[32], line[128];
      snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
      FILE *process_status = fopen(path, "r");
      while (process_status && fgets(line, sizeof line, process_status))
        sscanf(line, "VmHWM: %ld", &peak);
      if (process_status)
        fclose(process_status);
      pending_signal = 0;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : -1;
}

static long instructions(char **argv) {
  pid_t pid = start_traced(argv, 1);
  if (pid < 0)
    return -1;
  /* Each step runs one instruction. The last, the exit system call, ends the
     process instead of stopping it, and is counted with the step that ran
     it. A stop for any signal but the step's own trap passes the signal on. */
  long count = 0;
  int status = -1, pending_signal = 0;
  while (ptrace(PTRACE_SINGLESTEP, pid, 0, (void *)(long)pending_signal) == 0) {
    count++;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
      break;
    pending_signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? count : -1;
}

int main(int argc, char **argv) {
  long figure;
  if (argc >= 3 && strcmp(argv[1], "peak") == 0)
    figure = peak_kib(argv + 2);
  else if (argc >= 3 && strcmp(argv[1], "count") == 0)
    figure = instructions(argv + 2);
  else {
    fputs("usage: trace peak|count PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  if (figure < 0)
    return 1;
  printf("%ld\n", figure);
  return 0;
}
