// The serial ports of a machine as `lineprobe --list` prints them, and the portable pieces of
// finding them: natural order of names and the USB identity in Windows device ids. The
// platform listers are lineprobe/port_list_*.cpp.
#pragma once

#include <string>
#include <vector>

// What is known of one serial port. Every field but `name` may be empty.
struct SerialPortInfo {
  std::string name;            // what to pass as the port: "COM3", "/dev/ttyUSB0"
  std::string description;     // "FTDI FT232R USB UART", "16550A UART"
  std::string usbId;           // USB vendor:product, four lower-case hex digits each: "0403:6001"
  std::string serial;          // the device's serial number
  std::string byId;            // Linux: the /dev/serial/by-id link that leads to the port
  std::string manufacturer{};  // the maker the device or its driver names: "FTDI"
  std::string location{};      // where it is plugged in: Linux the /dev/serial/by-path link,
                               // Windows the device's location ("Port_#0002.Hub_#0001")
  bool console = false;        // Linux: the UART is the system console
};

// Name order as people count: runs of digits compare by their value, so COM2 comes before
// COM10 and ttyS9 before ttyS10; other characters compare without regard to case, and names
// equal so far compare byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// The listing: the ports in natural order of their names, one a line ending in CR LF, fields
// separated by a tab: the name, the description (the name again when nothing else is known),
// then "usb=VID:PID", "serial=S" and "by-id=PATH", each only when known. Tabs and line ends
// inside a field become blanks, so every port stays one line of fields; other control bytes
// are shown as "\xNN" (see EscapeControlBytes).
std::string FormatPortList(std::vector<SerialPortInfo> ports);

// The listing as JSON lines: one object per port, in the same order, each on a line of its
// own ending in CR LF, with the keys "name", "description", "vid", "pid" (four lower-case hex
// digits each), "serial", "manufacturer", "location", "byId" (strings, null when unknown) and
// "console" (true or false). Strings are escaped as JSON asks (quote, backslash, control
// characters, DEL too); bytes that are not valid UTF-8 become U+FFFD, so that every line is
// valid JSON.
std::string FormatPortListJson(std::vector<SerialPortInfo> ports);

// True when `name` gives a port by identity rather than by name: it begins with "usb:",
// "serial:" or "path:".
bool IsPortIdentity(const std::string& name);

// The ports among `ports` that the identity `name` matches (see ResolvePortIdentity), into
// `found` in the order given. Returns the error message of a malformed identity, else an empty
// string.
std::string MatchPortIdentity(const std::string& name, const std::vector<SerialPortInfo>& ports,
                              std::vector<SerialPortInfo>& found);

// The port that the identity `name` stands for among `ports` (what --list shows), into
// `resolved`. "usb:VID:PID" matches the USB vendor and product (hex, either case),
// "usb:VID:PID:SERIAL" the serial number as well, "serial:TEXT" the serial number, "path:TEXT"
// the location (Linux: the /dev/serial/by-path link, or its file name alone; Windows: the
// device's location). Returns the error message when the identity is malformed or names no
// port or more than one (the message lists the candidates), else an empty string.
std::string ResolvePortIdentity(const std::string& name, const std::vector<SerialPortInfo>& ports,
                                std::string& resolved);

// The ports `lineprobe --all` probes, into `names` in the order --list shows them: with no
// `filter`, every port but the system console's UART and Bluetooth ports; with a filter
// (usb:, serial:, path: as for a port), the ports that match it, whatever they are. Returns
// the error message of a malformed filter, else an empty string.
std::string PortsToProbeAll(const std::string& filter, const std::vector<SerialPortInfo>& ports,
                            std::vector<std::string>& names);

struct UsbIdentity {
  std::string usbId;   // "0403:6001", or empty
  std::string serial;  // or empty
};

// The USB identity in a Windows device's hardware id ("USB\VID_0403&PID_6001&REV_0600") and
// instance id ("USB\VID_0403&PID_6001\A50285BI"; FTDI's own bus: "FTDIBUS\VID_0403+PID_6001+
// A50285BIA\0000"). The serial number is the instance id's last part only where the device
// gave one: Windows makes up an id with '&' in it for a device without.
UsbIdentity UsbIdentityFromDeviceIds(const std::string& hardwareId, const std::string& instanceId);
