// Port listing on Linux over a fixture sysfs and /dev tree laid out as the kernel lays them
// out (a PC UART, an empty UART slot, a USB serial adapter, an ACM modem, virtual consoles and
// ptys), and over the real machine, checked against the kernel's own UART report.
#include "lineprobe/port_list_posix.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lineprobe/cancel_pipe.h"
#include "lineprobe/console.h"
#include "lineprobe/port_list.h"
#include "lineprobe/port_watch_posix.h"
#include "lineprobe/probe/probe_run.h"
#include "lineprobe/serial_port.h"
#include "lineprobe/unique_fd.h"

namespace fs = std::filesystem;

namespace {

class SysfsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("lineprobe-sysfs-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + TestName());
    fs::remove_all(root_);
    sys_ = root_ / "sys";
    dev_ = root_ / "dev";
    fs::create_directories(sys_ / "class" / "tty");
    fs::create_directories(dev_ / "serial" / "by-id");
    fs::create_directories(dev_ / "serial" / "by-path");

    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1";
    // A PC UART at 0x3F8, the machine's console.
    Tty("ttyS0", "devices/pnp0/00:04/00:04:0/00:04:0.0", {{"type", "4"}, {"console", "Y"}});
    // A slot serial_core keeps although no UART answered there.
    Tty("ttyS1", "devices/platform/serial8250/serial8250:0.1", {{"type", "0"}});
    // An FTDI adapter: tty under the usb-serial port under the interface under the device.
    Attributes(usb / "1-2", {{"idVendor", "0403"},
                             {"idProduct", "6001"},
                             {"manufacturer", "FTDI"},
                             {"product", "FT232R USB UART"},
                             {"serial", "A50285BI"}});
    Attributes(usb / "1-2/1-2:1.0", {{"bInterfaceNumber", "00"}});
    Tty("ttyUSB0", usb / "1-2/1-2:1.0/ttyUSB0", {});
    // An ACM modem without a serial number: the tty sits right under the interface.
    Attributes(usb / "1-3", {{"idVendor", "1546"}, {"idProduct", "01a8"}});
    Attributes(usb / "1-3/1-3:1.0", {{"interface", "u-blox GNSS receiver"}});
    Tty("ttyACM0", usb / "1-3/1-3:1.0", {});
    // No device behind them: a virtual console, the console alias, the pty multiplexer.
    for (const char* name : {"tty0", "tty1", "console", "ptmx", "tty"}) Tty(name, "", {});

    for (const char* node : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0", "tty0", "ptmx"}) {
      std::ofstream(dev_ / node);
    }
    fs::create_symlink("../../ttyUSB0",
                       dev_ / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    fs::create_symlink("../../ttyACM0", dev_ / "serial/by-id/usb-u-blox_AG_GNSS-if00");
    // A by-id link to something else must not be taken for the modem's.
    fs::create_symlink("../../ttyS0", dev_ / "serial/by-id/pci-serial-console");
    fs::create_symlink("../../ttyUSB0", dev_ / "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
  }

  void TearDown() override { fs::remove_all(root_); }

  // The test's name as one file name: a parameterized test's has a slash in it.
  static std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }

  void Attributes(const fs::path& dir, const std::map<std::string, std::string>& values) {
    fs::create_directories(sys_ / dir);
    for (const auto& [name, value] : values) std::ofstream(sys_ / dir / name) << value << "\n";
  }

  // /sys/class/tty/<name> links to the tty's own directory under its device (or, without a
  // device, under devices/virtual), and that directory's "device" links to the device.
  void Tty(const std::string& name, const fs::path& device,
           const std::map<std::string, std::string>& values) {
    const fs::path own =
        device.empty() ? fs::path("devices/virtual/tty") / name : device / "tty" / name;
    Attributes(own, values);
    fs::create_directory_symlink(fs::path("../..") / own, sys_ / "class/tty" / name);
    if (!device.empty()) {
      fs::create_directory_symlink(fs::relative(sys_ / device, sys_ / own), sys_ / own / "device");
    }
  }

  std::map<std::string, SerialPortInfo> List() {
    std::map<std::string, SerialPortInfo> byName;
    for (const SerialPortInfo& p : ListSerialPortsUnder(sys_.string(), dev_.string())) {
      EXPECT_EQ(byName.count(p.name), 0u) << p.name << " twice";
      byName[p.name] = p;
    }
    return byName;
  }

  std::string Dev(const std::string& rest) const { return (dev_ / rest).string(); }

  fs::path root_, sys_, dev_;
};

TEST_F(SysfsFixture, ListsRealSerialDevicesOnly) {
  const auto ports = List();
  std::vector<std::string> names;
  for (const auto& [name, port] : ports) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{Dev("ttyACM0"), Dev("ttyS0"), Dev("ttyUSB0")}));
}

TEST_F(SysfsFixture, TellsWhatIsKnownOfEachPort) {
  auto ports = List();
  const SerialPortInfo& uart = ports[Dev("ttyS0")];
  EXPECT_EQ(uart.description, "16550A UART (system console)");
  EXPECT_EQ(uart.usbId, "");
  EXPECT_EQ(uart.byId, Dev("serial/by-id/pci-serial-console"));
  EXPECT_TRUE(uart.console);
  EXPECT_EQ(uart.manufacturer, "");

  const SerialPortInfo& ftdi = ports[Dev("ttyUSB0")];
  EXPECT_EQ(ftdi.description, "FTDI FT232R USB UART");
  EXPECT_EQ(ftdi.usbId, "0403:6001");
  EXPECT_EQ(ftdi.serial, "A50285BI");
  EXPECT_EQ(ftdi.byId, Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
  EXPECT_EQ(ftdi.manufacturer, "FTDI");
  EXPECT_EQ(ftdi.location, Dev("serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"));
  EXPECT_FALSE(ftdi.console);

  const SerialPortInfo& modem = ports[Dev("ttyACM0")];
  EXPECT_EQ(modem.description, "u-blox GNSS receiver");
  EXPECT_EQ(modem.usbId, "1546:01a8");
  EXPECT_EQ(modem.serial, "");
  EXPECT_EQ(modem.byId, Dev("serial/by-id/usb-u-blox_AG_GNSS-if00"));
  EXPECT_EQ(modem.location, "");
}

TEST_F(SysfsFixture, IdentityFindsThePortInSysfs) {
  const auto ports = ListSerialPortsUnder(sys_.string(), dev_.string());
  const struct {
    const char* identity;
    std::string port;
  } cases[] = {
      {"usb:0403:6001", Dev("ttyUSB0")},
      {"usb:0403:6001:A50285BI", Dev("ttyUSB0")},
      {"usb:1546:01a8", Dev("ttyACM0")},
      {"serial:A50285BI", Dev("ttyUSB0")},
      {"path:pci-0000:00:14.0-usb-0:2:1.0-port0", Dev("ttyUSB0")},
  };
  for (const auto& c : cases) {
    std::string resolved;
    EXPECT_EQ(ResolvePortIdentity(c.identity, ports, resolved), "") << c.identity;
    EXPECT_EQ(resolved, c.port) << c.identity;
  }
  std::string resolved;
  EXPECT_NE(ResolvePortIdentity("usb:1546:01a8:X", ports, resolved), "");
  EXPECT_EQ(resolved, "");
}

// An identity whose device node is gone (unplugged after the listing, a node udev has not made)
// fails to open with an error that names the port it resolved to; an error that is not a
// missing node is the port's own.
TEST_F(SysfsFixture, MissingNodeOfAnIdentityNamesThePortItResolvedTo) {
  const auto ports = ListSerialPortsUnder(sys_.string(), dev_.string());
  fs::remove(dev_ / "ttyUSB0");
  fs::remove(dev_ / "ttyACM0");
  fs::create_directory(dev_ / "ttyACM0");  // there, but no device: EISDIR, not ENOENT
  const struct {
    const char* identity;
    std::string error;
  } cases[] = {
      {"serial:A50285BI",
       PortErrorMessage(kErrOpen, ENOENT) + "; serial:A50285BI is " + Dev("ttyUSB0")},
      {"path:pci-0000:00:14.0-usb-0:2:1.0-port0",
       PortErrorMessage(kErrOpen, ENOENT) + "; path:pci-0000:00:14.0-usb-0:2:1.0-port0 is " +
           Dev("ttyUSB0")},
      {"usb:1546:01a8", PortErrorMessage(kErrOpen, EISDIR)},
  };
  for (const auto& c : cases) {
    std::string resolved;
    ASSERT_EQ(ResolvePortIdentity(c.identity, ports, resolved), "") << c.identity;
    SystemSerialPort port;
    port.SetPort(resolved);
    ResolvedPort byIdentity(port, c.identity);
    std::string error;
    try {
      byIdentity.OpenPort();
    } catch (const PortError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.identity;
    EXPECT_FALSE(port.Connected()) << c.identity;
  }
}

// ---- A port given by identity, waited for ----------------------------------------------------

struct IdentityWaitCase {
  const char* name;
  const char* identity;
  int waitMs;
  int plugInAfterMs;   // when a CP210x adapter (ttyUSB1) appears; -1: never
  int linksAfterMs;    // when udev makes its links, after the node; -1: never
  bool serialFolders;  // /dev/serial is there at the start
  bool secondFtdi;     // a second FTDI adapter is there from the start
  const char* error;   // how the error begins; empty: resolved to ttyUSB1
  int minMs, maxMs;    // how long the resolving took
};

void PrintTo(const IdentityWaitCase& c, std::ostream* os) { *os << c.name; }

const IdentityWaitCase kIdentityWaitCases[] = {
    {"PluggedInWhileWaiting", "usb:10c4:ea60", 5000, 150, -1, true, false, "", 150, 2500},
    {"ByPathLinkMadeAfterTheNode", "path:pci-0000:00:14.0-usb-0:4:1.0-port0", 5000, 50, 200, true,
     false, "", 250, 2500},
    {"ByPathLinkOfTheFirstAdapterInFoldersNotThereYet", "path:pci-0000:00:14.0-usb-0:4:1.0-port0",
     5000, 50, 200, false, false, "", 250, 2500},
    {"NeverPluggedInIsNoMatchWhenTheTimeIsUp", "usb:10c4:ea60", 400, -1, -1, true, false,
     "names no port", 400, 2500},
    {"TwoOfAKindIsAnErrorAtOnce", "usb:0403:6001", 5000, -1, -1, true, true,
     "usb:0403:6001 names more than one port", 0, 1000},
    // Not waited for: the error, not the adapter that comes 150 ms later, is the answer.
    {"WithoutWaitTheErrorComesAtOnce", "usb:10c4:ea60", 0, 150, -1, true, false, "names no port", 0,
     2500},
};

class IdentityWait : public SysfsFixture, public ::testing::WithParamInterface<IdentityWaitCase> {
 protected:
  // A CP210x adapter plugged in as the kernel and udev make it appear: its sysfs entries
  // first, then its device node; or (`links`) its by-id and by-path links, making the serial
  // folders if there are none yet.
  void PlugInCp210x(bool links) {
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1";
    if (links) {
      fs::create_directories(dev_ / "serial/by-id");
      fs::create_directories(dev_ / "serial/by-path");
      fs::create_symlink("../../ttyUSB1", dev_ / "serial/by-id/usb-Silicon_Labs_CP2102-if00-port0");
      fs::create_symlink("../../ttyUSB1",
                         dev_ / "serial/by-path/pci-0000:00:14.0-usb-0:4:1.0-port0");
      return;
    }
    Attributes(usb / "1-4", {{"idVendor", "10c4"},
                             {"idProduct", "ea60"},
                             {"product", "CP2102 USB to UART Bridge Controller"},
                             {"serial", "0001"}});
    Tty("ttyUSB1", usb / "1-4/1-4:1.0/ttyUSB1", {});
    std::ofstream(dev_ / "ttyUSB1");
  }
};

TEST_P(IdentityWait, ReadsTheListAgainWhenADeviceAppears) {
  const IdentityWaitCase& c = GetParam();
  if (!c.serialFolders) fs::remove_all(dev_ / "serial");
  if (c.secondFtdi) {
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1";
    Attributes(usb / "1-5", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "B7"}});
    Tty("ttyUSB2", usb / "1-5/1-5:1.0/ttyUSB2", {});
    std::ofstream(dev_ / "ttyUSB2");
  }
  std::string unused;
  const std::string errorAtStart =
      ResolvePortIdentity(c.identity, ListSerialPortsUnder(sys_.string(), dev_.string()), unused);

  CancelPipe cancel;
  const std::unique_ptr<PortWatch> watch = MakePortWatchUnder(dev_.string());
  const PortListReading reading{
      [this] { return ListSerialPortsUnder(sys_.string(), dev_.string()); }, c.waitMs, watch.get(),
      &cancel, MonotonicMs};
  // Taken before the device's clock starts, so that a slow start of this thread cannot make
  // the wait look shorter than the device's delay.
  const auto start = std::chrono::steady_clock::now();
  std::thread plug([this, &c] {
    if (c.plugInAfterMs < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.plugInAfterMs));
    PlugInCp210x(false);
    if (c.linksAfterMs < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.linksAfterMs));
    PlugInCp210x(true);
  });
  std::string resolved;
  const std::string error = ResolvePortIdentity(c.identity, reading, resolved);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  plug.join();

  if (*c.error == '\0') {
    EXPECT_EQ(error, "");
    EXPECT_EQ(resolved, Dev("ttyUSB1"));
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(resolved, "");
    // The same error as without waiting, candidates and all.
    EXPECT_EQ(error, errorAtStart);
  }
  EXPECT_GE(ms, c.minMs);
  EXPECT_LT(ms, c.maxMs);
}

INSTANTIATE_TEST_SUITE_P(Sysfs, IdentityWait, ::testing::ValuesIn(kIdentityWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a device says of itself is neither trusted to be UTF-8 nor free of control bytes: every
// --list --json line stays valid JSON, and neither form lets an ESC reach the terminal.
TEST_F(SysfsFixture, DeviceTextsCannotBreakTheListing) {
  const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1";
  Attributes(usb / "1-4", {{"idVendor", "10c4"},
                           {"idProduct", "ea60"},
                           {"product", "CP2102 \xff\xc3 Bridge \xed\xa0\x80"},
                           {"serial", "0001\x1b[8m"}});
  Attributes(usb / "1-4/1-4:1.0", {{"bInterfaceNumber", "00"}});
  Tty("ttyUSB1", usb / "1-4/1-4:1.0/ttyUSB1", {});
  std::ofstream(dev_ / "ttyUSB1");
  std::vector<SerialPortInfo> ports;
  for (const SerialPortInfo& p : ListSerialPortsUnder(sys_.string(), dev_.string())) {
    if (p.name == Dev("ttyUSB1")) ports.push_back(p);
  }
  ASSERT_EQ(ports.size(), 1u);
  const std::string json = FormatPortListJson(ports);
  EXPECT_NE(json.find("\"description\":\"CP2102 \xef\xbf\xbd\xef\xbf\xbd Bridge "
                      "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"serial\":\"0001\\u001b[8m\""), std::string::npos) << json;
  const std::string plain = FormatPortList(ports);
  EXPECT_NE(plain.find("\tserial=0001\\x1B[8m\r\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(json.find('\x1b'), std::string::npos);
}

TEST_F(SysfsFixture, ListingIsSortedAndOneLinePerPort) {
  EXPECT_EQ(FormatPortList(ListSerialPortsUnder(sys_.string(), dev_.string())),
            Dev("ttyACM0") + "\tu-blox GNSS receiver\tusb=1546:01a8\tby-id=" +
                Dev("serial/by-id/usb-u-blox_AG_GNSS-if00") + "\r\n" + Dev("ttyS0") +
                "\t16550A UART (system console)\tby-id=" + Dev("serial/by-id/pci-serial-console") +
                "\r\n" + Dev("ttyUSB0") +
                "\tFTDI FT232R USB UART\tusb=0403:6001\tserial=A50285BI\tby-id=" +
                Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") + "\r\n");
}

TEST_F(SysfsFixture, MissingTreesListNothing) {
  EXPECT_TRUE(ListSerialPortsUnder((root_ / "none").string(), dev_.string()).empty());
  // Without /dev/serial/by-id the ports are still found.
  fs::remove_all(dev_ / "serial");
  const auto ports = List();
  EXPECT_EQ(ports.size(), 3u);
  for (const auto& [name, port] : ports) EXPECT_EQ(port.byId, "") << name;
}

// The UARTs the kernel reports in /proc/tty/driver/serial ("0: uart:16550A port:000003F8
// ..."; "uart:unknown" for an empty slot), as ttyS number to type.
std::map<int, std::string> KernelUarts() {
  std::map<int, std::string> uarts;
  std::ifstream in("/proc/tty/driver/serial");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    const size_t uart = line.find("uart:");
    if (colon == std::string::npos || uart == std::string::npos) continue;
    std::istringstream type(line.substr(uart + 5));
    std::string name;
    type >> name;
    if (name != "unknown") uarts[std::stoi(line.substr(0, colon))] = name;
  }
  return uarts;
}

TEST(RealMachinePorts, ListsTheUartsTheKernelFoundWithoutOpeningThem) {
  if (access("/proc/tty/driver/serial", R_OK) != 0 && errno == EACCES) {
    // The kernel shows its UART report to root only; the root pass of the suite checks it.
    GTEST_SKIP() << "/proc/tty/driver/serial is readable by root only";
  }
  ASSERT_TRUE(fs::exists("/proc/tty/driver/serial")) << "no kernel UART report to compare with";
  const auto uarts = KernelUarts();
  // Every open of a UART's device node while the listing runs would show here.
  UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.Valid());
  for (const auto& [number, type] : uarts) {
    const std::string node = "/dev/ttyS" + std::to_string(number);
    ASSERT_GE(inotify_add_watch(watch.Get(), node.c_str(), IN_OPEN), 0) << node;
  }
  std::map<std::string, SerialPortInfo> listed;
  for (const SerialPortInfo& p : ListSerialPorts()) listed[p.name] = p;
  char events[4096];
  EXPECT_EQ(read(watch.Get(), events, sizeof events), -1) << "a UART was opened";
  for (const auto& [number, type] : uarts) {
    const std::string name = "/dev/ttyS" + std::to_string(number);
    ASSERT_EQ(listed.count(name), 1u) << name << " (" << type << ") is not listed";
    EXPECT_EQ(listed[name].description.rfind(type + " UART", 0), 0u) << listed[name].description;
  }
  // Every ttyS listed is one the kernel found; nothing listed is a pty or a console.
  for (const auto& [name, port] : listed) {
    EXPECT_EQ(name.find("/dev/pts"), std::string::npos);
    EXPECT_NE(name, "/dev/console");
    if (name.rfind("/dev/ttyS", 0) == 0) {
      EXPECT_EQ(uarts.count(std::stoi(name.substr(9))), 1u) << name;
    }
  }
}

}  // namespace
