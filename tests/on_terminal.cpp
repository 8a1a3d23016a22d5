// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// on_terminal: runs a program with its standard output on a new
// pseudo-terminal, as when it is run in a terminal window or over ssh.
//
//   on_terminal [--hung-up] [--stderr] PROGRAM [ARGUMENT...]
//
// What the program writes to the terminal, as the terminal shows it (each
// newline turned into a carriage return and a line feed), is copied to this
// program's standard output. It exits with the program's status, or 128 plus
// the number of the signal that ended it.
//
// --stderr   puts the program's standard error on the terminal too.
// --hung-up  closes the other side of the terminal before the program starts,
//            as when the terminal window was closed or the ssh session
//            dropped: every write to the terminal then fails with EIO.
//
// The terminal does not become the program's controlling terminal, so it
// gets no SIGHUP from the hang-up and sees only the failed writes.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "on_terminal: %s: %s\n", what, std::strerror(errno));
  std::exit(125);
}

} // namespace

int main(int argc, char **argv) {
  bool hung_up = false, on_stderr = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; first++) {
    if (std::strcmp(argv[first], "--hung-up") == 0)
      hung_up = true;
    else if (std::strcmp(argv[first], "--stderr") == 0)
      on_stderr = true;
    else
      break;
  }
  if (first >= argc) {
    std::fputs(
        "usage: on_terminal [--hung-up] [--stderr] PROGRAM [ARGUMENT...]\n",
        stderr);
    return 125;
  }

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    fail("cannot open a pseudo-terminal");
  const char *name = ptsname(master);
  int terminal = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (terminal < 0)
    fail("cannot open the terminal side of the pseudo-terminal");
  if (hung_up) {
    close(master);
    master = -1;
  }

  pid_t child = fork();
  if (child < 0)
    fail("cannot start the program");
  if (child == 0) {
    if (dup2(terminal, STDOUT_FILENO) < 0 ||
        (on_stderr && dup2(terminal, STDERR_FILENO) < 0))
      _exit(125);
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "on_terminal: cannot run %s: %s\n", argv[first],
                 std::strerror(errno));
    _exit(127);
  }
  close(terminal);

  // Reading ends when the program and everything it started have closed
  // the terminal: the read then fails with EIO.
  if (master >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0 ||
           (got < 0 && errno == EINTR)) {
      if (got > 0 && write(STDOUT_FILENO, buffer, got) != got)
        fail("cannot copy the terminal's output");
    }
  }

  int status;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      fail("cannot wait for the program");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
