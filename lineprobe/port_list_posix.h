// The Linux port lister over any sysfs and /dev tree, so that tests can give it a fixture.
// POSIX only.
#pragma once

#include <string>
#include <vector>

#include "lineprobe/probe/probe_port_list.h"

// The serial ports that `sysRoot` (in place of /sys) knows: every class/tty entry whose
// "device" is a real serial device — a UART the driver found (its "type" is not 0), a USB
// serial adapter, an ACM modem — and not a pty or a virtual console, which have no device.
// Names are `devRoot` + "/" + the tty name; the USB identity comes from the USB device above
// the tty in sysfs, the by-id and by-path links from `devRoot`/serial. Reads files and links
// only.
std::vector<SerialPortInfo> ListSerialPortsUnder(const std::string& sysRoot,
                                                 const std::string& devRoot);
