// The Windows port lister against the real SetupAPI and registry: devices the test registers
// in the Ports class (Wine keeps them like Windows does), a SERIALCOMM-shaped key of the test's
// own, and the merge of the two sources.
#include <windows.h>

#include <setupapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lineprobe/port_list.h"
#include "lineprobe/port_list_win32.h"

namespace {

constexpr char kTestKey[] = "Software\\lineprobe-tests\\SERIALCOMM";

// The test's key and its parent, leaf first (RegDeleteKeyA deletes a key without subkeys).
void DeleteTestKeys() {
  RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\lineprobe-tests");
}

class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteTestKeys();
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    DeleteTestKeys();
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

// A driver's device name is read as Unicode and listed in UTF-8, whatever the ANSI code page.
TEST_F(SerialCommKey, NamesOutsideAsciiAreListedInUtf8) {
  const std::wstring port = L"COM11";
  ASSERT_EQ(RegSetValueExW(key_, L"\\Device\\Ger\u00e4t\u7aef\u53e3", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(port.c_str()),
                           static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  EXPECT_EQ(FormatPortList(PortsOfSerialCommKey(key_)),
            "COM11\t\\Device\\Ger\xc3\xa4t\xe7\xab\xaf\xe5\x8f\xa3\r\n");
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
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &raw),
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
  for (const SerialPortInfo& p : all)
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, p.name.c_str(), 3, "COM", 3),
              CSTR_EQUAL)
        << p.name;
}

// A device the test adds to the Ports class, removed again when the test ends.
class RegisteredPort {
 public:
  RegisteredPort() : set_(SetupDiCreateDeviceInfoList(&kPortsClass, nullptr)) {
    device_.cbSize = sizeof device_;
  }

  // Registers the device; use with ASSERT_NO_FATAL_FAILURE.
  void Register(const char* instanceId, const char* hardwareId, const char* friendlyName,
                const char* description, const char* portName) {
    ASSERT_NE(set_, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(
        SetupDiCreateDeviceInfoA(set_, instanceId, &kPortsClass, description, nullptr, 0, &device_))
        << GetLastError();
    created_ = true;
    // A list of strings: the id, then an empty one.
    const std::string ids = std::string(hardwareId) + '\0' + '\0';
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(set_, &device_, SPDRP_HARDWAREID,
                                                  reinterpret_cast<const BYTE*>(ids.data()),
                                                  static_cast<DWORD>(ids.size())));
    if (friendlyName) {
      ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(set_, &device_, SPDRP_FRIENDLYNAME,
                                                    reinterpret_cast<const BYTE*>(friendlyName),
                                                    static_cast<DWORD>(strlen(friendlyName) + 1)));
    }
    ASSERT_TRUE(SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr))
        << GetLastError();
    HKEY key =
        SetupDiCreateDevRegKeyA(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    ASSERT_NE(key, INVALID_HANDLE_VALUE);
    RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                   static_cast<DWORD>(strlen(portName) + 1));
    RegCloseKey(key);
  }
  // Gives the registered device a friendly name written as Unicode.
  void FriendlyName(const std::wstring& name) {
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(
        set_, &device_, SPDRP_FRIENDLYNAME, reinterpret_cast<const BYTE*>(name.c_str()),
        static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))))
        << GetLastError();
  }
  ~RegisteredPort() {
    if (created_) SetupDiRemoveDevice(set_, &device_);
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  RegisteredPort(const RegisteredPort&) = delete;
  RegisteredPort& operator=(const RegisteredPort&) = delete;

  static constexpr GUID kPortsClass = {
      0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

 private:
  HDEVINFO set_;
  SP_DEVINFO_DATA device_{};
  bool created_ = false;
};

TEST(PortsOfDeviceClass, NamesDescribesAndIdentifiesEachComPort) {
  RegisteredPort ftdi, plain, printer;
  ASSERT_NO_FATAL_FAILURE(ftdi.Register("USB\\VID_0403&PID_6001\\LPTEST01",
                                        "USB\\VID_0403&PID_6001&REV_0600",
                                        "USB Serial Port (COM77)", "USB Serial Port", "COM77"));
  ASSERT_NO_FATAL_FAILURE(plain.Register("ACPI\\PNP0501\\LPTEST02", "ACPI\\PNP0501", nullptr,
                                         "Communications Port", "COM78"));
  ASSERT_NO_FATAL_FAILURE(printer.Register("ACPI\\PNP0400\\LPTEST03", "ACPI\\PNP0400",
                                           "Printer Port (LPT3)", "Printer Port", "LPT3"));
  const std::string listing = FormatPortList(PortsOfDeviceClass());
  EXPECT_NE(listing.find("COM77\tUSB Serial Port (COM77)\tusb=0403:6001\tserial=LPTEST01\r\n"),
            std::string::npos)
      << listing;
  // Without a friendly name the device's description stands in.
  EXPECT_NE(listing.find("COM78\tCommunications Port\r\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("LPT3"), std::string::npos) << listing;

  // The whole listing: the class's ports, then SERIALCOMM's that the class did not have.
  const std::string all = FormatPortList(ListSerialPorts());
  EXPECT_NE(all.find("COM77\tUSB Serial Port (COM77)\tusb=0403:6001"), std::string::npos) << all;
  EXPECT_LT(all.find("COM77"), all.find("COM78")) << all;
}

// A friendly name outside ASCII reaches --list and --list --json as UTF-8, not in the ANSI
// code page (where a Chinese name has no bytes at all).
TEST(PortsOfDeviceClass, FriendlyNamesOutsideAsciiAreUtf8) {
  RegisteredPort port;
  ASSERT_NO_FATAL_FAILURE(port.Register("USB\\VID_10C4&PID_EA60\\LPTEST04",
                                        "USB\\VID_10C4&PID_EA60&REV_0100", nullptr, "CP210x",
                                        "COM79"));
  ASSERT_NO_FATAL_FAILURE(port.FriendlyName(L"USB-Serial Ger\u00e4t \u7aef\u53e3 (COM79)"));
  const char kUtf8[] = "USB-Serial Ger\xc3\xa4t \xe7\xab\xaf\xe5\x8f\xa3 (COM79)";
  const std::string listing = FormatPortList(PortsOfDeviceClass());
  EXPECT_NE(listing.find(std::string("COM79\t") + kUtf8 + "\tusb=10c4:ea60\tserial=LPTEST04\r\n"),
            std::string::npos)
      << listing;
  const std::string json = FormatPortListJson(ListSerialPorts());
  EXPECT_NE(json.find(std::string("\"name\":\"COM79\",\"description\":\"") + kUtf8 + "\""),
            std::string::npos)
      << json;
}

}  // namespace
