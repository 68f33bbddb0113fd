// SystemSerialPort: lineprobe's serial port, one implementation file per platform
// (serial_port_win32.cpp, serial_port_posix.cpp) and what they share (serial_port.cpp). Its line:
// 9600 baud 8N1 unless SetLine says otherwise, DTR and RTS raised while open, no hardware or
// software flow control, driver queues of 1024 bytes each way, reads that return what is
// queued, writes bounded by 100 ms per byte plus 1000 ms.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "lineprobe/probe/probe_line.h"
#include "lineprobe/probe/probe_port.h"

constexpr int kInputQueueSize = 1024;
constexpr int kOutputQueueSize = 1024;
constexpr int kWriteTotalMultiplierMs = 100;
constexpr int kWriteTotalConstantMs = 1000;

// The write time-out for a write of `bytes` bytes, in milliseconds.
constexpr long long WriteTimeoutMs(std::size_t bytes) {
  return static_cast<long long>(bytes) * kWriteTotalMultiplierMs + kWriteTotalConstantMs;
}

class SystemSerialPort final : public SerialPort {
 public:
  // A closed port named "COM1".
  SystemSerialPort();
  // Closes the port when it is open; a failure to purge is not reported from here.
  ~SystemSerialPort() override;

  SystemSerialPort(const SystemSerialPort&) = delete;
  SystemSerialPort& operator=(const SystemSerialPort&) = delete;

  void SetPort(const std::string& name) override { port_ = name; }
  const std::string& Port() const override { return port_; }
  // Sets the speed and frame format the next OpenPort asks for. A line the port cannot take
  // makes OpenPort fail with kErrSetCommState; it is never replaced by another.
  void SetLine(const LineSettings& line) { line_ = line; }
  // Sets DTR and RTS for the next OpenPort (both raised unless told otherwise).
  void SetModemLines(const ModemLines& lines) { modemLines_ = lines; }
  // True while the port is open.
  bool Connected() const { return device_ != nullptr; }

  void OpenPort() override;
  void WriteText(const std::string& text) override;
  void WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) override;
  int InputQueueCount() override;
  void ReadText(std::string& out, int count) override;
  void ClosePort() override;

 private:
  // The open device and whatever the platform keeps with it; null while closed.
  // Defined by each platform's implementation file, and so is its deleter, so that the code
  // the platforms share (serial_port.cpp) never needs to see inside it.
  struct Device;
  struct DeviceDeleter {
    void operator()(Device* device) const;
  };

  std::string port_ = kDefaultPortName;
  LineSettings line_ = kDefaultLine;
  ModemLines modemLines_;
  std::unique_ptr<Device, DeviceDeleter> device_;
};

// The port an identity resolved to: when its device is missing (a stale link, a node udev has
// not made), the error names the port the identity stood for ("; <identity> is <port>" after
// the error number). Every other error, and every other step, is the wrapped port's own.
class ResolvedPort final : public ForwardingSerialPort {
 public:
  ResolvedPort(SerialPort& port, std::string identity)
      : ForwardingSerialPort(port), identity_(std::move(identity)) {}

  void OpenPort() override;

 private:
  std::string identity_;
};
