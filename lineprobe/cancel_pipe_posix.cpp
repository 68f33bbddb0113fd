#include "lineprobe/cancel_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

CancelPipe::CancelPipe() {
  int fds[2];
  // Non-blocking both ends: Set must never block inside a signal handler, even on a full pipe.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  readEnd_ = UniqueFd(fds[0]);
  writeEnd_ = UniqueFd(fds[1]);
}

void CancelPipe::Set() {
  set_ = 1;
  // A signal handler must leave errno as it found it for the code it interrupted. A full
  // pipe (EAGAIN) is readable already, so the result does not matter.
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t n = ::write(writeEnd_.Get(), "x", 1);
  errno = savedErrno;
}

void CancelPipe::StopSending() {
  sendingStopped_ = 1;
  Set();
}

void CancelPipe::End() {
  end_ = 1;
  sendingStopped_ = 1;
  Set();
}
