// The portable half of `lineprobe --list`: name order, the listing's lines, and the USB
// identity in Windows device ids.
#include "lineprobe/probe/probe_port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// NaturalLess compares runs of digits as numbers, so COM9 < COM10 < COM100 and ttyS2 < ttyS10,
// where plain string order would put "COM10" before "COM9". The position of "com2" between COM1
// and COM3 shows that letter case is ignored in the main comparison.
TEST(NaturalLess, CountsDigitRunsByValue) {
  const std::vector<std::string> ordered = {
      "COM1",   "com2",         "COM3",       "COM9",        "COM10",        "COM11",
      "COM100", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1"};
  std::vector<std::string> shuffled = {"COM100", "/dev/ttyUSB1", "COM10",        "/dev/ttyS10",
                                       "COM9",   "com2",         "/dev/ttyACM0", "COM1",
                                       "COM11",  "/dev/ttyS2",   "COM3",         "/dev/ttyUSB0"};
  // std::sort needs a strict weak order; the next test checks that NaturalLess provides one.
  std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
  // "/" sorts before letters, so the device paths come first.
  std::vector<std::string> expected(ordered.begin() + 7, ordered.end());
  expected.insert(expected.end(), ordered.begin(), ordered.begin() + 7);
  EXPECT_EQ(shuffled, expected);
}

// Names that are equal once case and leading zeros are ignored, such as COM1, com1 and COM01, must
// still be strictly ordered. A sort with ties that are neither less nor equal would be undefined.
TEST(NaturalLess, IsAStrictOrderEvenForNamesThatDifferOnlyInCaseOrZeros) {
  const char* names[] = {"COM1", "com1", "COM01", "COM001", "COM", "COM1a", "COM1A", "", "9"};
  for (const char* a : names) {
    EXPECT_FALSE(NaturalLess(a, a)) << a;
    for (const char* b : names) {
      // A name is skipped only when compared with itself; every other pair must be ordered one way
      // and not the other.
      if (std::string(a) == b) continue;
      // Exactly one of the two orders holds.
      EXPECT_NE(NaturalLess(a, b), NaturalLess(b, a)) << a << " / " << b;
    }
  }
  EXPECT_TRUE(NaturalLess("COM", "COM1"));
  // 2 < 10 despite the leading zero in "010", so digit runs are compared by value before zeros are
  // considered.
  EXPECT_TRUE(NaturalLess("COM2", "COM010"));
}

// One line per port in NaturalLess order. The fields are separated by tabs and each line ends in
// CR LF. The description falls back to the name when empty, as in "COM2\tCOM2". The usb=, serial=
// and by-id= fields appear only when known.
TEST(FormatPortList, OneSortedLinePerPortWithTheKnownFieldsOnly) {
  const std::vector<SerialPortInfo> ports = {
      {"COM10", "USB Serial Port (COM10)", "0403:6001", "A50285BI", ""},
      {"COM2", "", "", "", ""},
      {"/dev/ttyACM0", "u-blox GNSS receiver", "1546:01a8", "", "/dev/serial/by-id/usb-x"},
  };
  EXPECT_EQ(FormatPortList(ports),
            "/dev/ttyACM0\tu-blox GNSS receiver\tusb=1546:01a8\tby-id=/dev/serial/by-id/usb-x\r\n"
            "COM2\tCOM2\r\n"
            "COM10\tUSB Serial Port (COM10)\tusb=0403:6001\tserial=A50285BI\r\n");
  // No ports give an empty string, not a blank line.
  EXPECT_EQ(FormatPortList({}), "");
}

TEST(FormatPortList, KeepsEachPortOnOneLineOfFields) {
  const std::vector<SerialPortInfo> ports = {{"COM4", "two\tfields\r\nand a line", "", "S\t1", ""}};
  // Each tab, CR or LF inside a field becomes one space: "\r\n" turns into two spaces. No field
  // can add a column or break the line.
  EXPECT_EQ(FormatPortList(ports), "COM4\ttwo fields  and a line\tserial=S 1\r\n");
}

// One JSON object per port, one per line ending in CR LF, sorted by name as in the tab listing.
// "0403:6001" is split into vid and pid strings. Each empty field is null, and console is always a
// boolean.
TEST(FormatPortListJson, OneObjectPerPortWithNullForWhatIsUnknown) {
  std::vector<SerialPortInfo> ports = {
      {"COM10", "USB Serial Port (COM10)", "0403:6001", "A50285BI", ""},
      {"/dev/ttyS0", "16550A UART (system console)", "", "", "/dev/serial/by-id/pci-x"},
  };
  ports[0].manufacturer = "FTDI";
  ports[0].location = "Port_#0002.Hub_#0001";
  // The console flag is reported by JSON as true; the plain listing above has no field for it.
  ports[1].console = true;
  EXPECT_EQ(FormatPortListJson(ports),
            "{\"name\":\"/dev/ttyS0\",\"description\":\"16550A UART (system console)\","
            "\"vid\":null,\"pid\":null,\"serial\":null,\"manufacturer\":null,\"location\":null,"
            "\"byId\":\"/dev/serial/by-id/pci-x\",\"console\":true}\r\n"
            "{\"name\":\"COM10\",\"description\":\"USB Serial Port (COM10)\",\"vid\":\"0403\","
            "\"pid\":\"6001\",\"serial\":\"A50285BI\",\"manufacturer\":\"FTDI\","
            "\"location\":\"Port_#0002.Hub_#0001\",\"byId\":null,\"console\":false}\r\n");
  // As with the plain listing, no ports give an empty string.
  EXPECT_EQ(FormatPortListJson({}), "");
}

TEST(FormatPortListJson, EscapesWhatJsonStringsCannotHoldAsItIs) {
  const std::vector<SerialPortInfo> ports = {
      {"C:\\\"x\"", std::string("a\tb\r\n\x01\x7f\xc3\xa9", 9), "", "", ""}};
  EXPECT_EQ(FormatPortListJson(ports),
            "{\"name\":\"C:\\\\\\\"x\\\"\",\"description\":\"a\\tb\\r\\n\\u0001\\u007f\xc3\xa9\","
            "\"vid\":null,\"pid\":null,\"serial\":null,\"manufacturer\":null,\"location\":null,"
            "\"byId\":null,\"console\":false}\r\n");
}

// Ports as the two listers find them: Linux USB adapters with their by-path links, and a
// Windows port whose identity comes from its device ids.
std::vector<SerialPortInfo> BenchPorts() {
  // Two adapters with the same VID:PID, told apart only by serial and by-path location. One port
  // has no serial. The last port's identity comes from Windows device ids.
  std::vector<SerialPortInfo> ports = {
      {"/dev/ttyUSB1", "FTDI FT232R USB UART", "0403:6001", "B7", ""},
      {"/dev/ttyUSB0", "FTDI FT232R USB UART", "0403:6001", "A50285BI", ""},
      {"/dev/ttyACM0", "u-blox GNSS receiver", "1546:01a8", "", ""},
  };
  ports[0].location = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0";
  ports[1].location = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
  // The vendor and product come from the hardware id, and the serial "0001" from the instance id's
  // last segment. From the id table below, usbId comes out in lower case, "10c4:ea60".
  const UsbIdentity usb =
      UsbIdentityFromDeviceIds("USB\\VID_10C4&PID_EA60&REV_0100", "USB\\VID_10C4&PID_EA60\\0001");
  SerialPortInfo windows{"COM5", "Silicon Labs CP210x (COM5)", usb.usbId, usb.serial, ""};
  windows.location = "Port_#0004.Hub_#0001";
  ports.push_back(windows);
  return ports;
}

// Each identity form resolves to exactly one port. usb: matches its hex in any case, and a fourth
// field picks the serial between duplicates. path: matches the full by-path link, the link name
// without its directory, or a Windows location.
TEST(ResolvePortIdentity, FindsTheOnePortThatMatches) {
  const struct {
    const char* identity;
    const char* port;
  } cases[] = {
      {"usb:1546:01A8", "/dev/ttyACM0"},
      {"usb:10c4:ea60", "COM5"},
      {"usb:10C4:EA60", "COM5"},
      {"usb:0403:6001:B7", "/dev/ttyUSB1"},
      {"serial:A50285BI", "/dev/ttyUSB0"},
      {"serial:0001", "COM5"},
      {"path:/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "/dev/ttyUSB0"},
      {"path:pci-0000:00:14.0-usb-0:3:1.0-port0", "/dev/ttyUSB1"},
      {"path:Port_#0004.Hub_#0001", "COM5"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(IsPortIdentity(c.identity)) << c.identity;
    std::string resolved;
    // An empty return means success; only then is resolved written with the port name.
    EXPECT_EQ(ResolvePortIdentity(c.identity, BenchPorts(), resolved), "") << c.identity;
    EXPECT_EQ(resolved, c.port) << c.identity;
  }
}

// Hex digits are one number whatever their case, on either side: an identity typed in capitals
// finds the port a lister wrote in lower case, and the reverse.
TEST(ResolvePortIdentity, UsbIdsMatchWhateverTheirCase) {
  // Both ports are CP210x parts with close product ids, so a case-sensitive or prefix match would
  // pick the wrong one or none.
  const std::vector<SerialPortInfo> ports = {
      {"/dev/ttyUSB3", "CP2102", "10C4:EA60", "0001", ""},
      {"/dev/ttyUSB4", "CP2105", "10c4:ea70", "0002", ""},
  };
  const struct {
    const char* identity;
    const char* port;
  } cases[] = {
      // The port's id written in capitals.
      {"usb:10c4:ea60", "/dev/ttyUSB3"},
      {"usb:10C4:EA60", "/dev/ttyUSB3"},
      {"usb:10c4:EA60:0001", "/dev/ttyUSB3"},
      // The port's id written in lower case.
      {"usb:10C4:EA70", "/dev/ttyUSB4"},
      {"usb:10c4:ea70", "/dev/ttyUSB4"},
  };
  for (const auto& c : cases) {
    std::string resolved;
    EXPECT_EQ(ResolvePortIdentity(c.identity, ports, resolved), "") << c.identity;
    EXPECT_EQ(resolved, c.port) << c.identity;
  }
}

// More than one match lists the candidates in name order with their usb, serial and path, and
// suggests narrowing the choice. No match lists every port; a port with no known fields shows only
// its name. An empty port list says so. A usb: identity needs four hex digits in each part and no
// trailing colon, and serial: needs text.
TEST(ResolvePortIdentity, NoneOrSeveralListTheCandidates) {
  const struct {
    const char* identity;
    std::vector<SerialPortInfo> ports;
    std::string error;
  } cases[] = {
      {"usb:0403:6001", BenchPorts(),
       "usb:0403:6001 names more than one port: /dev/ttyUSB0 (usb=0403:6001 serial=A50285BI "
       "path=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0), /dev/ttyUSB1 "
       "(usb=0403:6001 serial=B7 path=/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0); "
       "add the serial number or pick one by path"},
      {"serial:B8",
       {{"COM5", "x", "10c4:ea60", "0001", ""}, {"COM1", "UART", "", "", ""}},
       "serial:B8 names no port; the ports are COM1, COM5 (usb=10c4:ea60 serial=0001)"},
      {"usb:1546:01a8:X", {}, "usb:1546:01a8:X names no port; this machine lists no serial ports"},
      {"usb:403:6001", BenchPorts(),
       "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"usb:403:6001\""},
      {"usb:0403-6001", BenchPorts(),
       "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"usb:0403-6001\""},
      {"usb:0403:6001x", BenchPorts(),
       "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"usb:0403:6001x\""},
      {"usb:0403:6001:", BenchPorts(),
       "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"usb:0403:6001:\""},
      {"serial:", BenchPorts(), "serial: needs a text after the colon"},
  };
  for (const auto& c : cases) {
    // Seeding with "unchanged" shows that a failed resolve leaves the output alone.
    std::string resolved = "unchanged";
    EXPECT_EQ(ResolvePortIdentity(c.identity, c.ports, resolved), c.error) << c.identity;
    EXPECT_EQ(resolved, "unchanged") << c.identity;
  }
}

// Without a filter, the console port, the rfcomm port and the Bluetooth-link port are left out.
// The rest come in name order. A filter narrows the set, and a filter that matches nothing gives
// an empty list with no error.
TEST(PortsToProbeAll, LeavesOutTheConsoleAndBluetoothUnlessAFilterNamesThem) {
  std::vector<SerialPortInfo> ports = BenchPorts();
  ports.push_back({"/dev/ttyS0", "16550A UART (system console)", "", "", ""});
  ports.back().console = true;
  ports.push_back({"/dev/rfcomm0", "serial port", "", "", ""});
  ports.push_back({"COM9", "Standard Serial over Bluetooth link (COM9)", "", "", ""});
  const struct {
    const char* filter;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "COM5"}},
      {"usb:0403:6001", {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
      {"serial:0001", {"COM5"}},
      {"usb:ffff:0000", {}},
  };
  for (const auto& c : cases) {
    // Seeding with "stale" shows that the output list is replaced, not appended to.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(PortsToProbeAll(c.filter, ports, names), "") << c.filter;
    EXPECT_EQ(names, c.names) << c.filter;
  }
  std::vector<std::string> names;
  // A malformed filter such as "usb:12" is reported as an error rather than matching nothing.
  EXPECT_NE(PortsToProbeAll("usb:12", ports, names), "");
}

TEST(IsPortIdentity, PlainNamesAreNot) {
  // An identity needs one of the lower-case prefixes at the very start. "USB:", a path that only
  // contains "usb:", a bare "usb" and the empty string are all plain names.
  for (const char* name : {"COM3", "/dev/ttyUSB0", "usb", "USB:0403:6001", "./usb:x", ""}) {
    EXPECT_FALSE(IsPortIdentity(name)) << name;
  }
}

struct IdCase {
  const char* hardwareId;
  const char* instanceId;
  const char* usbId;
  const char* serial;
};

// VID and PID need exactly four hex digits each and come out in lower case. The serial is taken
// from the instance id's last segment only when it is no id made up with '&', and never for an MI_
// interface. The FTDIBUS form yields "DN01ABCD" from "DN01ABCDA". Non-USB ids, empty ids and wrong
// digit counts give empty fields.
TEST(UsbIdentityFromDeviceIds, ReadsVendorProductAndSerial) {
  const IdCase cases[] = {
      {"USB\\VID_0403&PID_6001&REV_0600", "USB\\VID_0403&PID_6001\\A50285BI", "0403:6001",
       "A50285BI"},
      // A device without a serial number: Windows makes an id up, with '&' in it.
      {"USB\\VID_067B&PID_2303&REV_0300", "USB\\VID_067B&PID_2303\\5&2A0E3C5B&0&2", "067b:2303",
       ""},
      // One interface of a composite device: the instance id is not the device's serial.
      {"USB\\VID_2341&PID_0043&MI_00", "USB\\VID_2341&PID_0043&MI_00\\6&1F2E3D4C&0&0000",
       "2341:0043", ""},
      {"FTDIBUS\\COMPORT&VID_0403&PID_6015", "FTDIBUS\\VID_0403+PID_6015+DN01ABCDA\\0000",
       "0403:6015", "DN01ABCD"},
      {"ACPI\\PNP0501", "ACPI\\PNP0501\\1", "", ""},
      {"", "", "", ""},
      {"USB\\VID_04&PID_6001", "USB\\VID_04&PID_6001\\X", "", ""},
      // Five hex digits are no vendor or product id.
      {"USB\\VID_04031&PID_6001", "USB\\VID_04031&PID_6001\\X", "", ""},
      {"USB\\VID_0403&PID_60011", "USB\\VID_0403&PID_60011\\X", "", ""},
  };
  for (const IdCase& c : cases) {
    // Streaming the instance id in the checks below identifies the failing row, since the instance
    // ids in the table differ from one another.
    const UsbIdentity id = UsbIdentityFromDeviceIds(c.hardwareId, c.instanceId);
    EXPECT_EQ(id.usbId, c.usbId) << c.instanceId;
    EXPECT_EQ(id.serial, c.serial) << c.instanceId;
  }
}

}  // namespace
