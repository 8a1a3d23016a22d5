// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// close_stdout: a failed write to standard output ends the program with
// status 1 and one line on standard error, "pointers: write error: REASON",
// instead of a silent status 0; a failed write to standard error ends it
// with status 1 too. A standard descriptor closed at start is opened on
// /dev/null, so that no file the program opens takes it.
//
// Nothing calls it: it runs at exit after everything else of the program's,
// and at quick_exit after every function given to at_quick_exit. HACKING.md
// gives the reasoning for each step; the comments here say what it does.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

// AddressSanitizer's leak check, which g++ and clang++ say they build with
// in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define CLOSE_STDOUT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLOSE_STDOUT_LEAK_CHECK 1
#endif
#endif
#if defined(CLOSE_STDOUT_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Hands what the stream's buffer holds on, as flush does, without the
// sentry flush builds first. False if that failed.
template <class Stream> bool synced(Stream &stream) {
  auto *buffer = stream.rdbuf();
  return !buffer || buffer->pubsync() != -1;
}

// Closes a duplicate of the descriptor fd, which reports what closing fd
// itself would and leaves fd open for whatever writes to it later. Where no
// descriptor is left for a duplicate, fd itself is closed. False, with errno
// set, on a failure; a descriptor that is not open is none.
bool closed(int fd) {
  int duplicate = dup(fd);
  if (duplicate < 0 && errno == EMFILE)
    duplicate = fd;
  else if (duplicate < 0)
    return errno == EBADF;
  return close(duplicate) == 0;
}

// Opens /dev/null on each of standard input, standard output and standard
// error that is closed, in the mode that makes its use fail as a closed
// one's would: standard input for writing only, so that a read fails, and
// the other two for reading only, so that a write fails with EBADF. A file
// the program opens later then takes none of them, and the lines meant for
// standard output do not go into it. Where there is no /dev/null, as in a
// root directory without /dev, the root directory opened with O_PATH, which
// takes neither reads nor writes, holds the place. errno is left as it was.
void hold_standard_descriptors() {
  int saved_errno = errno;
  // open gives the lowest descriptor not in use, and each one below fd is
  // open by the time fd is looked at, so open gives fd.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    if (open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) < 0)
      (void)open("/", O_PATH);
  }
  errno = saved_errno;
}

// From here on cout and wcout do not throw.
void stop_throwing() {
  std::cout.exceptions(std::ios::goodbit);
  std::wcout.exceptions(std::ios::goodbit);
}

// Writes "pointers: write error: REASON" to standard error, or no reason
// where reason is 0, in a write of its own past the C stream: one that wide
// characters were written to takes no others, as under libstdc++ once wcerr
// or wclog has written, and a program may have made it buffered, which
// _Exit would not flush.
void report(int reason) {
  char line[256];
  std::size_t length = 0;
  auto add = [&](const char *text) {
    while (*text != '\0' && length < sizeof line - 1)
      line[length++] = *text++;
  };
  add("pointers: write error");
  if (reason != 0) {
    add(": ");
    add(std::strerror(reason));
  }
  line[length++] = '\n';
  for (std::size_t written = 0; written < length;) {
    ssize_t count = write(STDERR_FILENO, line + written, length - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    written += static_cast<std::size_t>(count);
  }
}

// The check itself; stderr_failed says whether standard error has failed
// already, in what the caller did first.
void close_stdout(bool stderr_failed) {
  // The reason for a failure from before the check, as far as it is known.
  int reason = errno;

  // Standard output: an earlier failure, or one now, in handing on what any
  // of the three streams holds or in closing the descriptor.
  bool failed = std::ferror(stdout) || std::cout.fail() || std::wcout.fail();
  if (!failed && (!synced(std::cout) || !synced(std::wcout) ||
                  std::fflush(stdout) != 0 || !closed(STDOUT_FILENO))) {
    failed = true;
    reason = errno;
  }
  // Standard error: a failure in flushing the C stream, which always comes
  // first so that nothing it holds is left behind the line below, or an
  // earlier one. The descriptor stays open.
  bool failed_stderr = std::fflush(stderr) != 0 || std::ferror(stderr) ||
                       std::cerr.fail() || std::clog.fail() ||
                       std::wcerr.fail() || std::wclog.fail() || stderr_failed;

  if (failed)
    report(reason);
  if (failed || failed_stderr) {
#if defined(CLOSE_STDOUT_LEAK_CHECK)
    // The sanitizer's own leak check at exit would come after this one,
    // which ends the program: it reports now, and on a leak it ends the
    // program itself, with status 1.
    __lsan_do_leak_check();
#endif
    std::_Exit(EXIT_FAILURE);
  }
}

// Priority 101 is the first one left to programs. A destructor function of
// that number runs after every destructor function with a larger number or
// none, and those run after every function the program gave atexit and every
// destructor of an object with static storage duration.
[[gnu::destructor(101)]] void close_stdout_at_exit() { close_stdout(false); }

// quick_exit runs no flush of the C++ library's: what clog and wclog hold,
// which at exit that flush hands on, is handed on here first.
void close_stdout_at_quick_exit() {
  stop_throwing();
  bool clog_failed = !synced(std::clog);
  bool wclog_failed = !synced(std::wclog);
  close_stdout(clog_failed || wclog_failed);
}

// A constructor function numbered 101 runs before every initialiser of an
// object with static storage duration, in any file: the standard
// descriptors are held here before any of those can open a file on one of
// them, as a global ofstream would. exit and quick_exit run the functions
// given to atexit and at_quick_exit last given first, so these, given before
// any object of the program's is initialised, run after all of the
// program's own. At exit stop_throwing comes before libc++'s last flush of
// its streams, which would otherwise throw out of exit where a mask is set;
// quick_exit runs no destructor function, so it is given the check itself.
[[gnu::constructor(101)]] void register_close_stdout() {
  hold_standard_descriptors();
  // Neither can fail: every implementation takes 32 functions of each, and
  // these are among the first.
  (void)std::atexit(stop_throwing);
  (void)std::at_quick_exit(close_stdout_at_quick_exit);
}

} // namespace
