// Line speed and frame format on Linux: the termios translation, and a real pty whose settings
// the test reads back from its master side while lineprobe's port holds the other side.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lineprobe/line_speed_posix.h"
#include "lineprobe/serial_port.h"
#include "lineprobe/serial_port_posix.h"
#include "lineprobe/unique_fd.h"

namespace {

constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

struct FormatCase {
  LineSettings line;
  tcflag_t frame;
  speed_t speed;
};

TEST(MakeLineTermios, SetsTheFrameAndTheSpeedAskedFor) {
  const FormatCase cases[] = {
      {{9600, 8, LineParity::None, LineStopBits::One}, CS8, B9600},
      {{115200, 7, LineParity::Even, LineStopBits::One}, CS7 | PARENB, B115200},
      {{300, 7, LineParity::Odd, LineStopBits::Two}, CS7 | PARENB | PARODD | CSTOPB, B300},
      {{50, 6, LineParity::Mark, LineStopBits::One}, CS6 | PARENB | PARODD | CMSPAR, B50},
      {{4000000, 8, LineParity::Space, LineStopBits::Two},
       CS8 | PARENB | CMSPAR | CSTOPB,
       B4000000},
      // A UART sends 1.5 stop bits for CSTOPB with 5 data bits.
      {{1200, 5, LineParity::None, LineStopBits::OneAndHalf}, CS5 | CSTOPB, B1200},
  };
  for (const FormatCase& c : cases) {
    termios tio{};
    // Start from the opposite of every frame bit, at another speed.
    tio.c_cflag = CS5 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    ASSERT_EQ(MakeLineTermios(tio, c.line), 0) << c.line.baud;
    EXPECT_EQ(tio.c_cflag & kFrame, c.frame) << c.line.baud;
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & INPCK, 0u) << "parity is sent, not checked";
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.line.baud;
    EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.line.baud;
  }
}

TEST(MakeLineTermios, LeavesARateWithoutConstantToTermios2) {
  for (uint32_t baud : {134u, 12345u, 250000u, 4000001u}) {
    EXPECT_EQ(TermiosSpeed(baud), static_cast<speed_t>(B0)) << baud;
    termios tio{};
    cfsetospeed(&tio, B38400);
    ASSERT_EQ(MakeLineTermios(tio, {baud, 8, LineParity::None, LineStopBits::One}), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400)) << baud;
  }
}

TEST(MakeLineTermios, RefusesFramesAUartCannotSend) {
  const LineSettings refused[] = {
      {9600, 8, LineParity::None, LineStopBits::OneAndHalf},
      {9600, 6, LineParity::Even, LineStopBits::OneAndHalf},
      {9600, 5, LineParity::None, LineStopBits::Two},
      {9600, 4, LineParity::None, LineStopBits::One},
  };
  for (const LineSettings& line : refused) {
    termios tio{};
    tio.c_cflag = CS7 | PARENB;
    termios before = tio;
    EXPECT_EQ(MakeLineTermios(tio, line), EINVAL) << line.dataBits;
    EXPECT_EQ(std::memcmp(&tio, &before, sizeof tio), 0) << "changed although refused";
  }
}

TEST(FrameBits, CountsStartDataParityAndStopBits) {
  EXPECT_EQ(FrameBits(kDefaultLine), 10);
  EXPECT_EQ(FrameBits({9600, 7, LineParity::Even, LineStopBits::Two}), 11);
  EXPECT_EQ(FrameBits({9600, 5, LineParity::None, LineStopBits::OneAndHalf}), 8);
}

// ---- A real pty -----------------------------------------------------------------------------

// A pty whose master the test holds, so it plays the device side: on Linux the master's
// termios requests read the line settings of the port side.
class MasterPty {
 public:
  MasterPty() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (!master_.Valid() || grantpt(master_.Get()) != 0 || unlockpt(master_.Get()) != 0) {
      ADD_FAILURE() << "no pty: " << std::strerror(errno);
      return;
    }
    port_ = ptsname(master_.Get());
  }

  const std::string& Port() const { return port_; }

  tcflag_t Frame() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(master_.Get(), &tio), 0);
    return tio.c_cflag & kFrame;
  }

  // A pty starts without HUPCL, unlike a UART.
  void SetHangUpOnClose() {
    termios tio{};
    ASSERT_EQ(tcgetattr(master_.Get(), &tio), 0);
    tio.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(master_.Get(), TCSANOW, &tio), 0);
  }

  bool HangUpOnClose() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(master_.Get(), &tio), 0);
    return (tio.c_cflag & HUPCL) != 0;
  }

  uint32_t Speed() const {
    uint32_t baud = 0;
    EXPECT_EQ(ReadLineSpeed(master_.Get(), baud), 0);
    return baud;
  }

 private:
  UniqueFd master_;
  std::string port_;
};

TEST(SerialPortLine, PortTakesTheSpeedAndFormatAskedFor) {
  struct Case {
    LineSettings line;
    tcflag_t frame;
  };
  // A pty keeps the speed and the stop bits; its driver forces 8 data bits without parity.
  const Case cases[] = {
      {kDefaultLine, CS8},
      {{115200, 8, LineParity::None, LineStopBits::One}, CS8},
      // No termios constant: through termios2.
      {{12345, 8, LineParity::None, LineStopBits::One}, CS8},
      {{250000, 8, LineParity::None, LineStopBits::Two}, CS8 | CSTOPB},
      {{50, 8, LineParity::None, LineStopBits::Two}, CS8 | CSTOPB},
  };
  for (const Case& c : cases) {
    MasterPty pty;
    SystemSerialPort port;
    port.SetPort(pty.Port());
    port.SetLine(c.line);
    ASSERT_NO_THROW(port.OpenPort()) << c.line.baud;
    EXPECT_EQ(pty.Speed(), c.line.baud);
    EXPECT_EQ(pty.Frame(), c.frame) << c.line.baud;
    port.ClosePort();
  }
}

// A pty has no modem lines: asking for them is no error, and whether DTR is to stay up after
// closing shows in the port's HUPCL, which outlives the close.
TEST(SerialPortLine, ModemLinesOpenOnAPtyAndKeepDtrClearsHangUpOnClose) {
  const struct {
    ModemLines lines;
    bool hangUp;
  } cases[] = {
      {{}, true},
      {{false, false, false}, true},
      {{true, false, true}, false},
  };
  for (const auto& c : cases) {
    MasterPty pty;
    pty.SetHangUpOnClose();
    ASSERT_TRUE(pty.HangUpOnClose());
    SystemSerialPort port;
    port.SetPort(pty.Port());
    port.SetModemLines(c.lines);
    ASSERT_NO_THROW(port.OpenPort());
    port.ClosePort();
    EXPECT_EQ(pty.HangUpOnClose(), c.hangUp) << c.lines.dtr << c.lines.keepDtrOnClose;
  }
}

TEST(SerialPortLine, LineThePortDoesNotTakeIsTheSetCommStateError) {
  const LineSettings refused[] = {
      // No UART setting for it.
      {9600, 5, LineParity::None, LineStopBits::Two},
      // The pty driver replaces these with 8 data bits and no parity, and says nothing:
      // only reading the line back shows it.
      {9600, 7, LineParity::Even, LineStopBits::One},
      {115200, 8, LineParity::Mark, LineStopBits::One},
      {12345, 7, LineParity::None, LineStopBits::One},
  };
  for (const LineSettings& line : refused) {
    MasterPty pty;
    SystemSerialPort port;
    port.SetPort(pty.Port());
    port.SetLine(line);
    try {
      port.OpenPort();
      ADD_FAILURE() << "opened at " << line.dataBits << " data bits";
    } catch (const PortError& e) {
      EXPECT_EQ(std::string(e.what()), PortErrorMessage(kErrSetCommState, EINVAL));
    }
    EXPECT_FALSE(port.Connected());
    // The port was released: it opens again at once.
    port.SetLine(kDefaultLine);
    EXPECT_NO_THROW(port.OpenPort());
  }
}

}  // namespace

namespace {

TEST(ModemLineRequests, RaiseWhatIsOnAndLowerWhatIsOff) {
  const struct {
    ModemLines lines;
    int raise;
    int lower;
  } cases[] = {
      {{}, TIOCM_DTR | TIOCM_RTS, 0},
      {{false, true, false}, TIOCM_RTS, TIOCM_DTR},
      {{true, false, true}, TIOCM_DTR, TIOCM_RTS},
      {{false, false, false}, 0, TIOCM_DTR | TIOCM_RTS},
  };
  for (const auto& c : cases) {
    const ModemLineRequest r = ModemLineRequests(c.lines);
    EXPECT_EQ(r.raise, c.raise) << c.lines.dtr << c.lines.rts;
    EXPECT_EQ(r.lower, c.lower) << c.lines.dtr << c.lines.rts;
  }
}

TEST(KeepDtrOnClose, ClearsHangUpOnCloseOnlyWhenAsked) {
  for (const bool keep : {false, true}) {
    for (const bool dtr : {false, true}) {
      termios tio{};
      tio.c_cflag = CS8 | CREAD | HUPCL;
      KeepDtrOnClose(tio, ModemLines{dtr, true, keep});
      EXPECT_EQ((tio.c_cflag & HUPCL) != 0, !(dtr && keep)) << dtr << keep;
      EXPECT_EQ(tio.c_cflag & ~static_cast<tcflag_t>(HUPCL), static_cast<tcflag_t>(CS8 | CREAD));
    }
  }
}

}  // namespace
