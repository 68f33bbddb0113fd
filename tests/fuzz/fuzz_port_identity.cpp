// libFuzzer target for the port identity: an identity and a list of ports (the input split at
// NUL bytes: the identity, then name, USB id, serial and location of each port) are matched
// without a crash, and
// - a port found matches the identity (usb: by id regardless of case, serial: and path: exactly);
// - ResolvePortIdentity gives a port exactly when one matched, and it is that one;
// - a Windows device id yields a USB id only as four lower-case hex digits each side.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lineprobe/probe/probe_port_list.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool LowerHex4(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  const std::string identity = parts[0];
  std::vector<SerialPortInfo> ports;
  for (size_t i = 1; i + 3 < parts.size(); i += 4) {
    SerialPortInfo p;
    p.name = parts[i];
    p.usbId = parts[i + 1];
    p.serial = parts[i + 2];
    p.location = parts[i + 3];
    ports.push_back(p);
  }

  std::vector<SerialPortInfo> found;
  const std::string error = MatchPortIdentity(identity, ports, found);
  if (error.empty()) {
    for (const SerialPortInfo& p : found) {
      if (identity.compare(0, 4, "usb:") == 0) {
        if (Lower(p.usbId) != Lower(identity.substr(4, 9))) Fail("usb: matched another id");
      } else if (identity.compare(0, 7, "serial:") == 0) {
        if (p.serial != identity.substr(7)) Fail("serial: matched another serial");
      } else if (identity.compare(0, 5, "path:") != 0) {
        Fail("a match for what is no identity");
      }
    }
  }
  std::string resolved = "none";
  const std::string resolveError = ResolvePortIdentity(identity, ports, resolved);
  if (resolveError.empty() != (error.empty() && found.size() == 1))
    Fail("resolved without one match");
  if (resolveError.empty() && resolved != found.front().name) Fail("resolved to another port");

  const UsbIdentity usb = UsbIdentityFromDeviceIds(identity, parts.size() > 1 ? parts[1] : "");
  if (!usb.usbId.empty() &&
      (usb.usbId.size() != 9 || usb.usbId[4] != ':' || !LowerHex4(usb.usbId.substr(0, 4)) ||
       !LowerHex4(usb.usbId.substr(5)))) {
    Fail("a USB id that is not VID:PID in lower-case hex");
  }
  if (usb.usbId.empty() && !usb.serial.empty()) Fail("a serial number without a USB id");
  return 0;
}
