// A scripted serial port for lineprobe's run, with a cancel latch and recorders for the
// console output and the pauses. Every call lands in one log, in order, so a test can check
// what happened and in which sequence:
//   "SetPort COM3", "Open", "Write 0D", "Pause 20", "Wait 2000 rx", "Wait 2000 timeout",
//   "Wait 2000 stopped", "Count 2", "Read 2 -> 2", "Close", "Out <bytes>".
// Bytes in "Write" entries are hexadecimal; "Out" entries carry the bytes unchanged.
// The port keeps the run's clock too: a pause or a wait that runs out moves it by its length,
// each scripted arrival by `arrivalMs`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lineprobe/probe/probe_port.h"
#include "lineprobe/probe/probe_run.h"

class FakeCancelSignal final : public CancelSignal {
 public:
  void Set() override { set_ = true; }
  bool IsSet() const override { return set_; }
  NativeWaitHandle WaitHandle() const override { return -1; }

  // The console's further requests; each sets the latch too, as the real signals do.
  void StopSending() {
    sendingStopped_ = true;
    set_ = true;
  }
  void End() {
    end_ = true;
    StopSending();
  }
  bool SendingStopped() const override { return sendingStopped_; }
  bool EndRequested() const override { return end_; }

 private:
  bool set_ = false;
  bool sendingStopped_ = false;
  bool end_ = false;
};

class FakeSerialPort final : public SerialPort {
 public:
  enum class Op { Open, Write, Wait, Count, Read, Close };

  // What the device does during each wait, in order: the bytes it sends then. Once the script
  // is used up the device is silent, unless `endless` is set, in which case it sends
  // `endless` in every wait.
  std::deque<std::string> arrivals;
  std::string endless;
  // Bytes already waiting when the port opens.
  std::string queuedAtOpen;
  // How long the device takes to send each scripted arrival, in ms of the run's clock.
  int arrivalMs = 1;
  // The run's clock, in ms.
  int64_t nowMs = 0;

  // Makes the `nth` call (1-based) of `op` raise `error` instead of doing its work.
  template <class Error>
  void FailOn(Op op, int nth, const Error& error) {
    failures_.push_back({op, nth, std::make_exception_ptr(error)});
  }

  std::vector<std::string> log;

  // Runs `action` once, right after the first log entry equal to `entry`: what happens at
  // that moment of the run (a console signal, say).
  void After(const std::string& entry, std::function<void()> action) {
    hooks_.push_back({entry, std::move(action)});
  }
  // Everything written to the console, in one string.
  std::string output;

  // The run's console output and pause, recorded into the same log.
  ProbeOutput Output() {
    return [this](const std::string& bytes) {
      Log("Out " + bytes);
      output += bytes;
    };
  }
  ProbePause Pause() {
    return [this](int ms) {
      nowMs += ms;
      Log("Pause " + std::to_string(ms));
    };
  }
  ProbeClock Clock() {
    return [this] { return nowMs; };
  }

  void SetPort(const std::string& name) override {
    port_ = name;
    Log("SetPort " + name);
  }
  const std::string& Port() const override { return port_; }

  void OpenPort() override {
    MaybeFail(Op::Open);
    open_ = true;
    queue_ = queuedAtOpen;
    Log("Open");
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
    Log("Write " + hex);
  }

  void WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) override {
    RequireOpen("Wait");
    MaybeFail(Op::Wait);
    const std::string prefix = "Wait " + std::to_string(timeoutMs);
    const bool wantRx = events.Contains(PortEvent::RxChar);
    events.Clear();
    // A character already queued ends the wait at once, stop or not: the arrival wins.
    if (wantRx && !queue_.empty()) {
      events.Include(PortEvent::RxChar);
      Log(prefix + " rx");
      return;
    }
    // A stop set before the wait ends it at once, before the device sends anything.
    if (stop.IsSet()) {
      Log(prefix + " stopped");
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
      nowMs += std::min(arrivalMs, timeoutMs);
      events.Include(PortEvent::RxChar);
      Log(prefix + " rx");
    } else {
      nowMs += timeoutMs;
      Log(prefix + " timeout");
    }
  }

  int InputQueueCount() override {
    RequireOpen("Count");
    MaybeFail(Op::Count);
    Log("Count " + std::to_string(queue_.size()));
    return static_cast<int>(queue_.size());
  }

  void ReadText(std::string& out, int count) override {
    RequireOpen("Read");
    MaybeFail(Op::Read);
    const size_t n = std::min(queue_.size(), static_cast<size_t>(count < 0 ? 0 : count));
    out = queue_.substr(0, n);
    queue_.erase(0, n);
    Log("Read " + std::to_string(count) + " -> " + std::to_string(n));
  }

  void ClosePort() override {
    if (!open_) return;
    open_ = false;
    queue_.clear();
    Log("Close");
    MaybeFail(Op::Close);
  }

  bool IsOpen() const { return open_; }

  // Adds `entry` to the log, for the other fakes of the run (hooks see it too).
  void Record(const std::string& entry) { Log(entry); }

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
    if (!open_) Log(std::string("!") + what + " on a closed port");
  }

  void Log(const std::string& entry) {
    log.push_back(entry);
    for (Hook& h : hooks_) {
      if (h.action && h.entry == entry) std::exchange(h.action, nullptr)();
    }
  }

  struct Hook {
    std::string entry;
    std::function<void()> action;
  };

  std::vector<Hook> hooks_;
  std::string port_ = kDefaultPortName;
  bool open_ = false;
  std::string queue_;
  int calls_[6] = {};
  std::vector<Failure> failures_;
};

// A port watch that notices a change every `changeEveryMs` of the port's clock, recording its
// calls in the port's log: "Watch COM3", "WatchForNewPorts", "WaitForChange 2000". The errors it
// calls curable are those with the codes in `curableCodes`, those that say the port is held
// elsewhere those with the codes in `busyCodes`.
class FakePortWatch final : public PortWatch {
 public:
  explicit FakePortWatch(FakeSerialPort& port) : port_(port) {}

  int changeEveryMs = 100;
  std::vector<int> curableCodes{2, 16};
  std::vector<int> busyCodes{16};

  void Watch(const std::string& name) override { port_.Record("Watch " + name); }
  void WatchForNewPorts() override { port_.Record("WatchForNewPorts"); }
  void WaitForChange(const CancelSignal& stop, int timeoutMs) override {
    port_.Record("WaitForChange " + std::to_string(timeoutMs));
    if (!stop.IsSet()) port_.nowMs += std::min(changeEveryMs, timeoutMs);
  }
  std::string holders;
  std::string Holders(const std::string& /*port*/) const override { return holders; }
  bool Curable(const PortError& error) const override {
    return error.HasOsError() && std::find(curableCodes.begin(), curableCodes.end(),
                                           error.OsError()) != curableCodes.end();
  }
  bool HeldElsewhere(const PortError& error) const override {
    return error.HasOsError() &&
           std::find(busyCodes.begin(), busyCodes.end(), error.OsError()) != busyCodes.end();
  }

 private:
  FakeSerialPort& port_;
};
