// Port listing on Windows: the Ports device class through SetupAPI, with the registry's
// SERIALCOMM map for ports whose driver does not register with that class (some virtual and
// older drivers only write their name there).
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "lineprobe/port_list.h"
#include "lineprobe/port_list_win32.h"

namespace {

// The Ports (COM & LPT) device class, GUID_DEVCLASS_PORTS of <devguid.h>, written out so
// that no GUID definitions have to be instantiated for one constant.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

struct DevInfoListCloser {
  void operator()(void* list) const { SetupDiDestroyDeviceInfoList(list); }
};
using UniqueDevInfoList = std::unique_ptr<void, DevInfoListCloser>;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// A string value of `key`, or empty when it is missing or not a string.
std::string StringValue(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return {};
  }
  std::string value(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  // The stored string may or may not end in its NUL.
  value.resize(std::min<size_t>(size, value.size()));
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

// A text property of the device; for a list of strings (the hardware ids), the first.
std::string DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD size = 0;
  SetupDiGetDeviceRegistryPropertyA(list, &device, property, nullptr, nullptr, 0, &size);
  if (size == 0) return {};
  std::string value(size, '\0');
  if (!SetupDiGetDeviceRegistryPropertyA(list, &device, property, nullptr,
                                         reinterpret_cast<BYTE*>(&value[0]), size, nullptr)) {
    return {};
  }
  return value.substr(0, value.find('\0'));
}

std::string InstanceId(HDEVINFO list, SP_DEVINFO_DATA& device) {
  DWORD size = 0;
  SetupDiGetDeviceInstanceIdA(list, &device, nullptr, 0, &size);
  if (size == 0) return {};
  std::string id(size, '\0');
  if (!SetupDiGetDeviceInstanceIdA(list, &device, &id[0], size, nullptr)) return {};
  return id.substr(0, id.find('\0'));
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return text;
}

}  // namespace

std::vector<SerialPortInfo> PortsOfDeviceClass() {
  std::vector<SerialPortInfo> ports;
  UniqueDevInfoList list(SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
  if (list.get() == INVALID_HANDLE_VALUE) {
    list.release();
    return ports;
  }
  for (DWORD i = 0;; ++i) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(list.get(), i, &device)) break;

    UniqueKey key(
        SetupDiOpenDevRegKey(list.get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ));
    if (key.get() == INVALID_HANDLE_VALUE) {
      key.release();
      continue;
    }
    SerialPortInfo port;
    port.name = StringValue(key.get(), "PortName");
    // The class holds printer ports too.
    if (Upper(port.name).rfind("COM", 0) != 0) continue;
    port.description = DeviceProperty(list.get(), device, SPDRP_FRIENDLYNAME);
    if (port.description.empty()) {
      port.description = DeviceProperty(list.get(), device, SPDRP_DEVICEDESC);
    }
    const UsbIdentity usb = UsbIdentityFromDeviceIds(
        DeviceProperty(list.get(), device, SPDRP_HARDWAREID), InstanceId(list.get(), device));
    port.usbId = usb.usbId;
    port.manufacturer = DeviceProperty(list.get(), device, SPDRP_MFG);
    port.location = DeviceProperty(list.get(), device, SPDRP_LOCATION_INFORMATION);
    port.serial = usb.serial;
    ports.push_back(port);
  }
  return ports;
}

std::vector<SerialPortInfo> PortsOfSerialCommKey(HKEY serialComm) {
  std::vector<SerialPortInfo> ports;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    char data[256];
    DWORD dataSize = sizeof data - 1;
    const LONG r = RegEnumValueA(serialComm, i, name, &nameSize, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize] = '\0';
    SerialPortInfo port;
    port.name = data;
    if (port.name.empty()) continue;
    port.description = name;
    ports.push_back(port);
  }
  return ports;
}

std::vector<SerialPortInfo> MergePorts(std::vector<SerialPortInfo> found,
                                       const std::vector<SerialPortInfo>& more) {
  for (const SerialPortInfo& port : more) {
    const bool known = std::any_of(found.begin(), found.end(), [&](const SerialPortInfo& f) {
      return Upper(f.name) == Upper(port.name);
    });
    if (!known) found.push_back(port);
  }
  return found;
}

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<SerialPortInfo> ports = PortsOfDeviceClass();
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &raw) ==
      ERROR_SUCCESS) {
    UniqueKey key(raw);
    ports = MergePorts(std::move(ports), PortsOfSerialCommKey(key.get()));
  }
  return ports;
}
