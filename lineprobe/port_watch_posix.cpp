// Waiting for a port on Linux with inotify: the directory of the device path tells when the
// device (or a link to it) appears or changes its permissions, the device itself when a
// program that held it closes it. For a port given by identity, /dev and its serial/by-id and
// serial/by-path folders tell when any device or link appears: the kernel makes a tty's sysfs
// entries, which the listing reads, before its device node, and udev makes the links after.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "lineprobe/port_watch.h"
#include "lineprobe/port_watch_posix.h"
#include "lineprobe/serial_port_posix.h"
#include "lineprobe/unique_fd.h"

namespace {

constexpr uint32_t kDirectoryEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t kDeviceEvents = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB;

constexpr uint32_t kNewPortEvents = IN_CREATE | IN_MOVED_TO;

// A program can let a port go without closing it (flock(LOCK_UN) on a descriptor it keeps),
// which inotify does not see: a port is therefore tried again at least this often.
constexpr int kRetryMs = 1000;

class InotifyPortWatch final : public PortWatch {
 public:
  explicit InotifyPortWatch(std::string devRoot) : devRoot_(std::move(devRoot)) {}

  void Watch(const std::string& port) override {
    // A fresh instance each time: the events of earlier attempts are gone with the old one.
    fd_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    path_ = DevicePathForPort(port);
    if (!fd_.Valid()) return;
    // The nearest directory that exists: /dev/serial/by-id itself comes with the first
    // adapter.
    std::string dir = path_;
    do {
      const size_t slash = dir.find_last_of('/');
      dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    } while (::inotify_add_watch(fd_.Get(), dir.c_str(), kDirectoryEvents) < 0 && dir != "/" &&
             dir != ".");
  }

  void WatchForNewPorts() override {
    fd_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    path_.clear();
    if (!fd_.Valid()) return;
    // Folders that do not exist yet come with the first adapter: their creation in the
    // folder above is a change, and the next call watches them.
    for (const char* dir : {"", "/serial", "/serial/by-id", "/serial/by-path"}) {
      ::inotify_add_watch(fd_.Get(), (devRoot_ + dir).c_str(), kNewPortEvents);
    }
  }

  void WaitForChange(const CancelSignal& stop, int timeoutMs) override {
    // The device is watched only now, after the failed attempt: lineprobe's own open and
    // close of a busy port would otherwise count as a change. A holder that lets go in the
    // moment between the two is noticed only when the time is up.
    if (fd_.Valid() && !path_.empty()) {
      ::inotify_add_watch(fd_.Get(), path_.c_str(), kDeviceEvents);
    }
    pollfd fds[2] = {{static_cast<int>(stop.WaitHandle()), POLLIN, 0}, {fd_.Get(), POLLIN, 0}};
    ::poll(fds, fd_.Valid() ? 2 : 1, path_.empty() ? timeoutMs : std::min(timeoutMs, kRetryMs));
  }

  std::string Holders(const std::string& port) const override {
    return PortHolders(DevicePathForPort(port), "/proc", {"/var/lock", "/run/lock"});
  }

  bool HeldElsewhere(const PortError& error) const override {
    return error.HasOsError() && std::string(error.what()).rfind(kErrOpen, 0) == 0 &&
           (error.OsError() == EBUSY || error.OsError() == EWOULDBLOCK);
  }

  bool Curable(const PortError& error) const override {
    if (!error.HasOsError() || std::string(error.what()).rfind(kErrOpen, 0) != 0) return false;
    switch (error.OsError()) {
      case ENOENT:       // not there yet
      case EACCES:       // there, but udev has not given it its permissions yet
      case EBUSY:        // marked exclusive by another program
      case EWOULDBLOCK:  // locked by another program
        return true;
      default:
        return false;
    }
  }

 private:
  const std::string devRoot_;
  UniqueFd fd_;
  std::string path_;  // the device watched for its holder's close; empty for new ports
};

}  // namespace

std::unique_ptr<PortWatch> MakePortWatchUnder(const std::string& devRoot) {
  return std::make_unique<InotifyPortWatch>(devRoot);
}

std::unique_ptr<PortWatch> MakePortWatch() { return MakePortWatchUnder("/dev"); }
