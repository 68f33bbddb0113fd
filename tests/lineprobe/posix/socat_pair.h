// A pty pair made by socat, for tests that need a real serial line: `Port()` is the side the
// program under test opens, `Device()` the side a test plays the device on.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

class SocatPair {
 public:
  SocatPair() {
    char tmpl[] = "/tmp/lineprobe-pty-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    port_ = dir_ + "/port";
    device_ = dir_ + "/device";
    const std::string a = "pty,raw,echo=0,link=" + port_;
    const std::string b = "pty,raw,echo=0,link=" + device_;
    const char* socat = "/usr/bin/socat";
    if (access(socat, X_OK) != 0) {
      throw std::runtime_error("socat is missing (run `make deps`): cannot make a pty pair");
    }
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    if (posix_spawn(&pid_, socat, nullptr, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start socat");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st;
    while (stat(port_.c_str(), &st) != 0 || stat(device_.c_str(), &st) != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        Stop();
        throw std::runtime_error("socat made no pty pair within 10 s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  ~SocatPair() {
    Stop();
    unlink(port_.c_str());
    unlink(device_.c_str());
    rmdir(dir_.c_str());
  }

  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  const std::string& Port() const { return port_; }
  const std::string& Device() const { return device_; }

  // Ends socat, which hangs up both ptys. socat now and then misses a SIGTERM and polls on;
  // after 5 s it is killed, so that a test never hangs on it.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }

 private:
  std::string dir_;
  std::string port_;
  std::string device_;
  pid_t pid_ = -1;
};

// Opens the device side raw, blocking, for the test to write and read.
inline int OpenDeviceSide(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}
