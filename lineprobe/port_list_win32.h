// The pieces of the Windows port lister, apart so that tests can give them their own keys.
// Windows only.
#pragma once

#include <windows.h>

#include <vector>

#include "lineprobe/probe/probe_port_list.h"

// The ports of the system's Ports device class that are present (COM ports only, not LPT):
// the PortName of the device's key, its friendly name, and the USB identity of its ids.
std::vector<SerialPortInfo> PortsOfDeviceClass();

// The ports named in `serialComm`, a key laid out as HKLM\HARDWARE\DEVICEMAP\SERIALCOMM:
// one string value per port, the data the port's name, the value's name the driver's device.
std::vector<SerialPortInfo> PortsOfSerialCommKey(HKEY serialComm);

// `found` with every port of `more` whose name (compared without regard to case) is not in
// it yet.
std::vector<SerialPortInfo> MergePorts(std::vector<SerialPortInfo> found,
                                       const std::vector<SerialPortInfo>& more);
