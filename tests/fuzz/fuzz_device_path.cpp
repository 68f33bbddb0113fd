// libFuzzer target for DevicePathForPort, the POSIX device a port name stands for.
// Invariants checked, not just "no crash", against a plain model written apart from the code:
// - "COM" (any letter case) followed by 1 to 9 decimal digits without a leading zero names
//   /dev/ttyS<n - 1>; every other name is returned unchanged;
// - a COM name's path gives back its number: "COM" + (ttyS number + 1) maps to the same path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lineprobe/serial_port_posix.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool IsComLetters(const std::string& name) {
  if (name.size() < 3) return false;
  const std::string head = name.substr(0, 3);
  for (size_t i = 0; i < 3; ++i) {
    if (head[i] != "COM"[i] && head[i] != "com"[i]) return false;
  }
  return true;
}

// The expected path, or the name itself when it is not a COM name.
std::string Model(const std::string& name) {
  if (!IsComLetters(name)) return name;
  const std::string digits = name.substr(3);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return name;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return name;
    n = n * 10 + (c - '0');
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string path = DevicePathForPort(name);
  if (path != Model(name)) Fail("path differs from the model");

  const std::string prefix = "/dev/ttyS";
  if (path != name && path.compare(0, prefix.size(), prefix) == 0) {
    const long long number = std::stoll(path.substr(prefix.size()));
    if (DevicePathForPort("COM" + std::to_string(number + 1)) != path) {
      Fail("the path does not lead back to its COM number");
    }
  }
  return 0;
}
