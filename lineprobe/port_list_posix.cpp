// Port listing on Linux, from sysfs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "lineprobe/port_list.h"
#include "lineprobe/port_list_posix.h"

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, or empty when there is none.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The names serial_core gives the "type" numbers of the UARTs most found in PCs.
std::string UartDescription(const std::string& type) {
  static const char* const kNames[] = {nullptr,  "8250",  "16450",   "16550", "16550A",
                                       "Cirrus", "16650", "16650V2", "16750"};
  const int number = std::atoi(type.c_str());
  if (number > 0 && number < static_cast<int>(sizeof kNames / sizeof kNames[0])) {
    return std::string(kNames[number]) + " UART";
  }
  return "UART";
}

// The USB device that `device` (a tty's device directory, resolved) belongs to: the nearest
// directory above it, inside `sysRoot`, with an idVendor attribute.
fs::path UsbDeviceAbove(fs::path device, const fs::path& sysRoot) {
  for (; device.has_relative_path() && device != sysRoot; device = device.parent_path()) {
    if (Exists(device / "idVendor")) return device;
  }
  return {};
}

void AddUsbIdentity(const fs::path& deviceDir, const fs::path& sysRoot, SerialPortInfo& port,
                    const char* fallback) {
  const fs::path usb = UsbDeviceAbove(deviceDir, sysRoot);
  if (usb.empty()) return;
  const std::string vendor = ReadAttribute(usb / "idVendor");
  const std::string product = ReadAttribute(usb / "idProduct");
  if (!vendor.empty() && !product.empty()) port.usbId = vendor + ":" + product;
  port.serial = ReadAttribute(usb / "serial");

  const std::string manufacturer = ReadAttribute(usb / "manufacturer");
  port.manufacturer = manufacturer;
  std::string name = ReadAttribute(usb / "product");
  // The interface's own name, where the device gives one, tells the ports of a many-port
  // device apart; an ACM modem's is often its only name.
  std::string interfaceName = ReadAttribute(deviceDir / "interface");
  if (interfaceName.empty()) interfaceName = ReadAttribute(deviceDir.parent_path() / "interface");
  if (name.empty()) name = interfaceName;
  if (name.empty()) name = fallback;
  if (!manufacturer.empty() && name.compare(0, manufacturer.size(), manufacturer) != 0) {
    name = manufacturer + " " + name;
  }
  port.description = name;
}

// The /dev/serial/<kind> link (by-id, by-path) that resolves to `device`, as a path under
// `devRoot`.
std::string SerialLink(const fs::path& devRoot, const char* kind, const fs::path& device) {
  std::error_code ec;
  const fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  const fs::path dir = devRoot / "serial" / kind;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkEc;
    if (fs::canonical(it->path(), linkEc) == target && !linkEc) return it->path().string();
  }
  return {};
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPortsUnder(const std::string& sysRoot,
                                                 const std::string& devRoot) {
  std::vector<SerialPortInfo> ports;
  std::error_code ec;
  const fs::path sys = fs::canonical(sysRoot, ec);
  if (ec) return ports;
  for (fs::directory_iterator it(sys / "class" / "tty", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string tty = it->path().filename().string();
    const fs::path entry = it->path();
    // ptys, virtual consoles and the console alias have no device behind them.
    std::error_code deviceEc;
    const fs::path deviceDir = fs::canonical(entry / "device", deviceEc);
    if (deviceEc) continue;

    SerialPortInfo port;
    port.name = (fs::path(devRoot) / tty).string();
    const std::string type = ReadAttribute(entry / "type");
    if (!type.empty()) {
      // A UART slot that serial_core keeps with nothing found in it reads type 0.
      if (type == "0") continue;
      port.description = UartDescription(type);
      // Opening the system console's port can disturb what the machine prints there.
      port.console = ReadAttribute(entry / "console") == "Y";
      if (port.console) port.description += " (system console)";
    }
    const char* fallback = tty.rfind("ttyACM", 0) == 0 ? "USB modem (ACM)" : "USB serial";
    AddUsbIdentity(deviceDir, sys, port, fallback);
    if (port.description.empty()) port.description = "serial port";
    port.byId = SerialLink(devRoot, "by-id", port.name);
    port.location = SerialLink(devRoot, "by-path", port.name);
    ports.push_back(port);
  }
  return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() { return ListSerialPortsUnder("/sys", "/dev"); }
