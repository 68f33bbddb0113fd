// SystemSerialPort on POSIX (Linux): a tty opened non-blocking, with poll() deadlines standing in
// for the driver time-outs and the character-arrival wait of the Windows communications API.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lineprobe/line_speed_posix.h"
#include "lineprobe/serial_port.h"
#include "lineprobe/serial_port_posix.h"
#include "lineprobe/unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up so that a wait never ends a little early and
// then turns into a run of zero-length polls; 0 once it has passed.
int MsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 0x7fffffff));
}

[[noreturn]] void Fail(const char* text, int error) { throw PortError(text, error); }

// A device that sends faster than the reader wakes (a pty, or a USB ACM adapter: neither is
// held to the baud rate) would wake every wait for the few bytes that came since the last
// read, thousands of times a second, and each wake costs a poll, a queue count, a read and
// the echo's write. After a read of kBurstBytes or more the next wait first lets
// kBurstGatherMs pass, so that the tty's queue fills and the next read takes a whole block;
// a stop still ends that pause at once. A reply at a real line's speed (115200 baud brings
// under 60 bytes in that time) never makes such a read and is read as it comes.
constexpr size_t kBurstBytes = 1024;
constexpr int kBurstGatherMs = 5;

}  // namespace

std::string DevicePathForPort(const std::string& port) {
  const bool comPrefix = port.size() > 3 && (port[0] == 'C' || port[0] == 'c') &&
                         (port[1] == 'O' || port[1] == 'o') && (port[2] == 'M' || port[2] == 'm');
  if (!comPrefix) return port;
  const std::string digits = port.substr(3);
  // Nine digits at most keep the number inside an int; no port has more.
  if (digits.size() > 9 || digits[0] == '0') return port;
  for (char c : digits) {
    if (c < '0' || c > '9') return port;
  }
  return "/dev/ttyS" + std::to_string(std::atoi(digits.c_str()) - 1);
}

namespace {

struct SpeedConstant {
  uint32_t baud;
  speed_t constant;
};

// B134 is left out: it stands for 134.5 baud, which is not the 134 asked for.
constexpr SpeedConstant kSpeedConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},
    {1800, B1800},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

constexpr tcflag_t kFrameFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

}  // namespace

speed_t TermiosSpeed(uint32_t baud) {
  for (const SpeedConstant& s : kSpeedConstants) {
    if (s.baud == baud) return s.constant;
  }
  return B0;
}

int FrameBits(const LineSettings& line) {
  return 1 + line.dataBits + (line.parity == LineParity::None ? 0 : 1) +
         (line.stopBits == LineStopBits::One ? 1 : 2);
}

int MakeLineTermios(termios& tio, const LineSettings& line) {
  tcflag_t frame = 0;
  switch (line.dataBits) {
    case 5:
      frame |= CS5;
      break;
    case 6:
      frame |= CS6;
      break;
    case 7:
      frame |= CS7;
      break;
    case 8:
      frame |= CS8;
      break;
    default:
      return EINVAL;
  }
  switch (line.parity) {
    case LineParity::None:
      break;
    case LineParity::Odd:
      frame |= PARENB | PARODD;
      break;
    case LineParity::Even:
      frame |= PARENB;
      break;
    case LineParity::Mark:
      frame |= PARENB | CMSPAR | PARODD;
      break;
    case LineParity::Space:
      frame |= PARENB | CMSPAR;
      break;
  }
  switch (line.stopBits) {
    case LineStopBits::One:
      break;
    case LineStopBits::OneAndHalf:
      if (line.dataBits != 5) return EINVAL;
      frame |= CSTOPB;
      break;
    case LineStopBits::Two:
      if (line.dataBits == 5) return EINVAL;
      frame |= CSTOPB;
      break;
  }

  cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  tio.c_iflag |= IGNBRK;
  tio.c_cflag &= ~(kFrameFlags | CRTSCTS);
  tio.c_cflag |= frame | CLOCAL | CREAD;
  switch (line.flow) {
    case LineFlow::None:
      break;
    case LineFlow::RtsCts:
      tio.c_cflag |= CRTSCTS;
      break;
    case LineFlow::XonXoff:
      tio.c_iflag |= IXON | IXOFF;
      break;
  }
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = TermiosSpeed(line.baud);
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  return 0;
}

std::string PortHolders(const std::string& device, const std::string& procRoot,
                        const std::vector<std::string>& lockDirs) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  // The flock(2) locks of the system: "1: FLOCK  ADVISORY  WRITE 4242 00:05:87 0 EOF", the
  // device given as major:minor:inode in hexadecimal, major and minor of the file system.
  std::vector<std::string> lockers;
  struct stat node {};
  if (::stat(target.c_str(), &node) == 0) {
    std::ifstream locks(fs::path(procRoot) / "locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string id, kind, advisory, mode, pid, where;
      fields >> id >> kind >> advisory >> mode >> pid >> where;
      const size_t colon = where.rfind(':');
      if (kind != "FLOCK" || colon == std::string::npos) continue;
      if (std::strtoull(where.c_str() + colon + 1, nullptr, 10) == node.st_ino) {
        lockers.push_back(pid);
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> found;  // pid, program
  std::string holders;
  const std::string self = std::to_string(::getpid());
  for (fs::directory_iterator proc(procRoot, ec), end; !ec && proc != end; proc.increment(ec)) {
    const std::string pid = proc->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::error_code fdEc;
    for (fs::directory_iterator fd(proc->path() / "fd", fdEc); !fdEc && fd != end;
         fd.increment(fdEc)) {
      std::error_code linkEc;
      if (fs::read_symlink(fd->path(), linkEc) == target && !linkEc) {
        std::string name;
        std::getline(std::ifstream(proc->path() / "comm"), name);
        found.emplace_back(pid, name.empty() ? std::string("a program") : name);
        break;
      }
    }
  }
  // Of several holders (a program and the children that inherited its descriptor, say), the
  // one that holds the lock is the one to end.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::stoull(a.first) < std::stoull(b.first);
  });
  for (const auto& [pid, name] : found) {
    const bool locks =
        found.size() > 1 && std::find(lockers.begin(), lockers.end(), pid) != lockers.end();
    holders += "; held by " + name + " (pid " + pid + (locks ? ", holds the lock)" : ")");
  }
  // UUCP lock files: LCK..ttyUSB0 holding the pid, as ten ASCII digits or a binary int.
  for (const std::string& dir : lockDirs) {
    const fs::path lock = fs::path(dir) / ("LCK.." + target.filename().string());
    std::ifstream in(lock, std::ios::binary);
    if (!in) continue;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string pid;
    for (char c : content) {
      if (c >= '0' && c <= '9') pid += c;
    }
    if (pid.empty() && content.size() == sizeof(int)) {
      int binary = 0;
      std::memcpy(&binary, content.data(), sizeof binary);
      pid = std::to_string(binary);
    }
    holders += "; lock file " + lock.string() + (pid.empty() ? "" : " (pid " + pid + ")");
  }
  return holders;
}

ModemLineRequest ModemLineRequests(const ModemLines& lines) {
  ModemLineRequest request{0, 0};
  (lines.dtr ? request.raise : request.lower) |= TIOCM_DTR;
  (lines.rts ? request.raise : request.lower) |= TIOCM_RTS;
  return request;
}

void KeepDtrOnClose(termios& tio, const ModemLines& lines) {
  if (lines.dtr && lines.keepDtrOnClose) tio.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
}

struct SystemSerialPort::Device {
  UniqueFd fd;
  // TIOCEXCL was set by us and must be cleared before the descriptor goes: on a pty the flag
  // outlives our descriptor while the other side stays open, and would lock every later
  // opener out.
  bool exclusive = false;
  // The last read took kBurstBytes or more: the next wait first lets the queue fill.
  bool lastReadWasBurst = false;

  ~Device() {
    if (exclusive) ::ioctl(fd.Get(), TIOCNXCL);
  }
};

void SystemSerialPort::DeviceDeleter::operator()(Device* device) const { delete device; }

namespace {

// Sets a rate termios has no constant for, then checks that the driver took the line as
// asked. `asked` is what tcsetattr was given.
void ApplyAskedLine(int fd, const termios& asked, const LineSettings& line) {
  if (TermiosSpeed(line.baud) == B0) {
    if (const int error = SetLineSpeed(fd, line.baud)) Fail(kErrSetCommState, error);
  }
  // tcsetattr succeeds when any part of the request was taken, and a driver replaces a speed
  // it cannot make, or drops CMSPAR, without a word. Reading the line back tells.
  termios now{};
  uint32_t baud = 0;
  if (::tcgetattr(fd, &now) != 0) Fail(kErrSetCommState, errno);
  if (const int error = ReadLineSpeed(fd, baud)) Fail(kErrSetCommState, error);
  if ((now.c_cflag & kFrameFlags) != (asked.c_cflag & kFrameFlags) || baud != line.baud) {
    Fail(kErrSetCommState, EINVAL);
  }
}

}  // namespace

void SystemSerialPort::OpenPort() {
  if (device_) return;
  auto device = std::make_unique<Device>();
  const std::string path = DevicePathForPort(port_);
  // O_NONBLOCK: open must not wait for a carrier, and every later wait is done by poll()
  // with a deadline. O_NOCTTY: the port must not become our controlling terminal.
  device->fd = UniqueFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!device->fd.Valid()) Fail(kErrOpen, errno);
  const int fd = device->fd.Get();

  // Exclusive like a Windows COM port. A port another program has marked exclusive is in
  // use: open() turns everyone but root away with EBUSY, and root, whom TIOCEXCL does not
  // stop, is told the same here rather than sharing the port and later clearing a flag that
  // is not ours. flock is the lock every cooperating program honours, root included; TIOCEXCL
  // then turns away plain opens by everyone else. Asking and locking first means we never set
  // TIOCEXCL on a port that another program holds. A descriptor that is not a tty fails at
  // the first ioctl: it is no serial port.
  int markedExclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &markedExclusive) != 0) Fail(kErrOpen, errno);
  if (markedExclusive != 0) Fail(kErrOpen, EBUSY);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) Fail(kErrOpen, errno);
  if (::ioctl(fd, TIOCEXCL) != 0) Fail(kErrOpen, errno);
  device->exclusive = true;

  // The driver queues of a tty have a fixed size and there are no driver time-outs to set:
  // the queue sizes are not asked for, and the time-outs are kept by WriteText and
  // WaitForEvent themselves.
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) Fail(kErrSetCommState, errno);
  if (const int error = MakeLineTermios(tio, line_)) Fail(kErrSetCommState, error);
  KeepDtrOnClose(tio, modemLines_);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) Fail(kErrSetCommState, errno);
  if (line_ != kDefaultLine) ApplyAskedLine(fd, tio, line_);

  // DTR and RTS belong to the line settings (on Windows they are part of the DCB). A pty has
  // no modem lines and refuses the request with ENOTTY (EINVAL on some kernels); a line that
  // does not exist cannot be raised or lowered, so that alone is not an error. The kernel
  // raised both at open already: a line asked to stay down is lowered as soon as can be.
  const ModemLineRequest request = ModemLineRequests(modemLines_);
  for (const auto& [ioctlRequest, lines] :
       {std::pair<unsigned long, int>{TIOCMBIC, request.lower}, {TIOCMBIS, request.raise}}) {
    if (lines != 0 && ::ioctl(fd, ioctlRequest, &lines) != 0 && errno != ENOTTY &&
        errno != EINVAL) {
      Fail(kErrSetCommState, errno);
    }
  }

  device_.reset(device.release());
}

void SystemSerialPort::WriteText(const std::string& text) {
  if (!device_) Fail(kErrWrite, EBADF);
  const int fd = device_->fd.Get();
  const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs(text.size()));

  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail(kErrWrite, errno);
    // The output queue is full: wait for room until the write time-out has run out.
    const int left = MsUntil(deadline);
    if (left == 0) return;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) Fail(kErrWrite, errno);
  }

  // The write has finished only when the bytes have left the port, so that a pause after it
  // is a pause on the line. tcdrain cannot be bounded, so the queue is watched instead,
  // sleeping for the line time of what is still queued (10 bits per byte).
  for (;;) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const int left = MsUntil(deadline);
    if (left == 0) return;
    const long long lineMs = std::max<long long>(
        1, static_cast<long long>(queued) * FrameBits(line_) * 1000 / line_.baud);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(lineMs, left)));
  }
}

void SystemSerialPort::WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) {
  if (!device_) Fail(kErrWait, EBADF);
  const bool wantRx = events.Contains(PortEvent::RxChar);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
  PortEvents happened;

  if (wantRx && device_->lastReadWasBurst) {
    device_->lastReadWasBurst = false;
    pollfd stopFd{static_cast<int>(stop.WaitHandle()), POLLIN, 0};
    if (::poll(&stopFd, 1, std::min(kBurstGatherMs, MsUntil(deadline))) < 0 && errno != EINTR) {
      Fail(kErrWait, errno);
    }
  }

  for (;;) {
    pollfd fds[2] = {{static_cast<int>(stop.WaitHandle()), POLLIN, 0},
                     {device_->fd.Get(), POLLIN, 0}};
    // Only a character arrival is watched on the port; the modem and line events have no
    // poll() counterpart, and lineprobe asks for none of them.
    const nfds_t count = wantRx ? 2 : 1;
    const int ready = ::poll(fds, count, MsUntil(deadline));
    if (ready < 0) {
      // A console signal interrupts the poll; its handler has set `stop` by now, which the
      // next round sees.
      if (errno == EINTR) continue;
      Fail(kErrWait, errno);
    }
    if (wantRx && (fds[1].revents & POLLNVAL)) Fail(kErrWait, EBADF);
    // Hang-up or error: the other side of the line is gone (a pty whose master closed, an
    // unplugged adapter). poll() then also says POLLIN, but the tty is hung up and every read
    // or queue count fails with EIO; it would report the same again at once, so waiting on
    // would spin. It ends the run like a failed WaitCommEvent.
    if (wantRx && (fds[1].revents & (POLLHUP | POLLERR))) Fail(kErrWait, EIO);
    if (wantRx && (fds[1].revents & POLLIN)) {
      happened.Include(PortEvent::RxChar);
      break;
    }
    if (fds[0].revents & POLLIN) break;
    if (ready == 0 || MsUntil(deadline) == 0) break;
  }
  events = happened;
}

int SystemSerialPort::InputQueueCount() {
  if (!device_) Fail(kErrQueueCount, EBADF);
  int queued = 0;
  if (::ioctl(device_->fd.Get(), FIONREAD, &queued) != 0) Fail(kErrQueueCount, errno);
  return queued;
}

void SystemSerialPort::ReadText(std::string& out, int count) {
  out.clear();
  if (count <= 0) return;
  if (!device_) Fail(kErrRead, EBADF);
  out.resize(static_cast<size_t>(count));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(device_->fd.Get(), &out[got], out.size() - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing more queued (0 with VMIN 0, or EAGAIN): a read never waits.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
    const int error = errno;
    out.clear();
    Fail(kErrRead, error);
  }
  out.resize(got);
  device_->lastReadWasBurst = got >= kBurstBytes;
}

void SystemSerialPort::ClosePort() {
  if (!device_) return;
  // Bytes still queued either way are dropped, as a purge abandons them on Windows. Output
  // is flushed only while some is still queued: on a pty, TCOFLUSH also throws away what the
  // other side has not read yet, bytes that already count as sent (TIOCOUTQ says 0) and
  // would be on the far side of a real line.
  const int fd = device_->fd.Get();
  int unsent = 0;
  const int queues = ::ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent == 0 ? TCIFLUSH : TCIOFLUSH;
  const int purgeError = ::tcflush(fd, queues) != 0 ? errno : 0;
  // Clears TIOCEXCL, then closing the descriptor releases the flock and the device.
  device_.reset();
  if (purgeError != 0) Fail(kErrPurge, purgeError);
}
