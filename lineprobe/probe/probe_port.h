// The serial port as lineprobe's listening run sees it: an abstract port with the blocking
// operations the run calls, the event set of its waits, the error type of the serial layer and
// the cancel signal that ends a wait early. Portable: no <windows.h>; each platform's serial
// layer (lineprobe/serial_port_*.cpp) implements SerialPort, and tests drive a scripted fake.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

// The events a port's wait can report. lineprobe waits for arriving bytes alone.
enum class PortEvent : uint8_t {
  RxChar,  // a character arrived
};

// A set of PortEvent (bit n is the member with value n).
class PortEvents {
 public:
  constexpr PortEvents() = default;
  constexpr PortEvents(std::initializer_list<PortEvent> members) {
    for (PortEvent m : members) bits_ |= Bit(m);
  }

  constexpr bool Contains(PortEvent e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Include(PortEvent e) { bits_ |= Bit(e); }
  constexpr void Clear() { bits_ = 0; }

  friend constexpr bool operator==(PortEvents a, PortEvents b) { return a.bits_ == b.bits_; }
  friend constexpr bool operator!=(PortEvents a, PortEvents b) { return a.bits_ != b.bits_; }

 private:
  static constexpr uint8_t Bit(PortEvent e) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(e));
  }
  uint8_t bits_ = 0;
};

// The port a serial port object names until told otherwise, and the one lineprobe opens
// when it is given no port.
constexpr const char kDefaultPortName[] = "COM1";

// Texts of the serial layer's errors, one per failed step. Both platform layers use these,
// so the console shows the same words on Windows and on POSIX.
constexpr const char kErrOpen[] = "Unable to open com port";
constexpr const char kErrSetupComm[] = "SetupComm function failed";
constexpr const char kErrSetCommState[] = "SetCommState function failed";
constexpr const char kErrSetCommTimeouts[] = "SetCommTimeouts failed";
constexpr const char kErrModemStatus[] = "GetCommModemStatus function failed";
constexpr const char kErrWrite[] = "WriteFile function failed";
constexpr const char kErrWait[] = "WaitForEvent method failed";
constexpr const char kErrQueueCount[] = "ClearCommError function failed";
constexpr const char kErrRead[] = "ReadFile function failed";
constexpr const char kErrPurge[] = "PurgeComm function failed";

// An error of the serial layer. what() is the step's text followed by
// " (win error code: %d)" with the operating-system error number (GetLastError on Windows,
// errno on POSIX) when there is one, and the text alone when there is none. The words stay
// "win error code" on every platform: scripts match them.
class PortError : public std::runtime_error {
 public:
  // An error without an operating-system number.
  explicit PortError(const std::string& text);
  // An error carrying the operating-system number `osError`, and `detail` (what more is
  // known, e.g. who holds a busy port) after the number when it is not empty.
  PortError(const std::string& text, int osError, const std::string& detail = {});

  // True when the error carries an operating-system number.
  bool HasOsError() const { return hasOsError_; }
  // That number: GetLastError's value on Windows, errno on POSIX; 0 when there is none.
  int OsError() const { return osError_; }

 private:
  bool hasOsError_;
  int osError_;
};

// The message PortError(text, osError) carries: text + " (win error code: <signed decimal>)".
std::string PortErrorMessage(const std::string& text, int osError);

// An OS object a wait can include, as the platform's serial layer understands it:
// on Windows a HANDLE (cast to intptr_t) of a manual-reset event; on POSIX a file descriptor
// that is readable once the signal is set and stays readable for good.
using NativeWaitHandle = std::intptr_t;

// The stop handle of WaitForEvent: a one-way latch. Once set it stays set; nothing resets it,
// so one console control event cancels the running wait and every later one.
// A console may ask for more than the end of listening; the run looks at that between its
// steps. Every request also sets the latch, so that a running wait ends at once.
class CancelSignal {
 public:
  virtual ~CancelSignal() = default;

  // Sets the latch. Safe from any thread and, on POSIX, from a signal handler.
  virtual void Set() = 0;
  // True once Set has been called. Never blocks.
  virtual bool IsSet() const = 0;
  // The OS object a real port's wait includes (see NativeWaitHandle).
  virtual NativeWaitHandle WaitHandle() const = 0;

  // True once the text being typed to the device is to be cut off as well: no further byte
  // is sent, and the run goes on to listen and judge. Never blocks.
  virtual bool SendingStopped() const { return false; }
  // True once the run is to end at once: no further byte is sent, listening stops, no verdict
  // is given; the port is still closed in order. Never blocks.
  virtual bool EndRequested() const { return false; }
};

// Notices when a port that could not be opened may open now: the device has appeared, or the
// program holding it has let it go. Used only when the user asks to wait for the port.
class PortWatch {
 public:
  virtual ~PortWatch() = default;

  // Starts noticing changes to `port` (a port name as SetPort takes it). Called before each
  // attempt to open, so that a change between a failed attempt and the wait is not missed.
  virtual void Watch(const std::string& port) = 0;
  // Starts noticing ports of any name that appear, for a port given by identity: called
  // before each reading of the port list, so that a port that appears between a reading and
  // the wait is not missed.
  virtual void WatchForNewPorts() = 0;
  // Blocks until a change has been noticed since Watch or WatchForNewPorts, `stop` is set, or
  // `timeoutMs` has run out. Uses no CPU while it waits.
  virtual void WaitForChange(const CancelSignal& stop, int timeoutMs) = 0;
  // True when `error`, raised by OpenPort, says the port is absent or held by another
  // program, which waiting can cure.
  virtual bool Curable(const PortError& error) const = 0;
  // True when `error`, raised by OpenPort, says another program holds the port.
  virtual bool HeldElsewhere(const PortError& error) const = 0;
  // What can be read of who holds `port`, to follow the error of a port still busy when the
  // time is up: "; held by NAME (pid N)", "; lock file PATH"; empty when nothing is known.
  // Safe to call from several threads at once.
  virtual std::string Holders(const std::string& port) const = 0;
};

// The blocking serial port lineprobe drives. No event thread and no callbacks: every
// operation finishes before it returns, and they never overlap. Every failure raises PortError.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Sets the port name used by the next OpenPort. The name is kept unchanged.
  virtual void SetPort(const std::string& name) = 0;
  // The port name, as set.
  virtual const std::string& Port() const = 0;

  // Opens the port exclusively (no other program may have it open meanwhile) with
  // 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised.
  // On failure raises PortError and leaves the port closed.
  virtual void OpenPort() = 0;

  // Writes `text` and returns only when every byte has been sent or the write time-out
  // (100 ms per byte plus 1000 ms) has run out. A time-out is not an error.
  virtual void WriteText(const std::string& text) = 0;

  // Waits until one of `events` occurs, `stop` is set, or `timeoutMs` has run out.
  // Afterwards `events` holds PortEvent::RxChar when a character is waiting (an arrival wins over
  // `stop` when both are ready) and is empty after a time-out or a stop. `events` is written
  // only once the wait has fully ended. Returns at once when a character is already queued,
  // except that after a large read a port may first let a few milliseconds pass (the POSIX
  // port does, so that a device that floods is read in whole blocks); a stop ends that pause.
  virtual void WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) = 0;

  // The number of bytes waiting in the receive queue.
  virtual int InputQueueCount() = 0;

  // Sets `out` to at most `count` queued bytes, at once, never waiting for more. A count of
  // 0 reads nothing.
  virtual void ReadText(std::string& out, int count) = 0;

  // Closes the port when it is open: pending transmission and reception are abandoned,
  // queued bytes dropped and the device released. Does nothing on a closed port. When the
  // purge fails the port is still closed and released, then PortError is raised.
  virtual void ClosePort() = 0;
};

// A port that passes every call on to another: the base of ports that change one step (how an
// open failure is told, say) and leave the rest to the port they wrap.
class ForwardingSerialPort : public SerialPort {
 public:
  explicit ForwardingSerialPort(SerialPort& port) : port_(port) {}

  void SetPort(const std::string& name) override { port_.SetPort(name); }
  const std::string& Port() const override { return port_.Port(); }
  void OpenPort() override { port_.OpenPort(); }
  void WriteText(const std::string& text) override { port_.WriteText(text); }
  void WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) override {
    port_.WaitForEvent(events, stop, timeoutMs);
  }
  int InputQueueCount() override { return port_.InputQueueCount(); }
  void ReadText(std::string& out, int count) override { port_.ReadText(out, count); }
  void ClosePort() override { port_.ClosePort(); }

 protected:
  SerialPort& Wrapped() { return port_; }

 private:
  SerialPort& port_;
};
