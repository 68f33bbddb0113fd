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

// `text` (UTF-16, `length` units) as UTF-8: names reach --list and its JSON in UTF-8 whatever
// the system's ANSI code page.
std::string Utf8(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int units = static_cast<int>(length);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, &out[0], size, nullptr, nullptr);
  return out;
}

// The text in `buffer` up to its first NUL (or its end), as UTF-8.
std::string Utf8UpToNul(const std::wstring& buffer) {
  const size_t end = buffer.find(L'\0');
  return Utf8(buffer.data(), end == std::wstring::npos ? buffer.size() : end);
}

// A string value of `key`, or empty when it is missing or not a string.
std::string StringValue(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return {};
  }
  // The stored string may or may not end in its NUL, and its size in bytes may be odd.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  value.resize(std::min<size_t>(size / sizeof(wchar_t), value.size()));
  return Utf8UpToNul(value);
}

// A text property of the device; for a list of strings (the hardware ids), the first.
std::string DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD size = 0;
  SetupDiGetDeviceRegistryPropertyW(list, &device, property, nullptr, nullptr, 0, &size);
  if (size == 0) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(list, &device, property, nullptr,
                                         reinterpret_cast<BYTE*>(&value[0]), size, nullptr)) {
    return {};
  }
  return Utf8UpToNul(value);
}

std::string InstanceId(HDEVINFO list, SP_DEVINFO_DATA& device) {
  DWORD size = 0;
  SetupDiGetDeviceInstanceIdW(list, &device, nullptr, 0, &size);
  if (size == 0) return {};
  std::wstring id(size, L'\0');
  if (!SetupDiGetDeviceInstanceIdW(list, &device, &id[0], size, nullptr)) return {};
  return Utf8UpToNul(id);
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
    port.name = StringValue(key.get(), L"PortName");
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
    wchar_t name[256];
    DWORD nameSize = sizeof name / sizeof name[0];
    DWORD type = 0;
    wchar_t data[256];
    DWORD dataSize = sizeof data - sizeof data[0];
    const LONG r = RegEnumValueW(serialComm, i, name, &nameSize, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize / sizeof data[0]] = L'\0';
    SerialPortInfo port;
    port.name = Utf8UpToNul(data);
    if (port.name.empty()) continue;
    port.description = Utf8(name, nameSize);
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
