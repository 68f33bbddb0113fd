// The parts of TComPort that are the same on every platform.
#include "lineprobe/com_port.h"

TComPort::TComPort() = default;

TComPort::~TComPort() {
  // A destructor must not raise: a failed purge is not reported from here.
  try {
    ClosePort();
  } catch (const EComPort&) {
  }
}
