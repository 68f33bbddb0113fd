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
