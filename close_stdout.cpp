// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// close_stdout: a failed write to standard output ends the program with
// status 1 and one line on standard error, "pointers: write error: REASON",
// instead of a silent status 0; a failed write to standard error ends it
// with status 1 too.
//
// Nothing calls it: it registers itself before any object of the program's
// is initialised, and so runs after everything else the program runs at
// exit. HACKING.md gives the reasoning for each step; the comments here say
// what it does.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

// Hands what the stream's buffer holds on, as flush does, without the
// sentry flush builds first. False if that failed.
template <class Stream> bool synced(Stream &stream) {
  auto *buffer = stream.rdbuf();
  return !buffer || buffer->pubsync() != -1;
}

void close_stdout() {
  // The reason for a failure from before the check, as far as it is known.
  int reason = errno;

  // From here on cout and wcout do not throw.
  std::cout.exceptions(std::ios::goodbit);
  std::wcout.exceptions(std::ios::goodbit);

  // Standard output: an earlier failure, or one now, in handing on what any
  // of the three streams holds or in closing the descriptor.
  bool failed = std::ferror(stdout) || std::cout.fail() || std::wcout.fail();
  if (!failed &&
      (!synced(std::cout) || !synced(std::wcout) || std::fflush(stdout) != 0 ||
       (close(STDOUT_FILENO) != 0 && errno != EBADF))) {
    failed = true;
    reason = errno;
  }
  // Standard error: an earlier failure, or one in flushing the C stream. The
  // descriptor stays open.
  bool failed_stderr = std::cerr.fail() || std::clog.fail() ||
                       std::wcerr.fail() || std::wclog.fail() ||
                       std::fflush(stderr) != 0 || std::ferror(stderr);

  if (failed) {
    if (reason != 0)
      std::fprintf(stderr, "pointers: write error: %s\n",
                   std::strerror(reason));
    else
      std::fputs("pointers: write error\n", stderr);
  }
  if (failed || failed_stderr)
    std::_Exit(EXIT_FAILURE);
}

// Priority 101 is the first one left to programs: this runs before the
// initialisation of every object the program defines, in whichever file.
[[gnu::constructor(101)]] void register_close_stdout() {
  // Neither can fail: every implementation takes 32 functions of each, and
  // these are among the first.
  (void)std::atexit(close_stdout);
  (void)std::at_quick_exit(close_stdout);
}

} // namespace
