// The Windows port lister's pieces against the real registry: a SERIALCOMM-shaped key of the
// test's own, and the merge of the two sources.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lineprobe/port_list.h"
#include "lineprobe/port_list_win32.h"

namespace {

constexpr char kTestKey[] = "Software\\lineprobe-tests\\SERIALCOMM";

class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\lineprobe-tests");
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\lineprobe-tests");
  }

  void String(const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }

  HKEY key_ = nullptr;
};

TEST_F(SerialCommKey, EveryStringValueIsAPortNamedByItsData) {
  String("\\Device\\Serial0", "COM1");
  String("\\Device\\VCP0", "COM10");
  String("\\Device\\Empty", "");
  const DWORD number = 3;
  ASSERT_EQ(RegSetValueExA(key_, "\\Device\\Odd", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);

  const std::vector<SerialPortInfo> ports = PortsOfSerialCommKey(key_);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(FormatPortList(ports), "COM1\t\\Device\\Serial0\r\nCOM10\t\\Device\\VCP0\r\n");
}

TEST_F(SerialCommKey, EmptyKeyListsNothing) { EXPECT_TRUE(PortsOfSerialCommKey(key_).empty()); }

TEST(MergePorts, AddsOnlyPortsNotFoundYet) {
  const std::vector<SerialPortInfo> found = {
      {"COM3", "USB Serial Port (COM3)", "0403:6001", "A1", ""}};
  const std::vector<SerialPortInfo> more = {{"com3", "\\Device\\VCP0", "", "", ""},
                                            {"COM4", "\\Device\\Serial1", "", "", ""}};
  EXPECT_EQ(FormatPortList(MergePorts(found, more)),
            "COM3\tUSB Serial Port (COM3)\tusb=0403:6001\tserial=A1\r\n"
            "COM4\t\\Device\\Serial1\r\n");
}

TEST(ListSerialPorts, HoldsEverySerialCommPortOnce) {
  // Wine's device manager names the ports it made in SERIALCOMM; the Ports class may add more.
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                          &raw),
            ERROR_SUCCESS);
  const std::vector<SerialPortInfo> registered = PortsOfSerialCommKey(raw);
  RegCloseKey(raw);
  const std::vector<SerialPortInfo> all = ListSerialPorts();
  for (const SerialPortInfo& r : registered) {
    int seen = 0;
    for (const SerialPortInfo& p : all) seen += (lstrcmpiA(p.name.c_str(), r.name.c_str()) == 0);
    EXPECT_EQ(seen, 1) << r.name;
  }
  // Printer ports of the Ports class are left out.
  for (const SerialPortInfo& p : all) EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, p.name.c_str(), 3, "COM", 3), CSTR_EQUAL) << p.name;
}

}  // namespace
