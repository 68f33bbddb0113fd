// The parts of SystemSerialPort that are the same on every platform.
#include "lineprobe/serial_port.h"

SystemSerialPort::SystemSerialPort() = default;

SystemSerialPort::~SystemSerialPort() {
  // A destructor must not raise: a failed purge is not reported from here.
  try {
    ClosePort();
  } catch (const PortError&) {
  }
}

void ResolvedPort::OpenPort() {
  // "No such file": ENOENT on Linux, ERROR_FILE_NOT_FOUND on Windows.
  constexpr int kMissingPortCode = 2;
  try {
    Wrapped().OpenPort();
  } catch (const PortError& e) {
    if (!e.HasOsError() || e.OsError() != kMissingPortCode) throw;
    throw PortError(kErrOpen, e.OsError(), "; " + identity_ + " is " + Port());
  }
}
