// libFuzzer target for the Linux port listing over a sysfs laid out as the kernel lays it: a
// USB serial adapter whose product, manufacturer and serial number (the input split at NUL
// bytes) are whatever bytes a device reports. Invariants:
// - every --list --json line is valid JSON (RFC 8259) in valid UTF-8: one object per port;
// - the plain --list has one line per port and no control byte but its tabs and line ends.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lineprobe/port_list_posix.h"
#include "lineprobe/probe/probe_port_list.h"

namespace fs = std::filesystem;

namespace {

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "invariant broken: %s in %s\n", what, text.c_str());
  std::abort();
}

// A strict reader of the JSON lineprobe writes: an object of string keys whose values are
// strings, null, true or false.
class JsonLine {
 public:
  explicit JsonLine(const std::string& text) : t_(text) {}

  bool Valid() {
    if (!Char('{')) return false;
    do {
      if (!String() || !Char(':') || !Value()) return false;
    } while (Char(','));
    return Char('}') && i_ == t_.size();
  }

 private:
  bool Char(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    const std::string word(w);
    if (t_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }
  bool Value() { return String() || Word("null") || Word("true") || Word("false"); }
  bool String() {
    if (!Char('"')) return false;
    while (i_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= t_.size()) return false;
        const char e = t_[i_++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k, ++i_) {
            if (i_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_]))) return false;
          }
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return false;
        }
        continue;
      }
      if (!Utf8()) return false;
    }
    return false;
  }
  // One UTF-8 sequence at i_: no overlong form, no surrogate, nothing beyond U+10FFFF.
  bool Utf8() {
    const unsigned char lead = static_cast<unsigned char>(t_[i_]);
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || i_ + n > t_.size()) return false;
    uint32_t code = n == 1 ? lead : lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(t_[i_ + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < min[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i_ += n;
    return true;
  }

  const std::string& t_;
  size_t i_ = 0;
};

struct Tree {
  fs::path root, sys, dev, usb;
  Tree() {
    root = fs::temp_directory_path() / ("lineprobe-fuzz-sysfs-" + std::to_string(::getpid()));
    fs::remove_all(root);
    sys = root / "sys";
    dev = root / "dev";
    usb = sys / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    fs::create_directories(sys / "class/tty");
    fs::create_directories(usb / "1-2:1.0/ttyUSB0/tty/ttyUSB0");
    fs::create_directories(dev);
    std::ofstream(dev / "ttyUSB0");
    std::ofstream(usb / "idVendor") << "0403\n";
    std::ofstream(usb / "idProduct") << "6001\n";
    fs::create_directory_symlink(
        "../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0",
        sys / "class/tty/ttyUSB0");
    fs::create_directory_symlink("../../../ttyUSB0", usb / "1-2:1.0/ttyUSB0/tty/ttyUSB0/device");
  }
  ~Tree() { fs::remove_all(root); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(3);
  const char* files[] = {"product", "manufacturer", "serial"};
  for (int k = 0; k < 3; ++k) {
    std::ofstream(tree.usb / files[k], std::ios::binary | std::ios::trunc) << parts[k] << "\n";
  }
  const std::vector<SerialPortInfo> ports =
      ListSerialPortsUnder(tree.sys.string(), tree.dev.string());

  const std::string json = FormatPortListJson(ports);
  size_t lines = 0;
  for (size_t at = 0; at < json.size();) {
    const size_t end = json.find("\r\n", at);
    if (end == std::string::npos) Fail("a JSON line without CR LF", json);
    if (!JsonLine(json.substr(at, end - at)).Valid()) Fail("invalid JSON", json);
    at = end + 2;
    ++lines;
  }
  if (lines != ports.size()) Fail("not one JSON line per port", json);

  const std::string plain = FormatPortList(ports);
  size_t plainLines = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(plain[i]);
    if (c == '\n') {
      if (i == 0 || plain[i - 1] != '\r') Fail("a line feed without CR", plain);
      ++plainLines;
    } else if (c == '\r') {
      if (i + 1 >= plain.size() || plain[i + 1] != '\n') Fail("a CR inside a line", plain);
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      Fail("a control byte in --list", plain);
    }
  }
  if (plainLines != ports.size()) Fail("not one line per port", plain);
  return 0;
}
