// A scripted serial port for lineprobe's run, with a cancel latch and recorders for the
// console output and the pauses. Every call lands in one log, in order, so a test can check
// what happened and in which sequence:
//   "SetPort COM3", "Open", "Write 0D", "Pause 20", "Wait 2000 rx", "Wait 2000 timeout",
//   "Wait 2000 stopped", "Count 2", "Read 2 -> 2", "Close", "Out <bytes>".
// Bytes in "Write" entries are hexadecimal; "Out" entries carry the bytes unchanged.
#pragma once

#include <cstdio>
#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/probe_port.h"
#include "core/probe_run.h"

class FakeCancelSignal final : public CancelSignal {
 public:
  void Set() override { set_ = true; }
  bool IsSet() const override { return set_; }
  NativeWaitHandle WaitHandle() const override { return -1; }

 private:
  bool set_ = false;
};

class FakeComPort final : public SerialPort {
 public:
  enum class Op { Open, Write, Wait, Count, Read, Close };

  // What the device does during each wait, in order: the bytes it sends then. Once the script
  // is used up the device is silent, unless `endless` is set, in which case it sends
  // `endless` in every wait.
  std::deque<std::string> arrivals;
  std::string endless;
  // Bytes already waiting when the port opens.
  std::string queuedAtOpen;

  // Makes the `nth` call (1-based) of `op` raise `error` instead of doing its work.
  template <class Error>
  void FailOn(Op op, int nth, const Error& error) {
    failures_.push_back({op, nth, std::make_exception_ptr(error)});
  }

  std::vector<std::string> log;
  // Everything written to the console, in one string.
  std::string output;

  // The run's console output and pause, recorded into the same log.
  ProbeOutput Output() {
    return [this](const std::string& bytes) {
      log.push_back("Out " + bytes);
      output += bytes;
    };
  }
  ProbePause Pause() {
    return [this](int ms) { log.push_back("Pause " + std::to_string(ms)); };
  }

  void SetPort(const std::string& name) override {
    port_ = name;
    log.push_back("SetPort " + name);
  }
  const std::string& Port() const override { return port_; }

  void OpenPort() override {
    MaybeFail(Op::Open);
    open_ = true;
    queue_ = queuedAtOpen;
    log.push_back("Open");
  }

  void WriteText(const std::string& text) override {
    RequireOpen("Write");
    MaybeFail(Op::Write);
    std::string hex;
    for (unsigned char c : text) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X", c);
      hex += b;
    }
    log.push_back("Write " + hex);
  }

  void WaitForEvent(TComEvents& events, const CancelSignal& stop, int timeoutMs) override {
    RequireOpen("Wait");
    MaybeFail(Op::Wait);
    const std::string prefix = "Wait " + std::to_string(timeoutMs);
    const bool wantRx = events.Contains(evRxChar);
    events.Clear();
    // A character already queued ends the wait at once, stop or not: the arrival wins.
    if (wantRx && !queue_.empty()) {
      events.Include(evRxChar);
      log.push_back(prefix + " rx");
      return;
    }
    // A stop set before the wait ends it at once, before the device sends anything.
    if (stop.IsSet()) {
      log.push_back(prefix + " stopped");
      return;
    }
    std::string sent;
    if (!arrivals.empty()) {
      sent = arrivals.front();
      arrivals.pop_front();
    } else {
      sent = endless;
    }
    queue_ += sent;
    if (wantRx && !sent.empty()) {
      events.Include(evRxChar);
      log.push_back(prefix + " rx");
    } else {
      log.push_back(prefix + " timeout");
    }
  }

  int InputQueueCount() override {
    RequireOpen("Count");
    MaybeFail(Op::Count);
    log.push_back("Count " + std::to_string(queue_.size()));
    return static_cast<int>(queue_.size());
  }

  void ReadText(std::string& out, int count) override {
    RequireOpen("Read");
    MaybeFail(Op::Read);
    const size_t n = std::min(queue_.size(), static_cast<size_t>(count < 0 ? 0 : count));
    out = queue_.substr(0, n);
    queue_.erase(0, n);
    log.push_back("Read " + std::to_string(count) + " -> " + std::to_string(n));
  }

  void ClosePort() override {
    if (!open_) return;
    open_ = false;
    queue_.clear();
    log.push_back("Close");
    MaybeFail(Op::Close);
  }

  bool IsOpen() const { return open_; }

 private:
  struct Failure {
    Op op;
    int nth;
    std::exception_ptr error;
  };

  void MaybeFail(Op op) {
    const int call = ++calls_[static_cast<int>(op)];
    for (const Failure& f : failures_) {
      if (f.op == op && f.nth == call) std::rethrow_exception(f.error);
    }
  }

  void RequireOpen(const char* what) {
    if (!open_) log.push_back(std::string("!") + what + " on a closed port");
  }

  std::string port_ = kDefaultPortName;
  bool open_ = false;
  std::string queue_;
  int calls_[6] = {};
  std::vector<Failure> failures_;
};
