#include "core/probe_port_list.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares the digit runs starting at a[i] and b[j] by value; leading zeros do not count.
// Advances i and j past them. Returns <0, 0 or >0.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
  while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1])) ++j;
  const size_t startA = i;
  const size_t startB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  const size_t lenA = i - startA;
  const size_t lenB = j - startB;
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  return a.compare(startA, lenA, b, startB, lenB);
}

std::string OneLine(std::string field) {
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return field;
}

// The hexadecimal digits after `key` in `id` ("VID_" in "USB\VID_0403&..."), lower-cased;
// empty unless there are exactly four.
std::string HexAfter(const std::string& id, const std::string& key) {
  std::string upper = id;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  const size_t at = upper.find(key);
  if (at == std::string::npos) return {};
  std::string hex;
  for (size_t i = at + key.size();
       i < id.size() && std::isxdigit(static_cast<unsigned char>(id[i])); ++i) {
    hex += Lower(id[i]);
  }
  return hex.size() == 4 ? hex : std::string();
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const int order = CompareNumbers(a, i, b, j);
      if (order != 0) return order < 0;
      continue;
    }
    const char ca = Lower(a[i]);
    const char cb = Lower(b[j]);
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  // Equal but for case or leading zeros: a fixed order all the same.
  return a < b;
}

std::string FormatPortList(std::vector<SerialPortInfo> ports) {
  std::stable_sort(
      ports.begin(), ports.end(),
      [](const SerialPortInfo& x, const SerialPortInfo& y) { return NaturalLess(x.name, y.name); });
  std::string text;
  for (const SerialPortInfo& p : ports) {
    text += OneLine(p.name) + '\t' + OneLine(p.description.empty() ? p.name : p.description);
    if (!p.usbId.empty()) text += "\tusb=" + OneLine(p.usbId);
    if (!p.serial.empty()) text += "\tserial=" + OneLine(p.serial);
    if (!p.byId.empty()) text += "\tby-id=" + OneLine(p.byId);
    text += "\r\n";
  }
  return text;
}

UsbIdentity UsbIdentityFromDeviceIds(const std::string& hardwareId, const std::string& instanceId) {
  UsbIdentity identity;
  // The hardware id names the model; the instance id has the same VID and PID first.
  for (const std::string* id : {&hardwareId, &instanceId}) {
    const std::string vid = HexAfter(*id, "VID_");
    const std::string pid = HexAfter(*id, "PID_");
    if (!vid.empty() && !pid.empty()) {
      identity.usbId = vid + ":" + pid;
      break;
    }
  }
  if (identity.usbId.empty()) return identity;

  // USB\VID_x&PID_y\SERIAL: the last part. FTDIBUS\VID_x+PID_y+SERIALA\0000: the third '+'
  // part, less the letter FTDI's driver adds for the channel.
  std::string upper = instanceId;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  if (upper.rfind("USB\\", 0) == 0) {
    const size_t last = instanceId.rfind('\\');
    const std::string tail = instanceId.substr(last + 1);
    if (last > 3 && !tail.empty() && tail.find('&') == std::string::npos) identity.serial = tail;
  } else if (upper.rfind("FTDIBUS\\", 0) == 0) {
    const size_t end = instanceId.find('\\', 8);
    const std::string middle = instanceId.substr(8, end == std::string::npos ? end : end - 8);
    const size_t plus = middle.find('+', middle.find('+') + 1);
    if (middle.find('+') != std::string::npos && plus != std::string::npos) {
      std::string serial = middle.substr(plus + 1);
      if (serial.size() > 1) serial.pop_back();
      identity.serial = serial;
    }
  }
  return identity;
}
