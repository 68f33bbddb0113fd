/*
 * Formats and matches the machine's list of serial port records. Records are sorted by
 * NaturalLess, a case-insensitive order that compares digit runs by value. They are then written
 * either as tab-separated CR LF lines with control bytes escaped, or as one JSON object per line
 * with invalid UTF-8 replaced. Identity filters (usb:, serial:, path:) pick records by USB id,
 * serial number or location. ResolvePortIdentity needs exactly one match, while PortsToProbeAll
 * takes every match, or with no filter every port neither marked console nor Bluetooth-like.
 * UsbIdentityFromDeviceIds derives the USB id and serial number from device id strings.
 */
#include "lineprobe/probe/probe_port_list.h"

#include "lineprobe/probe/probe_reply.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, which are negative as
// a signed char.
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
  // The numbers are never converted, so a run of any length cannot overflow; a longer run after
  // zero stripping is larger. For "007" against "10" the runs are "7" and "10", lengths 1 and 2,
  // giving -1. Equal lengths compare digit by digit, which matches numeric order.
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  return a.compare(startA, lenA, b, startB, lenB);
}

// Tabs and line breaks become spaces so that a field cannot break the tab-separated columns or the
// one-record-per-line shape of the list.
std::string OneLine(std::string field) {
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  // What a device names itself must not steer the terminal (ESC sequences and the like).
  return EscapeControlBytes(field);
}

// `text` as valid UTF-8: every byte that does not belong to a well-formed sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF)
// becomes U+FFFD.
std::string ValidUtf8(const std::string& text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      out += text[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, min = 0x10000, code = lead & 0x07;
    }
    // A sequence cut short by the end of the text fails here.
    bool ok = length > 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800, so it is refused.
    ok = ok && code >= min && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (ok) {
      out.append(text, i, length);
      i += length;
    } else {
      out += kReplacement;
      // Only the lead byte is replaced and scanning resumes at the next byte, so each byte of a
      // broken sequence gets its own replacement.
      ++i;
    }
  }
  return out;
}

// The hexadecimal digits after `key` in `id` ("VID_" in "USB\VID_0403&..."), lower-cased;
// empty unless there are exactly four.
std::string HexAfter(const std::string& id, const std::string& key) {
  // The key is searched for in an upper-cased copy so "vid_" matches too; digits are read from the
  // original at the same positions, since the copy maps one char to one char.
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
  // With "VID_1234&PID_ABCD" and key "PID_" the run is "abcd"; a run of three or five hex digits
  // yields empty.
  return hex.size() == 4 ? hex : std::string();
}

std::vector<SerialPortInfo> SortedByName(std::vector<SerialPortInfo> ports) {
  // The stable sort keeps identical names in their input order.
  std::stable_sort(
      ports.begin(), ports.end(),
      [](const SerialPortInfo& x, const SerialPortInfo& y) { return NaturalLess(x.name, y.name); });
  return ports;
}

// A JSON string for `text`, or null when it is empty.
std::string JsonText(const std::string& text) {
  if (text.empty()) return "null";
  std::string json = "\"";
  // Escaping runs over the UTF-8-checked text, so bytes of 0x80 and above pass through only as
  // parts of valid sequences.
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\t':
        json += "\\t";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\n':
        json += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

}  // namespace

// Compares case-insensitively, with digit runs compared by value: "COM2" sorts before "COM10"
// because the runs 2 and 10 have lengths 1 and 2.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const int order = CompareNumbers(a, i, b, j);
      if (order != 0) return order < 0;
      // CompareNumbers has already moved i and j past both digit runs.
      continue;
    }
    const char ca = Lower(a[i]);
    const char cb = Lower(b[j]);
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // When one name runs out first, the shorter one sorts first, so the result is true only when b
  // has characters left.
  if (i < a.size() || j < b.size()) return j < b.size();
  // Equal but for case or leading zeros: a fixed order all the same.
  return a < b;
}

std::string FormatPortList(std::vector<SerialPortInfo> ports) {
  std::string text;
  for (const SerialPortInfo& p : SortedByName(std::move(ports))) {
    // When the description is empty, the name fills the second column as well.
    text += OneLine(p.name) + '\t' + OneLine(p.description.empty() ? p.name : p.description);
    if (!p.usbId.empty()) text += "\tusb=" + OneLine(p.usbId);
    if (!p.serial.empty()) text += "\tserial=" + OneLine(p.serial);
    if (!p.byId.empty()) text += "\tby-id=" + OneLine(p.byId);
    text += "\r\n";
  }
  return text;
}

std::string FormatPortListJson(std::vector<SerialPortInfo> ports) {
  std::string text;
  for (const SerialPortInfo& p : SortedByName(std::move(ports))) {
    // The id is split at its first colon; without a colon, vid and pid are both written as null.
    const size_t colon = p.usbId.find(':');
    const std::string vid = colon == std::string::npos ? "" : p.usbId.substr(0, colon);
    const std::string pid = colon == std::string::npos ? "" : p.usbId.substr(colon + 1);
    // Every object carries every key; empty fields are null and console is a JSON boolean.
    text += "{\"name\":" + JsonText(p.name) + ",\"description\":" + JsonText(p.description) +
            ",\"vid\":" + JsonText(vid) + ",\"pid\":" + JsonText(pid) +
            ",\"serial\":" + JsonText(p.serial) + ",\"manufacturer\":" + JsonText(p.manufacturer) +
            ",\"location\":" + JsonText(p.location) + ",\"byId\":" + JsonText(p.byId) +
            ",\"console\":" + (p.console ? "true" : "false") + "}\r\n";
  }
  return text;
}

namespace {

constexpr const char* kIdentityKinds[] = {"usb:", "serial:", "path:"};

bool StartsWith(const std::string& text, const char* prefix) {
  // Prefixes match case-sensitively, so "USB:1234:abcd" is no identity.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string LowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Lower);
  return text;
}

bool IsHex4(const std::string& text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// How a candidate is shown: its name and what tells it apart.
std::string Candidate(const SerialPortInfo& p) {
  std::string shown = p.name;
  std::string known;
  if (!p.usbId.empty()) known += "usb=" + p.usbId;
  if (!p.serial.empty()) known += (known.empty() ? "" : " ") + ("serial=" + p.serial);
  if (!p.location.empty()) known += (known.empty() ? "" : " ") + ("path=" + p.location);
  return known.empty() ? shown : shown + " (" + known + ")";
}

std::string CandidateList(const std::vector<SerialPortInfo>& ports) {
  std::string list;
  for (const SerialPortInfo& p : SortedByName(ports)) {
    if (!list.empty()) list += ", ";
    list += Candidate(p);
  }
  return list;
}

}  // namespace

bool IsPortIdentity(const std::string& name) {
  for (const char* kind : kIdentityKinds) {
    if (StartsWith(name, kind)) return true;
  }
  return false;
}

// Returns an error text, or an empty string with `found` replaced by the matches; on error `found`
// is left as it was.
std::string MatchPortIdentity(const std::string& name, const std::vector<SerialPortInfo>& ports,
                              std::vector<SerialPortInfo>& found) {
  std::function<bool(const SerialPortInfo&)> matches;
  if (StartsWith(name, "usb:")) {
    // usb:VID:PID or usb:VID:PID:SERIAL; the serial number may hold ':' itself.
    const std::string rest = name.substr(4);
    const std::string vid = rest.substr(0, 4);
    const std::string pid = rest.size() >= 9 ? rest.substr(5, 4) : std::string();
    const bool withSerial = rest.size() > 10 && rest[9] == ':';
    if (!IsHex4(vid) || rest.size() < 9 || rest[4] != ':' || !IsHex4(pid) ||
        (rest.size() > 9 && !withSerial)) {
      return "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"" + name +
             "\"";
    }
    // Both ids are lower-cased so the case of the hex digits does not matter; the serial number is
    // compared exactly.
    const std::string usbId = LowerText(vid + ":" + pid);
    const std::string serial = withSerial ? rest.substr(10) : std::string();
    matches = [usbId, serial](const SerialPortInfo& p) {
      return LowerText(p.usbId) == usbId && (serial.empty() || p.serial == serial);
    };
  } else if (StartsWith(name, "serial:") || StartsWith(name, "path:")) {
    const bool bySerial = StartsWith(name, "serial:");
    // The offsets 7 and 5 are the lengths of "serial:" and "path:".
    const std::string text = name.substr(bySerial ? 7 : 5);
    if (text.empty()) return name + " needs a text after the colon";
    matches = [bySerial, text](const SerialPortInfo& p) {
      if (bySerial) return p.serial == text;
      // A path text matches the whole location or its last component after '/' or '\'.
      const size_t slash = p.location.find_last_of("/\\");
      return p.location == text ||
             (slash != std::string::npos && p.location.substr(slash + 1) == text);
    };
  } else {
    return name + " is no port identity";
  }

  found.clear();
  std::copy_if(ports.begin(), ports.end(), std::back_inserter(found), matches);
  return {};
}

std::string ResolvePortIdentity(const std::string& name, const std::vector<SerialPortInfo>& ports,
                                std::string& resolved) {
  std::vector<SerialPortInfo> found;
  const std::string error = MatchPortIdentity(name, ports, found);
  if (!error.empty()) return error;
  // Exactly one match resolves; none or several is an error that lists the candidates.
  if (found.size() == 1) {
    resolved = found.front().name;
    return {};
  }
  if (found.empty()) {
    if (ports.empty()) return name + " names no port; this machine lists no serial ports";
    return name + " names no port; the ports are " + CandidateList(ports);
  }
  return name + " names more than one port: " + CandidateList(found) +
         "; add the serial number or pick one by path";
}

std::string PortsToProbeAll(const std::string& filter, const std::vector<SerialPortInfo>& ports,
                            std::vector<std::string>& names) {
  std::vector<SerialPortInfo> chosen;
  // Without a filter, ports marked console are skipped, as are those whose description holds
  // "bluetooth" in any case or whose name holds "rfcomm".
  if (filter.empty()) {
    for (const SerialPortInfo& p : ports) {
      const bool bluetooth = LowerText(p.description).find("bluetooth") != std::string::npos ||
                             p.name.find("rfcomm") != std::string::npos;
      if (!p.console && !bluetooth) chosen.push_back(p);
    }
  } else {
    // A filter that matches nothing is no error here; `names` simply ends up empty.
    const std::string error = MatchPortIdentity(filter, ports, chosen);
    if (!error.empty()) return error;
  }
  names.clear();
  for (const SerialPortInfo& p : SortedByName(chosen)) names.push_back(p.name);
  return {};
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
  // A serial number is only looked for once a USB id was found.
  if (identity.usbId.empty()) return identity;

  // USB\VID_x&PID_y\SERIAL: the last part. FTDIBUS\VID_x+PID_y+SERIALA\0000: the third '+'
  // part, less the letter FTDI's driver adds for the channel.
  std::string upper = instanceId;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  // rfind at position 0 tests for a prefix; the upper-cased copy makes the test case-insensitive.
  if (upper.rfind("USB\\", 0) == 0) {
    const size_t last = instanceId.rfind('\\');
    const std::string tail = instanceId.substr(last + 1);
    // last > 3 requires a backslash after the one in "USB\". "USB\VID_1234&PID_ABCD\XY12" gives
    // "XY12"; a tail holding '&' is not taken as a serial.
    if (last > 3 && !tail.empty() && tail.find('&') == std::string::npos) identity.serial = tail;
  } else if (upper.rfind("FTDIBUS\\", 0) == 0) {
    // The offset 8 is the length of "FTDIBUS\".
    const size_t end = instanceId.find('\\', 8);
    const std::string middle = instanceId.substr(8, end == std::string::npos ? end : end - 8);
    // When middle holds no '+', npos + 1 wraps to 0 and this search also finds none, so the check
    // below fails.
    const size_t plus = middle.find('+', middle.find('+') + 1);
    if (middle.find('+') != std::string::npos && plus != std::string::npos) {
      std::string serial = middle.substr(plus + 1);
      // "VID_1234+PID_ABCD+XY12A" gives "XY12"; a one-character part is kept whole.
      if (serial.size() > 1) serial.pop_back();
      identity.serial = serial;
    }
  }
  return identity;
}
