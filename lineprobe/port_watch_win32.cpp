// Waiting for a port on Windows. The system tells of a port's arrival only to a window
// (WM_DEVICECHANGE) and of nothing when another program closes a port, so this watch tries
// again at a steady pace, sleeping on the cancel event in between: no CPU while it waits.
#include <windows.h>

#include <algorithm>
#include <string>

#include "lineprobe/port_watch.h"

namespace {

constexpr int kRetryMs = 250;

class RetryingPortWatch final : public PortWatch {
 public:
  void Watch(const std::string& /*port*/) override {}

  void WaitForChange(const CancelSignal& stop, int timeoutMs) override {
    WaitForSingleObject(reinterpret_cast<HANDLE>(stop.WaitHandle()),
                        static_cast<DWORD>(std::min(timeoutMs, kRetryMs)));
  }

  // Windows tells no one which program has a COM port open.
  std::string Holders(const std::string& /*port*/) const override { return {}; }

  bool Curable(const EComPort& error) const override {
    if (!error.HasWinCode() || std::string(error.what()).rfind(kErrOpen, 0) != 0) return false;
    switch (error.WinCode()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_ACCESS_DENIED:  // a COM port another program has open
      case ERROR_SHARING_VIOLATION:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

std::unique_ptr<PortWatch> MakePortWatch() { return std::make_unique<RetryingPortWatch>(); }
