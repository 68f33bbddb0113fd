// --all's run over real serial lines: ProbeAll with lineprobe's own ports, threads, clock and
// port watch on socat pty pairs, each device played by a thread of the test. (The program's --all
// takes its ports from --list, which shows no ptys; what it does with the names is this.)
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lineprobe/cancel_pipe.h"
#include "lineprobe/console.h"
#include "lineprobe/port_watch.h"
#include "lineprobe/probe/probe_run.h"
#include "lineprobe/run_together.h"
#include "lineprobe/serial_port.h"
#include "lineprobe/unique_fd.h"
#include "tests/lineprobe/posix/socat_pair.h"

namespace {

// A device on the far side of a pty pair: reads until it has seen `cue`, then sends `reply`
// (nothing when it is empty), and keeps reading until the line hangs up or 5 s have passed.
class Device {
 public:
  Device(const std::string& path, std::string cue, std::string reply)
      : fd_(OpenDeviceSide(path)), thread_([this, cue, reply] { Play(cue, reply); }) {}
  ~Device() { thread_.join(); }

  // Everything the device received.
  std::string Received() const { return received_; }

 private:
  void Play(const std::string& cue, const std::string& reply) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool answered = false;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_.Get(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & (POLLHUP | POLLERR)) break;
      char buf[64];
      const ssize_t n = read(fd_.Get(), buf, sizeof buf);
      if (n <= 0) break;
      received_.append(buf, static_cast<size_t>(n));
      if (!answered && !reply.empty() && received_.find(cue) != std::string::npos) {
        answered =
            write(fd_.Get(), reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
      }
    }
  }

  UniqueFd fd_;
  std::string received_;
  std::thread thread_;
};

// Another process that holds `path` open and locked, the cooperative way, until it is
// destroyed. Made before any thread of the test starts.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &held, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char held = 'n';
    holds_ = read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool Holds() const { return holds_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

TEST(ProbeAllOnPtys, OneLinePerPortInOrderAndAnyAnswerWins) {
  SocatPair modem, silent, refusing, held;
  const Holder holder(held.Port());
  ASSERT_TRUE(holder.Holds());
  std::vector<std::unique_ptr<Device>> devices;
  devices.push_back(std::make_unique<Device>(modem.Device(), "AT\r", "\r\nOK\r\n"));
  devices.push_back(std::make_unique<Device>(silent.Device(), "", ""));
  devices.push_back(std::make_unique<Device>(refusing.Device(), "AT\r", "\r\nERROR\r\n"));

  CancelPipe cancel;
  ListenSettings listen;
  listen.waitMs = 1500;
  listen.failures = {"ERROR"};
  const std::unique_ptr<PortWatch> watch = MakePortWatch();
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  const ProbeOutcome outcome = ProbeAll(
      {modem.Port(), silent.Port(), refusing.Port(), held.Port()}, "AT", listen,
      [] { return std::make_unique<SystemSerialPort>(); }, cancel,
      [&out](const std::string& bytes) { out += bytes; }, PauseMs, MonotonicMs, RunTogether,
      watch.get());
  const long long elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();

  // The held port names its holders as /proc tells them: the holder, a copy of this program
  // (and socat, which has the pty open too).
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  const std::string busy = "ERROR ON PORT " + held.Port() + ": " +
                           PortErrorMessage("Unable to open com port", EWOULDBLOCK) + "; held by ";
  const std::string lines = "FOUND ON PORT " + modem.Port() + "\r\n" +       //
                            "NOT FOUND ON PORT " + silent.Port() + "\r\n" +  //
                            "FAILED ON PORT " + refusing.Port() + ": ERROR\r\n";
  EXPECT_EQ(out.substr(0, lines.size() + busy.size()), lines + busy) << out;
  // socat has the pty open too: of the two, this test's holder has the lock.
  EXPECT_NE(
      out.find("held by " + self + " (pid " + std::to_string(holder.Pid()) + ", holds the lock)"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("\r\n", lines.size()), out.size() - 2) << "one line for the held port";
  EXPECT_EQ(outcome, ProbeOutcome::Found);
  // All at once: a port typed to takes 4 bytes 20 ms apart and then the silence of the wait;
  // one after the other, two ports alone take more than twice the wait, however fast the
  // machine. The wait is long enough that a busy machine's delays fit in between.
  EXPECT_LT(elapsedMs, 2 * listen.waitMs);
  modem.Stop();
  silent.Stop();
  refusing.Stop();
  devices.clear();
}

}  // namespace
