// SystemSerialPort on Win32: the communications API on a handle opened for overlapped I/O, so that
// every write, read and wait can be bounded by a time-out and the wait can include the stop
// handle. The operations never overlap one another, so one I/O event serves them all.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "lineprobe/serial_port.h"
#include "lineprobe/serial_port_win32.h"
#include "lineprobe/unique_handle_win32.h"

namespace {

// How often the queue is looked at once WaitCommEvent has been seen to end early with
// nothing to report. Windows never does that while the mask stays the same, but Wine does on
// a pseudo-terminal, after a few milliseconds and every time (its poll of the modem lines
// fails), and each of those waits is costly there. Asking the queue count on a timer instead
// keeps a 2-second wait to a few percent of one core and still sees a character within
// this many milliseconds; the rest is spent on the stop handle, so a cancel ends it at once.
constexpr DWORD kQueuePollMs = 10;

// A read asks only for bytes already queued, so it completes at once; this bound only keeps
// a driver that holds the request anyway from blocking the run.
constexpr DWORD kReadCompletionMs = 500;

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

struct EventBit {
  PortEvent event;
  DWORD mask;
};

constexpr EventBit kEventBits[] = {
    {PortEvent::RxChar, EV_RXCHAR},
};

// Whole milliseconds since `start`, rounded down so that a wait never ends early.
// GetTickCount would not do: it advances in steps of 10 to 16 ms, so a difference of its
// values can run a full step ahead of the time that really passed.
DWORD MsSince(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return static_cast<DWORD>(elapsed.count());
}

}  // namespace

std::string ComDeviceName(const std::string& port) {
  if (port.rfind("\\\\.\\", 0) == 0 || port.rfind("\\\\?\\", 0) == 0) return port;
  return "\\\\.\\" + port;
}

DCB ProbeDcb(const LineSettings& line, const ModemLines& lines) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = line.baud;
  // Windows supports nothing but binary mode; without it a received EOF character would
  // end reading.
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = lines.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = lines.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  switch (line.flow) {
    case LineFlow::None:
      break;
    case LineFlow::RtsCts:
      // The driver raises RTS while there is room in the input queue, and sends while CTS is up.
      dcb.fOutxCtsFlow = TRUE;
      dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
      break;
    case LineFlow::XonXoff:
      dcb.fOutX = TRUE;
      dcb.fInX = TRUE;
      break;
  }
  // Unused while XON/XOFF is off, but SetCommState checks them against the input queue.
  dcb.XonLim = static_cast<WORD>(kInputQueueSize / 4);
  dcb.XoffLim = static_cast<WORD>(kInputQueueSize / 4);
  dcb.ByteSize = static_cast<BYTE>(line.dataBits);
  switch (line.parity) {
    case LineParity::None:
      dcb.Parity = NOPARITY;
      break;
    case LineParity::Odd:
      dcb.Parity = ODDPARITY;
      break;
    case LineParity::Even:
      dcb.Parity = EVENPARITY;
      break;
    case LineParity::Mark:
      dcb.Parity = MARKPARITY;
      break;
    case LineParity::Space:
      dcb.Parity = SPACEPARITY;
      break;
  }
  switch (line.stopBits) {
    case LineStopBits::One:
      dcb.StopBits = ONESTOPBIT;
      break;
    case LineStopBits::OneAndHalf:
      dcb.StopBits = ONE5STOPBITS;
      break;
    case LineStopBits::Two:
      dcb.StopBits = TWOSTOPBITS;
      break;
  }
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0;
  dcb.EofChar = 0;
  dcb.EvtChar = 0;
  return dcb;
}

COMMTIMEOUTS ProbeTimeouts() {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = kWriteTotalMultiplierMs;
  t.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
  return t;
}

DWORD PortEventMask(PortEvents events) {
  DWORD mask = 0;
  for (const EventBit& b : kEventBits) {
    if (events.Contains(b.event)) mask |= b.mask;
  }
  return mask;
}

PortEvents PortEventsFromMask(DWORD mask) {
  PortEvents events;
  for (const EventBit& b : kEventBits) {
    if (mask & b.mask) events.Include(b.event);
  }
  return events;
}

void RaisePortError(const char* text, DWORD code) {
  // Shown as a signed number: codes above 0x7FFFFFFF (HRESULTs) come out negative.
  throw PortError(text, static_cast<int>(code));
}

void RaiseLastPortError(const char* text) { RaisePortError(text, GetLastError()); }

struct SystemSerialPort::Device {
  UniqueHandle file;
  // Signalled by the system when the running overlapped operation completes.
  UniqueHandle ioDone;

  // An OVERLAPPED for the next operation, with the I/O event reset.
  OVERLAPPED NewOverlapped() const {
    OVERLAPPED ov{};
    ov.hEvent = ioDone.Get();
    ResetEvent(ov.hEvent);
    return ov;
  }

  // Cancels the pending operation of `ov` and waits until the system has let go of it, so
  // that `ov` and its buffers may go out of scope. Returns the operation's own result;
  // GetLastError is ERROR_OPERATION_ABORTED when the cancel came first.
  BOOL CancelAndFinish(OVERLAPPED& ov, DWORD& transferred) const {
    CancelIo(file.Get());
    return GetOverlappedResult(file.Get(), &ov, &transferred, TRUE);
  }

  // The bytes in the receive queue. A failure is told with `failedStep`: the count the
  // character-arrival wait takes is part of that wait, so a driver that gives up during the
  // wait (the device removed) is told as a failed wait.
  int QueuedBytes(const char* failedStep = kErrQueueCount) const {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(file.Get(), &errors, &stat)) RaiseLastPortError(failedStep);
    return static_cast<int>(stat.cbInQue);
  }

  bool IsSet(HANDLE h) const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

  // One WaitCommEvent for the events of `wanted`, ended early by `stop` or after `limitMs`.
  // Returns the events of `wanted` that it reported (none after a stop or the limit). A wait
  // that the system ended with nothing to report sets waitsEndEarly.
  DWORD WaitCommEventOnce(DWORD wanted, HANDLE stop, DWORD limitMs) {
    const HANDLE h = file.Get();
    OVERLAPPED ov = NewOverlapped();
    DWORD mask = 0;
    DWORD unused = 0;
    if (WaitCommEvent(h, &mask, &ov)) {
      // Completed at once.
    } else if (GetLastError() != ERROR_IO_PENDING) {
      RaiseLastPortError(kErrWait);
    } else {
      // The I/O event comes first, so when a character and the stop handle are both
      // signalled the character is reported.
      const HANDLE handles[2] = {ov.hEvent, stop};
      const DWORD r = WaitForMultipleObjects(2, handles, FALSE, limitMs);
      if (r == WAIT_OBJECT_0) {
        if (!GetOverlappedResult(h, &ov, &unused, FALSE)) {
          // Wine ends the wait this way on a pseudo-terminal; anything else is a failure.
          if (GetLastError() != ERROR_OPERATION_ABORTED) RaiseLastPortError(kErrWait);
          mask = 0;
        }
      } else if (r == WAIT_OBJECT_0 + 1 || r == WAIT_TIMEOUT) {
        // The request is taken back before `ov` goes out of scope; an event that completed it
        // meanwhile still counts.
        if (!CancelAndFinish(ov, unused)) mask = 0;
        return mask & wanted;
      } else {
        const DWORD error = GetLastError();
        CancelAndFinish(ov, unused);
        RaisePortError(kErrWait, error);
      }
    }
    if ((mask & wanted) == 0) waitsEndEarly = true;
    return mask & wanted;
  }

  // Set once the system has ended a wait early with nothing to report (see kQueuePollMs).
  bool waitsEndEarly = false;
};

void SystemSerialPort::DeviceDeleter::operator()(Device* device) const { delete device; }

void SystemSerialPort::OpenPort() {
  if (device_) return;
  auto device = std::make_unique<Device>();

  // Share mode 0: the port is ours alone until it is closed. A missing port fails with 2,
  // one held by another program with 5.
  device->file =
      UniqueHandle(CreateFileA(ComDeviceName(port_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!device->file) RaiseLastPortError(kErrOpen);
  const HANDLE h = device->file.Get();

  device->ioDone = UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!device->ioDone) RaiseLastPortError(kErrOpen);

  if (!SetupComm(h, kInputQueueSize, kOutputQueueSize)) RaiseLastPortError(kErrSetupComm);
  DCB dcb = ProbeDcb(line_, modemLines_);
  if (!SetCommState(h, &dcb)) RaiseLastPortError(kErrSetCommState);
  if (line_ != kDefaultLine) {
    // A driver may take part of a line and replace the rest without failing (Wine on a
    // pseudo-terminal does: the pty keeps 8 data bits and no parity); what it reports back
    // tells.
    DCB now{};
    now.DCBlength = sizeof now;
    if (!GetCommState(h, &now)) RaiseLastPortError(kErrSetCommState);
    if (now.BaudRate != dcb.BaudRate || now.ByteSize != dcb.ByteSize || now.Parity != dcb.Parity ||
        now.StopBits != dcb.StopBits) {
      RaisePortError(kErrSetCommState, ERROR_INVALID_PARAMETER);
    }
  }
  COMMTIMEOUTS timeouts = ProbeTimeouts();
  if (!SetCommTimeouts(h, &timeouts)) RaiseLastPortError(kErrSetCommTimeouts);

  // No modem status read after opening: lineprobe uses none of the modem lines, and on a
  // pseudo-terminal under Wine GetCommModemStatus always fails, which would end every run
  // there before it began.

  device_.reset(device.release());
}

void SystemSerialPort::WriteText(const std::string& text) {
  if (!device_) RaisePortError(kErrWrite, ERROR_INVALID_HANDLE);
  if (text.empty()) return;
  const Device& d = *device_;
  const DWORD size = static_cast<DWORD>(text.size());

  OVERLAPPED ov = d.NewOverlapped();
  DWORD written = 0;
  if (WriteFile(d.file.Get(), text.data(), size, &written, &ov)) return;
  if (GetLastError() != ERROR_IO_PENDING) RaiseLastPortError(kErrWrite);

  // The driver ends the write itself once the write time-outs have run out; waiting the same
  // time here bounds it where they are not honoured (Wine on a pseudo-terminal). The number
  // of bytes written is of no interest, so a write cut short is not an error.
  const DWORD limit = static_cast<DWORD>(WriteTimeoutMs(text.size()));
  if (WaitForSingleObject(ov.hEvent, limit) == WAIT_OBJECT_0) {
    if (!GetOverlappedResult(d.file.Get(), &ov, &written, FALSE) &&
        GetLastError() != ERROR_OPERATION_ABORTED && GetLastError() != ERROR_SEM_TIMEOUT) {
      RaiseLastPortError(kErrWrite);
    }
    return;
  }
  if (!d.CancelAndFinish(ov, written) && GetLastError() != ERROR_OPERATION_ABORTED &&
      GetLastError() != ERROR_SEM_TIMEOUT) {
    RaiseLastPortError(kErrWrite);
  }
}

void SystemSerialPort::WaitForEvent(PortEvents& events, const CancelSignal& stop, int timeoutMs) {
  if (!device_) RaisePortError(kErrWait, ERROR_INVALID_HANDLE);
  Device& d = *device_;
  const HANDLE h = d.file.Get();
  const HANDLE stopHandle = reinterpret_cast<HANDLE>(stop.WaitHandle());
  const DWORD wanted = PortEventMask(events);
  const bool wantsRxChar = (wanted & EV_RXCHAR) != 0;
  const auto start = std::chrono::steady_clock::now();
  const DWORD timeout = static_cast<DWORD>(std::max(timeoutMs, 0));

  if (!SetCommMask(h, wanted)) RaiseLastPortError(kErrWait);

  DWORD occurred = 0;
  for (;;) {
    // The queue count is the truth about arrivals. It is asked first, before the stop handle
    // and the clock, so that a character that is already here wins over both: bytes queued
    // before the wait would not raise EV_RXCHAR again on Windows, and Wine's early-ending
    // waits do not always report them.
    if (wantsRxChar && d.QueuedBytes(kErrWait) > 0) {
      occurred |= EV_RXCHAR;
      break;
    }
    if (d.IsSet(stopHandle)) break;
    const DWORD elapsed = MsSince(start);
    if (elapsed >= timeout) break;
    const DWORD left = timeout - elapsed;

    if (d.waitsEndEarly) {
      // See kQueuePollMs. Events other than arrivals have no count to ask, so for them the
      // system's wait is still tried, with a rest in between.
      if ((wanted & ~static_cast<DWORD>(EV_RXCHAR)) != 0) {
        occurred |= d.WaitCommEventOnce(wanted, stopHandle, left);
      }
      if (occurred != 0) break;
      WaitForSingleObject(stopHandle, std::min(kQueuePollMs, left));
      continue;
    }
    occurred |= d.WaitCommEventOnce(wanted, stopHandle, left);
    if (occurred != 0) break;
  }
  events = PortEventsFromMask(occurred);
}

int SystemSerialPort::InputQueueCount() {
  if (!device_) RaisePortError(kErrQueueCount, ERROR_INVALID_HANDLE);
  return device_->QueuedBytes();
}

void SystemSerialPort::ReadText(std::string& out, int count) {
  out.clear();
  if (!device_) RaisePortError(kErrRead, ERROR_INVALID_HANDLE);
  if (count <= 0) return;
  const Device& d = *device_;

  // Only what is queued is asked for. With the read time-outs Windows would return what is
  // there anyway, but Wine fails or holds a read of an empty queue (error 109 or a pending
  // read), so an empty queue is never read.
  const DWORD wanted = static_cast<DWORD>(std::min(count, d.QueuedBytes()));
  if (wanted == 0) return;

  std::string buffer(wanted, '\0');
  OVERLAPPED ov = d.NewOverlapped();
  DWORD got = 0;
  if (!ReadFile(d.file.Get(), &buffer[0], wanted, &got, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) RaiseLastPortError(kErrRead);
    BOOL ok = FALSE;
    if (WaitForSingleObject(ov.hEvent, kReadCompletionMs) == WAIT_OBJECT_0) {
      ok = GetOverlappedResult(d.file.Get(), &ov, &got, FALSE);
    } else {
      ok = d.CancelAndFinish(ov, got);
    }
    if (!ok) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) RaiseLastPortError(kErrRead);
      got = 0;
    }
  }
  buffer.resize(got);
  out = std::move(buffer);
}

void SystemSerialPort::ClosePort() {
  if (!device_) return;
  // The device is released whatever the purge says; its error is told afterwards.
  auto device = std::move(device_);
  const BOOL purged = PurgeComm(device->file.Get(), kPurgeAll);
  const DWORD error = GetLastError();
  device.reset();
  if (!purged) RaisePortError(kErrPurge, error);
}
