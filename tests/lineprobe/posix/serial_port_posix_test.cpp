// SystemSerialPort on Linux against real ptys made by socat, the device played by the test.
#include "lineprobe/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lineprobe/cancel_pipe.h"
#include "lineprobe/serial_port_posix.h"
#include "lineprobe/unique_fd.h"
#include "tests/lineprobe/posix/socat_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// CPU time (user + system) this process has used, in milliseconds.
double CpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

// What an error from `action` says, or "" when there is none.
template <class F>
std::string ErrorOf(F action) {
  try {
    action();
  } catch (const PortError& e) {
    return e.what();
  }
  return "";
}

std::string WithCode(const char* text, int code) { return PortErrorMessage(text, code); }

// ---- Pure translations ----------------------------------------------------------------------

TEST(DevicePathForPort, MapsComNamesAndKeepsEverythingElse) {
  const struct {
    const char* port;
    const char* path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM4", "/dev/ttyS3"},
      {"COM10", "/dev/ttyS9"},
      {"COM256", "/dev/ttyS255"},
      {"com3", "/dev/ttyS2"},
      {"Com12", "/dev/ttyS11"},
      {"COM0", "COM0"},
      {"COM01", "COM01"},
      {"COM", "COM"},
      {"COM1 ", "COM1 "},
      {"COMx", "COMx"},
      {"XCOM1", "XCOM1"},
      {"COM1234567890", "COM1234567890"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"relative/pty", "relative/pty"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DevicePathForPort(c.port), c.path) << c.port;
}

TEST(MakeLineTermios, Gives9600EightNoneOneRawWithoutFlowControl) {
  termios tio{};
  // Start from a cooked terminal with everything lineprobe must not have switched on.
  tio.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP | INLCR | IGNCR;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  tio.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 5;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);

  ASSERT_EQ(MakeLineTermios(tio, kDefaultLine), 0);

  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
}

// --flow: RTS/CTS in the control flags, XON/XOFF in both directions in the input flags; the
// rest of the line as without it (the usual line has none, above).
TEST(MakeLineTermios, FlowControlOnlyWhenAsked) {
  const struct {
    LineFlow flow;
    tcflag_t cflag;
    tcflag_t iflag;
  } cases[] = {
      {LineFlow::None, 0, 0},
      {LineFlow::RtsCts, CRTSCTS, 0},
      {LineFlow::XonXoff, 0, IXON | IXOFF},
  };
  for (const auto& c : cases) {
    termios tio{};
    tio.c_iflag = IXANY;
    LineSettings line;
    line.flow = c.flow;
    ASSERT_EQ(MakeLineTermios(tio, line), 0);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, c.cflag);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), c.iflag);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  }
}

// ---- Opening --------------------------------------------------------------------------------

TEST(SerialPortOpen, MissingDeviceGivesUnableToOpenWithErrno) {
  SystemSerialPort port;
  port.SetPort("/tmp/lineprobe-no-such-port");
  EXPECT_EQ(ErrorOf([&] { port.OpenPort(); }), WithCode(kErrOpen, ENOENT));
  EXPECT_FALSE(port.Connected());
}

TEST(SerialPortOpen, FileThatIsNoTtyIsRefused) {
  char path[] = "/tmp/lineprobe-file-XXXXXX";
  UniqueFd file(mkstemp(path));
  SystemSerialPort port;
  port.SetPort(path);
  EXPECT_EQ(ErrorOf([&] { port.OpenPort(); }), WithCode(kErrOpen, ENOTTY));
  EXPECT_FALSE(port.Connected());
  unlink(path);
}

class SerialPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    port_.SetPort(pair_.Port());
    port_.OpenPort();
    device_ = UniqueFd(OpenDeviceSide(pair_.Device()));
  }

  // Sends bytes from the device side and waits until they are queued at the port.
  void DeviceSends(const std::string& bytes) {
    ASSERT_EQ(write(device_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto start = Clock::now();
    while (port_.InputQueueCount() < static_cast<int>(bytes.size()) && MsSince(start) < 10000) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }

  // Reads what the device side has received within `ms`.
  std::string DeviceReceives(int ms) {
    std::string got;
    const auto start = Clock::now();
    for (;;) {
      const long long left = ms - MsSince(start);
      if (left <= 0) break;
      pollfd p{device_.Get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[256];
      const ssize_t n = read(device_.Get(), buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  SocatPair pair_;
  SystemSerialPort port_;
  UniqueFd device_;
  CancelPipe cancel_;
};

TEST_F(SerialPortPty, SecondOpenerIsTurnedAway) {
  // Another SystemSerialPort, as a second lineprobe would be. The port is marked exclusive while we
  // hold it: a normal user's open() fails with EBUSY, and root, whom the mark does not stop,
  // is told the same by the serial layer.
  SystemSerialPort second;
  second.SetPort(pair_.Port());
  EXPECT_EQ(ErrorOf([&] { second.OpenPort(); }), WithCode(kErrOpen, EBUSY));
  EXPECT_FALSE(second.Connected());

  // The exclusive flag is set on the tty while we hold it.
  UniqueFd probe(open(pair_.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  if (probe.Valid()) {  // root may open despite TIOCEXCL; others get EBUSY
    int excl = 0;
    ASSERT_EQ(ioctl(probe.Get(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 1);
  } else {
    EXPECT_EQ(errno, EBUSY);
  }
}

TEST_F(SerialPortPty, ClosingReleasesThePortForTheNextOpener) {
  port_.ClosePort();
  EXPECT_FALSE(port_.Connected());
  UniqueFd probe(open(pair_.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_TRUE(probe.Valid()) << "errno " << errno;
  int excl = -1;
  ASSERT_EQ(ioctl(probe.Get(), TIOCGEXCL, &excl), 0);
  EXPECT_EQ(excl, 0) << "TIOCEXCL left behind on the tty";
  EXPECT_EQ(flock(probe.Get(), LOCK_EX | LOCK_NB), 0) << "lock still held";
  probe.Reset();

  SystemSerialPort again;
  again.SetPort(pair_.Port());
  EXPECT_NO_THROW(again.OpenPort());
}

TEST(SerialPortLock, PortLockedByAnotherProgramIsNotOpened) {
  SocatPair pair;
  // Another program holding the port the cooperative way, with flock alone.
  UniqueFd other(open(pair.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_EQ(flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  SystemSerialPort port;
  port.SetPort(pair.Port());
  EXPECT_EQ(ErrorOf([&] { port.OpenPort(); }), WithCode(kErrOpen, EWOULDBLOCK));
  // Our failed attempt must not leave the other program's port exclusive.
  int excl = -1;
  ASSERT_EQ(ioctl(other.Get(), TIOCGEXCL, &excl), 0);
  EXPECT_EQ(excl, 0);
}

// Another program that marked the port exclusive without flock, as many terminal programs
// do: the port is in use for every user, and the mark is still there once we have given up.
TEST(SerialPortLock, PortMarkedExclusiveByAnotherProgramIsInUseAndKeepsItsMark) {
  SocatPair pair;
  UniqueFd other(open(pair.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_TRUE(other.Valid());
  ASSERT_EQ(ioctl(other.Get(), TIOCEXCL), 0);
  {
    SystemSerialPort port;
    port.SetPort(pair.Port());
    EXPECT_EQ(ErrorOf([&] { port.OpenPort(); }), WithCode(kErrOpen, EBUSY));
    EXPECT_FALSE(port.Connected());
  }
  int excl = -1;
  ASSERT_EQ(ioctl(other.Get(), TIOCGEXCL, &excl), 0);
  EXPECT_EQ(excl, 1) << "the other program's exclusive mark was cleared";
  // The mark outlives the descriptor while socat holds the other side: take it back.
  ioctl(other.Get(), TIOCNXCL);
}

// A port watched through a descriptor opened before SystemSerialPort opens it: the exclusive mark
// turns away later opens only, so the test sees the line the port really has, as any user.
struct WatchedPort {
  WatchedPort() : watcher(open(pair.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    port.SetPort(pair.Port());
  }

  SocatPair pair;
  UniqueFd watcher;
  SystemSerialPort port;
};

TEST(SerialPortLine, OpenAppliesTheLineSettings) {
  WatchedPort w;
  ASSERT_TRUE(w.watcher.Valid());
  ASSERT_NO_THROW(w.port.OpenPort());
  const UniqueFd& probe = w.watcher;
  termios tio{};
  ASSERT_EQ(tcgetattr(probe.Get(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

// ---- Writing --------------------------------------------------------------------------------

TEST_F(SerialPortPty, WriteSendsEveryByteUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  port_.WriteText("\r");
  port_.WriteText(all);
  EXPECT_EQ(DeviceReceives(500), "\r" + all);
}

TEST(SerialPortLine, WriteToALineThatTakesNothingEndsAtTheWriteTimeOut) {
  WatchedPort w;
  ASSERT_NO_THROW(w.port.OpenPort());
  // The device side is open and never reads.
  UniqueFd device(OpenDeviceSide(w.pair.Device()));
  // Fill the line until it takes no more: the device side never reads, so socat, which
  // carries the bytes across, stops taking them once the device's queue is full. Fill again
  // after a pause until socat has nothing more to take.
  const UniqueFd& filler = w.watcher;
  ASSERT_TRUE(filler.Valid());
  for (int round = 0; round < 200; ++round) {
    int taken = 0;
    while (write(filler.Get(), "f", 1) > 0) ++taken;
    ASSERT_EQ(errno, EAGAIN);
    if (taken == 0 && round > 0) break;
    std::this_thread::sleep_for(milliseconds(50));
  }

  const auto start = Clock::now();
  EXPECT_EQ(ErrorOf([&] { w.port.WriteText("z"); }), "");  // a time-out is no error
  const long long elapsed = MsSince(start);
  // It gives up at its time-out, not before and not never.
  EXPECT_GE(elapsed, WriteTimeoutMs(1));
  EXPECT_LT(elapsed, 10 * WriteTimeoutMs(1));
}

// ---- Waiting --------------------------------------------------------------------------------

// The time-out of a wait that an event should end: far beyond what the event takes even on a
// busy machine, so that a wait that ran to it is told from one the event ended.
constexpr int kLongWaitMs = 20000;

TEST_F(SerialPortPty, SilentLineWaitsTheWholeTimeOutWithoutSpinning) {
  PortEvents events{PortEvent::RxChar};
  const double cpuBefore = CpuMs();
  const auto start = Clock::now();
  port_.WaitForEvent(events, cancel_, 1000);
  const long long elapsed = MsSince(start);
  const double cpu = CpuMs() - cpuBefore;

  EXPECT_TRUE(events.Empty());
  EXPECT_GE(elapsed, 1000);
  EXPECT_LT(elapsed, 10000);
  // A spinning wait costs about the whole of it in CPU; how little a sleeping one costs is
  // benched (make bench: "CPU in a 2-s silent wait").
  EXPECT_LT(cpu, elapsed / 2.0) << "the wait burned CPU";
}

TEST_F(SerialPortPty, QueuedCharacterEndsTheWaitAtOnce) {
  DeviceSends("x");
  PortEvents events{PortEvent::RxChar};
  const auto start = Clock::now();
  port_.WaitForEvent(events, cancel_, kLongWaitMs);
  EXPECT_LT(MsSince(start), kLongWaitMs / 2) << "the wait ran to its time-out";
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
}

TEST_F(SerialPortPty, CharacterArrivingDuringTheWaitEndsIt) {
  // Taken before the device's clock starts: the wait cannot have seen the character before
  // 200 ms, however late this thread runs.
  const auto start = Clock::now();
  std::thread device([&] {
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_EQ(write(device_.Get(), "A", 1), 1);
  });
  PortEvents events{PortEvent::RxChar};
  port_.WaitForEvent(events, cancel_, kLongWaitMs);
  const long long elapsed = MsSince(start);
  device.join();
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
  EXPECT_GE(elapsed, 200) << "the wait ended before the character came";
  EXPECT_LT(elapsed, kLongWaitMs / 2) << "the wait ran to its time-out";
}

TEST_F(SerialPortPty, CancelEndsTheWaitWithAnEmptySet) {
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(200));
    cancel_.Set();
  });
  PortEvents events{PortEvent::RxChar};
  const auto start = Clock::now();
  port_.WaitForEvent(events, cancel_, kLongWaitMs);
  const long long elapsed = MsSince(start);
  canceller.join();
  EXPECT_TRUE(events.Empty());
  EXPECT_LT(elapsed, kLongWaitMs / 2) << "the wait ran to its time-out";

  // The signal stays set: the next wait returns at once as well.
  events = PortEvents{PortEvent::RxChar};
  const auto again = Clock::now();
  port_.WaitForEvent(events, cancel_, kLongWaitMs);
  EXPECT_LT(MsSince(again), kLongWaitMs / 2) << "the wait ran to its time-out";
  EXPECT_TRUE(events.Empty());
}

TEST_F(SerialPortPty, ArrivalWinsOverCancel) {
  cancel_.Set();
  DeviceSends("OK");
  PortEvents events{PortEvent::RxChar};
  port_.WaitForEvent(events, cancel_, 2000);
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
}

TEST_F(SerialPortPty, HangUpOfTheOtherSideFailsTheWait) {
  device_.Reset();
  pair_.Stop();
  PortEvents events{PortEvent::RxChar};
  const auto start = Clock::now();
  EXPECT_EQ(ErrorOf([&] { port_.WaitForEvent(events, cancel_, kLongWaitMs); }),
            WithCode(kErrWait, EIO));
  EXPECT_LT(MsSince(start), kLongWaitMs / 2) << "the wait ran to its time-out";
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar})
      << "the set must be left alone when the wait fails";
}

// ---- Reading --------------------------------------------------------------------------------

TEST_F(SerialPortPty, ReadTakesAtMostCountAndNeverWaits) {
  DeviceSends(std::string("ab\0\x1b\xff", 5));
  EXPECT_EQ(port_.InputQueueCount(), 5);

  std::string out = "stale";
  port_.ReadText(out, 0);
  EXPECT_EQ(out, "");
  port_.ReadText(out, 3);
  EXPECT_EQ(out, std::string("ab\0", 3));
  EXPECT_EQ(port_.InputQueueCount(), 2);

  const auto start = Clock::now();
  port_.ReadText(out, 100);
  EXPECT_EQ(out, "\x1b\xff");
  port_.ReadText(out, 100);
  EXPECT_EQ(out, "");
  // A read that waited for the rest of its count would hang here.
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(port_.InputQueueCount(), 0);
}

// After a large read the next wait lets the queue fill first; that pause must neither outlast a
// stop nor hide an arrival.
TEST_F(SerialPortPty, AfterALargeReadAStopEndsTheWaitAndAnArrivalStillWins) {
  std::string out;
  DeviceSends(std::string(2048, 'x'));
  port_.ReadText(out, 4096);
  ASSERT_EQ(out.size(), 2048u);
  cancel_.Set();
  PortEvents events{PortEvent::RxChar};
  port_.WaitForEvent(events, cancel_, 20000);
  EXPECT_TRUE(events.Empty());

  DeviceSends(std::string(2048, 'y'));
  port_.ReadText(out, 4096);
  ASSERT_EQ(out.size(), 2048u);
  DeviceSends("A");
  events = PortEvents{PortEvent::RxChar};
  port_.WaitForEvent(events, cancel_, 20000);
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
  port_.ReadText(out, 100);
  EXPECT_EQ(out, "A");
}

TEST_F(SerialPortPty, CloseDropsWhatIsStillQueued) {
  DeviceSends("unread");
  port_.ClosePort();
  port_.OpenPort();
  EXPECT_EQ(port_.InputQueueCount(), 0);
}

TEST_F(SerialPortPty, CloseKeepsBytesAlreadySent) {
  // Closing right after a write, as a cancelled run does, must not take back bytes that have
  // left the port but are still on their way to the far side. The window is short, so try
  // it many times.
  const int rounds = 200;
  for (int i = 0; i < rounds; ++i) {
    if (!port_.Connected()) port_.OpenPort();
    port_.WriteText("\r");
    port_.ClosePort();
  }
  EXPECT_EQ(DeviceReceives(1000), std::string(rounds, '\r'));
}

TEST(SerialPortClosed, OperationsOnAClosedPortFailWithTheirText) {
  SystemSerialPort port;
  CancelPipe cancel;
  PortEvents events{PortEvent::RxChar};
  std::string out;
  EXPECT_EQ(ErrorOf([&] { port.WriteText("x"); }), WithCode(kErrWrite, EBADF));
  EXPECT_EQ(ErrorOf([&] { port.WaitForEvent(events, cancel, 10); }), WithCode(kErrWait, EBADF));
  EXPECT_EQ(ErrorOf([&] { port.InputQueueCount(); }), WithCode(kErrQueueCount, EBADF));
  EXPECT_EQ(ErrorOf([&] { port.ReadText(out, 1); }), WithCode(kErrRead, EBADF));
  EXPECT_EQ(ErrorOf([&] { port.ClosePort(); }), "");
  EXPECT_EQ(port.Port(), "COM1");
}

}  // namespace

namespace {

// Who holds a port, read from a /proc and lock folders laid out as Linux lays them.
TEST(PortHolders, NamesTheProgramsWithTheDeviceOpenAndTheUucpLock) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("lineprobe-holders-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "dev");
  fs::create_directories(root / "lock");
  std::ofstream(root / "dev/ttyUSB0");
  std::ofstream(root / "dev/ttyUSB1");
  const auto process = [&](const char* pid, const char* comm, const fs::path& file) {
    fs::create_directories(root / "proc" / pid / "fd");
    std::ofstream(root / "proc" / pid / "comm") << comm << "\n";
    fs::create_symlink(file, root / "proc" / pid / "fd" / "3");
  };
  process("123", "minicom", root / "dev/ttyUSB0");
  process("456", "screen", root / "dev/ttyUSB1");
  fs::create_directories(root / "proc/self-like-entry/fd");  // not a pid: skipped

  const std::string dev0 = (root / "dev/ttyUSB0").string();
  const std::vector<std::string> locks{(root / "lock").string(), (root / "none").string()};
  EXPECT_EQ(PortHolders(dev0, (root / "proc").string(), locks), "; held by minicom (pid 123)");

  std::ofstream(root / "lock/LCK..ttyUSB0") << "       123\n";
  EXPECT_EQ(PortHolders(dev0, (root / "proc").string(), locks),
            "; held by minicom (pid 123); lock file " + (root / "lock/LCK..ttyUSB0").string() +
                " (pid 123)");
  // A binary lock file, as some programs write it.
  const int pid = 789;
  std::ofstream(root / "lock/LCK..ttyUSB0", std::ios::binary)
      .write(reinterpret_cast<const char*>(&pid), sizeof pid);
  EXPECT_EQ(PortHolders(dev0, (root / "none").string(), locks),
            "; lock file " + (root / "lock/LCK..ttyUSB0").string() + " (pid 789)");
  EXPECT_EQ(PortHolders((root / "dev/missing").string(), (root / "proc").string(), locks), "");
  fs::remove_all(root);
}

TEST(PortHolders, OfSeveralHoldersMarksTheOneThatHoldsTheLock) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("lineprobe-lockers-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "dev");
  std::ofstream(root / "dev/ttyUSB0");
  std::ofstream(root / "dev/ttyUSB1");
  // A program and the child that inherited its descriptor; the child took the lock.
  for (const char* pid : {"1200", "977"}) {
    fs::create_directories(root / "proc" / pid / "fd");
    std::ofstream(root / "proc" / pid / "comm") << "picocom\n";
    fs::create_symlink(root / "dev/ttyUSB0", root / "proc" / pid / "fd" / "3");
  }
  struct stat node {
  }, other{};
  ASSERT_EQ(stat((root / "dev/ttyUSB0").c_str(), &node), 0);
  ASSERT_EQ(stat((root / "dev/ttyUSB1").c_str(), &other), 0);
  std::ofstream(root / "proc/locks")
      << "1: POSIX  ADVISORY  WRITE 977 08:01:" << node.st_ino << " 0 EOF\n"
      << "2: FLOCK  ADVISORY  WRITE 1300 08:01:" << other.st_ino << " 0 EOF\n"
      << "3: FLOCK  ADVISORY  WRITE 1200 08:01:" << node.st_ino << " 0 EOF\n";
  const std::string dev0 = (root / "dev/ttyUSB0").string();
  EXPECT_EQ(PortHolders(dev0, (root / "proc").string(), {}),
            "; held by picocom (pid 977); held by picocom (pid 1200, holds the lock)");
  // One holder alone is named as always.
  fs::remove_all(root / "proc/977");
  EXPECT_EQ(PortHolders(dev0, (root / "proc").string(), {}), "; held by picocom (pid 1200)");
  fs::remove_all(root);
}

}  // namespace
