// The portable half of `lineprobe --list`: name order, the listing's lines, and the USB
// identity in Windows device ids.
#include "core/probe_port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Digit runs compare by value, so COM9 < COM10 < COM100. Letters compare without regard to case,
// which is why com2 lands between COM1 and COM3.
TEST(NaturalLess, CountsDigitRunsByValue) {
  const std::vector<std::string> ordered = {
      "COM1",   "com2",         "COM3",       "COM9",        "COM10",        "COM11",
      "COM100", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1"};
  std::vector<std::string> shuffled = {"COM100", "/dev/ttyUSB1", "COM10",        "/dev/ttyS10",
                                       "COM9",   "com2",         "/dev/ttyACM0", "COM1",
                                       "COM11",  "/dev/ttyS2",   "COM3",         "/dev/ttyUSB0"};
  std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
  // "/" sorts before letters, so the device paths come first.
  std::vector<std::string> expected(ordered.begin() + 7, ordered.end());
  // The expected order is the last five names of ordered, the device paths, followed by its first
  // seven.
  expected.insert(expected.end(), ordered.begin(), ordered.begin() + 7);
  EXPECT_EQ(shuffled, expected);
}

// Names that become equal once case is folded or leading zeros are dropped still need a tie-break.
// std::sort requires a strict order: no name may be less than itself, and each distinct pair must
// be ordered one way only. The empty string and a lone digit are part of the set.
TEST(NaturalLess, IsAStrictOrderEvenForNamesThatDifferOnlyInCaseOrZeros) {
  const char* names[] = {"COM1", "com1", "COM01", "COM001", "COM", "COM1a", "COM1A", "", "9"};
  for (const char* a : names) {
    EXPECT_FALSE(NaturalLess(a, a)) << a;
    for (const char* b : names) {
      if (std::string(a) == b) continue;
      // Exactly one of the two orders holds.
      EXPECT_NE(NaturalLess(a, b), NaturalLess(b, a)) << a << " / " << b;
    }
  }
  // A name that is a prefix of another sorts first, and COM2 sorts before COM010 because 2 < 10 by
  // value.
  EXPECT_TRUE(NaturalLess("COM", "COM1"));
  EXPECT_TRUE(NaturalLess("COM2", "COM010"));
}

// Lines come out in NaturalLess order, tab-separated and each ending in CRLF. Each line holds the
// name, then the description, or the name again when the description is empty. Then come usb=,
// serial= and by-id=, each only when set. An empty list gives an empty string.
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
  EXPECT_EQ(FormatPortList({}), "");
}

// Each tab, CR or LF inside a field becomes one space, so CRLF turns into two spaces and a port
// never spans two lines or gains a field.
TEST(FormatPortList, KeepsEachPortOnOneLineOfFields) {
  const std::vector<SerialPortInfo> ports = {{"COM4", "two\tfields\r\nand a line", "", "S\t1", ""}};
  EXPECT_EQ(FormatPortList(ports), "COM4\ttwo fields  and a line\tserial=S 1\r\n");
}

struct IdCase {
  const char* hardwareId;
  const char* instanceId;
  const char* usbId;
  const char* serial;
};

// The usb id is built from the four hex digits after VID_ and PID_, lowercased, so 067B becomes
// 067b; two digits, as in VID_04, give no id at all. A serial is taken only when the instance id's
// last part holds no '&'. In the '+'-joined form the shown row yields DN01ABCD from DN01ABCDA.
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
  };
  // Failures are labelled by instance id, since it tells the rows apart better than the expected
  // values do.
  for (const IdCase& c : cases) {
    const UsbIdentity id = UsbIdentityFromDeviceIds(c.hardwareId, c.instanceId);
    EXPECT_EQ(id.usbId, c.usbId) << c.instanceId;
    EXPECT_EQ(id.serial, c.serial) << c.instanceId;
  }
}

}  // namespace
