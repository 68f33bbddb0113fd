// The Win32 translations of the serial layer and its errors, checked against the system's
// own answers where it has one (BuildCommDCBA, CreateFileA under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "lineprobe/serial_port.h"
#include "lineprobe/serial_port_win32.h"

namespace {

TEST(ComDeviceName, PutsEveryPortIntoTheDeviceNamespace) {
  struct Case {
    const char* port;
    const char* device;
  };
  const Case cases[] = {
      {"COM1", "\\\\.\\COM1"},        {"COM10", "\\\\.\\COM10"},  // only reachable as \\.\COM10
      {"com5", "\\\\.\\com5"},                                    // the name is used as typed
      {"\\\\.\\COM3", "\\\\.\\COM3"}, {"\\\\?\\COM4", "\\\\?\\COM4"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComDeviceName(c.port), c.device) << c.port;
}

// The system's parser of a MODE string is the independent witness of what 9600 8N1 with
// DTR and RTS on and no flow control means in a DCB.
TEST(ProbeDcb, MatchesTheSystemsReadingOfTheLineSettings) {
  DCB expected{};
  expected.DCBlength = sizeof(DCB);
  ASSERT_TRUE(BuildCommDCBA(
      "baud=9600 parity=n data=8 stop=1 to=off xon=off odsr=off octs=off dtr=on rts=on "
      "idsr=off",
      &expected));

  const DCB dcb = ProbeDcb(kDefaultLine);
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, expected.BaudRate);
  EXPECT_EQ(dcb.ByteSize, expected.ByteSize);
  EXPECT_EQ(dcb.Parity, expected.Parity);
  EXPECT_EQ(dcb.StopBits, expected.StopBits);
  EXPECT_EQ(dcb.fDtrControl, expected.fDtrControl);
  EXPECT_EQ(dcb.fRtsControl, expected.fRtsControl);
  EXPECT_EQ(dcb.fOutxCtsFlow, expected.fOutxCtsFlow);
  EXPECT_EQ(dcb.fOutxDsrFlow, expected.fOutxDsrFlow);
  EXPECT_EQ(dcb.fDsrSensitivity, expected.fDsrSensitivity);
  EXPECT_EQ(dcb.fOutX, expected.fOutX);
  EXPECT_EQ(dcb.fInX, expected.fInX);
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

TEST(ProbeDcb, ModemLinesAsTheSystemReadsDtrAndRts) {
  const struct {
    ModemLines lines;
    const char* mode;
  } cases[] = {
      {{false, true, false}, "baud=9600 parity=n data=8 stop=1 dtr=off rts=on"},
      {{true, false, true}, "baud=9600 parity=n data=8 stop=1 dtr=on rts=off"},
      {{false, false, false}, "baud=9600 parity=n data=8 stop=1 dtr=off rts=off"},
  };
  for (const auto& c : cases) {
    DCB expected{};
    expected.DCBlength = sizeof(DCB);
    ASSERT_TRUE(BuildCommDCBA(c.mode, &expected)) << c.mode;
    const DCB dcb = ProbeDcb(kDefaultLine, c.lines);
    EXPECT_EQ(dcb.fDtrControl, expected.fDtrControl) << c.mode;
    EXPECT_EQ(dcb.fRtsControl, expected.fRtsControl) << c.mode;
  }
}

// What MODE has no words for: received bytes are kept as they are.
TEST(ProbeDcb, KeepsEveryReceivedByte) {
  const DCB dcb = ProbeDcb(kDefaultLine);
  EXPECT_TRUE(dcb.fBinary);         // no end of input at an EOF byte
  EXPECT_FALSE(dcb.fParity);        // no parity check
  EXPECT_FALSE(dcb.fErrorChar);     // no replacement of bad bytes
  EXPECT_FALSE(dcb.fNull);          // NUL bytes are not discarded
  EXPECT_FALSE(dcb.fAbortOnError);  // an error does not stop reads and writes
  EXPECT_FALSE(dcb.fTXContinueOnXoff);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_EQ(dcb.EvtChar, 0);
}

TEST(ProbeTimeouts, ReadsReturnAtOnceAndWritesAreBounded) {
  const COMMTIMEOUTS t = ProbeTimeouts();
  // MAXDWORD interval with both totals 0 is the one combination that makes ReadFile return
  // what is queued without waiting.
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
  EXPECT_EQ(WriteTimeoutMs(1), 1100);
}

TEST(PortEventMask, TranslatesTheArrivalToItsBitAndBack) {
  EXPECT_EQ(PortEventMask(PortEvents{PortEvent::RxChar}), static_cast<DWORD>(EV_RXCHAR));
  EXPECT_EQ(PortEventsFromMask(EV_RXCHAR), PortEvents{PortEvent::RxChar});
  EXPECT_EQ(PortEventMask(PortEvents{}), 0u);
}

TEST(PortEventMask, IgnoresBitsWithoutAnEvent) {
  EXPECT_TRUE(PortEventsFromMask(EV_PERR | EV_EVENT1 | EV_EVENT2 | EV_CTS | EV_BREAK).Empty());
  EXPECT_EQ(PortEventsFromMask(EV_PERR | EV_RXCHAR), PortEvents{PortEvent::RxChar});
}

std::string MessageOf(void (*raise)()) {
  try {
    raise();
  } catch (const PortError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(PortError, CarriesTheTextAndTheSignedSystemNumber) {
  EXPECT_EQ(MessageOf([] { RaisePortError(kErrWrite, 5); }),
            "WriteFile function failed (win error code: 5)");
  EXPECT_EQ(MessageOf([] { RaisePortError(kErrPurge, 0x80070005); }),
            "PurgeComm function failed (win error code: -2147024891)");
  EXPECT_EQ(MessageOf([] {
              SetLastError(ERROR_INVALID_PARAMETER);
              RaiseLastPortError(kErrSetCommState);
            }),
            "SetCommState function failed (win error code: 87)");
}

TEST(SerialPortOpen, MissingPortFailsWithTheSystemsNumber) {
  for (const char* port : {"COM97", "\\\\.\\COM97", "COM123"}) {
    SystemSerialPort p;
    p.SetPort(port);
    try {
      p.OpenPort();
      ADD_FAILURE() << port << " opened";
    } catch (const PortError& e) {
      EXPECT_STREQ(e.what(), "Unable to open com port (win error code: 2)") << port;
      EXPECT_EQ(e.OsError(), 2) << port;
    }
    EXPECT_FALSE(p.Connected()) << port;
    EXPECT_EQ(p.Port(), port);
  }
}

TEST(SerialPortClosed, OperationsFailWithTheirOwnTextAndCloseDoesNothing) {
  SystemSerialPort p;
  EXPECT_EQ(p.Port(), "COM1");
  EXPECT_NO_THROW(p.ClosePort());
  std::string out = "stale";
  PortEvents events{PortEvent::RxChar};
  struct NeverSet final : CancelSignal {
    void Set() override {}
    bool IsSet() const override { return false; }
    NativeWaitHandle WaitHandle() const override { return 0; }
  } stop;
  const auto textOf = [](auto op) -> std::string {
    try {
      op();
    } catch (const PortError& e) {
      return e.what();
    }
    return "(nothing raised)";
  };
  EXPECT_EQ(textOf([&] { p.WriteText("x"); }), "WriteFile function failed (win error code: 6)");
  EXPECT_EQ(textOf([&] { p.WaitForEvent(events, stop, 10); }),
            "WaitForEvent method failed (win error code: 6)");
  EXPECT_EQ(textOf([&] { p.InputQueueCount(); }),
            "ClearCommError function failed (win error code: 6)");
  EXPECT_EQ(textOf([&] { p.ReadText(out, 1); }), "ReadFile function failed (win error code: 6)");
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});  // untouched by a wait that never ran
}

}  // namespace
