// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// close_stdout: a failed write to standard output ends the program with
// status 1 and one line on standard error, "pointers: write error: REASON",
// instead of a silent status 0.
//
// Nothing calls it: this file registers the check with atexit as it is
// initialised, so it runs however the program ends normally, by main
// returning or by exit. HACKING.md gives the reasoning for each step.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

void close_stdout() {
  // A write that failed earlier left its reason in errno, unless a later
  // call changed it; nothing better is kept anywhere.
  int reason = errno;

  // Each stream is asked for an earlier failure, then flushed: cout, which
  // does its own writing when it is not synchronised with the C stream, and
  // the C stream, whose error flag is the only record of a failure under
  // libc++. The descriptor is closed last, for the file systems (NFS among
  // them) that report a failure to store the data only then. A descriptor
  // that was never open, EBADF, had nothing written to it, or a flush would
  // have failed.
  bool failed = std::cout.fail() || std::ferror(stdout);
  if (!failed && (!std::cout.flush() || std::fflush(stdout) != 0 ||
                  (close(STDOUT_FILENO) != 0 && errno != EBADF))) {
    failed = true;
    reason = errno; // set by the call that failed just now
  }
  if (!failed)
    return;

  if (reason != 0)
    std::fprintf(stderr, "pointers: write error: %s\n", std::strerror(reason));
  else
    std::fputs("pointers: write error\n", stderr);
  // exit must not be called again from a function it is running.
  std::_Exit(EXIT_FAILURE);
}

// Registered after this file's <iostream> has set up cout, so it runs before
// cout is torn down, whichever file's start-up code runs first.
[[maybe_unused]] const int registered = std::atexit(close_stdout);

} // namespace
