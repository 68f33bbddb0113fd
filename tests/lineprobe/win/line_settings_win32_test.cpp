// Line speed and frame format on Windows: the DCB checked against the system's own reading of
// a MODE string, and a real port (a Wine pseudo-terminal) taking or refusing a line.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "lineprobe/serial_port.h"
#include "lineprobe/serial_port_win32.h"
#include "lineprobe/win/wine_pty_pair.h"

namespace {

struct ModeCase {
  LineSettings line;
  const char* mode;  // the same line as MODE writes it
};

TEST(ProbeDcb, SpeedAndFrameMatchTheSystemsReadingOfMode) {
  const ModeCase cases[] = {
      {kDefaultLine, "baud=9600 parity=n data=8 stop=1"},
      {{115200, 7, LineParity::Even, LineStopBits::One}, "baud=115200 parity=e data=7 stop=1"},
      {{300, 7, LineParity::Odd, LineStopBits::Two}, "baud=300 parity=o data=7 stop=2"},
      {{1200, 6, LineParity::Mark, LineStopBits::One}, "baud=1200 parity=m data=6 stop=1"},
      {{19200, 8, LineParity::Space, LineStopBits::Two}, "baud=19200 parity=s data=8 stop=2"},
      {{110, 5, LineParity::None, LineStopBits::OneAndHalf}, "baud=110 parity=n data=5 stop=1.5"},
  };
  for (const ModeCase& c : cases) {
    DCB expected{};
    expected.DCBlength = sizeof(DCB);
    ASSERT_TRUE(BuildCommDCBA(c.mode, &expected)) << c.mode;
    const DCB dcb = ProbeDcb(c.line);
    EXPECT_EQ(dcb.BaudRate, expected.BaudRate) << c.mode;
    EXPECT_EQ(dcb.ByteSize, expected.ByteSize) << c.mode;
    EXPECT_EQ(dcb.Parity, expected.Parity) << c.mode;
    EXPECT_EQ(dcb.StopBits, expected.StopBits) << c.mode;
  }
}

TEST(ProbeDcb, OtherLinesChangeNothingButSpeedAndFrame) {
  DCB dcb = ProbeDcb({250000, 7, LineParity::Even, LineStopBits::Two});
  EXPECT_EQ(dcb.BaudRate, 250000u);
  // Parity is sent, not checked or replaced: the reply is echoed as it comes.
  EXPECT_FALSE(dcb.fParity);
  EXPECT_FALSE(dcb.fErrorChar);
  DCB usual = ProbeDcb(kDefaultLine);
  dcb.BaudRate = usual.BaudRate;
  dcb.ByteSize = usual.ByteSize;
  dcb.Parity = usual.Parity;
  dcb.StopBits = usual.StopBits;
  EXPECT_EQ(memcmp(&dcb, &usual, sizeof dcb), 0);
}

// --flow: the handshake asked for, and nothing else of the DCB changed.
TEST(ProbeDcb, FlowControlOnlyWhenAsked) {
  const DCB usual = ProbeDcb(kDefaultLine);
  EXPECT_FALSE(usual.fOutxCtsFlow);
  EXPECT_FALSE(usual.fOutX);
  EXPECT_FALSE(usual.fInX);
  EXPECT_EQ(usual.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));

  LineSettings rtsCts;
  rtsCts.flow = LineFlow::RtsCts;
  DCB dcb = ProbeDcb(rtsCts);
  EXPECT_TRUE(dcb.fOutxCtsFlow);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
  dcb.fOutxCtsFlow = usual.fOutxCtsFlow;
  dcb.fRtsControl = usual.fRtsControl;
  EXPECT_EQ(memcmp(&dcb, &usual, sizeof dcb), 0);

  LineSettings xonXoff;
  xonXoff.flow = LineFlow::XonXoff;
  dcb = ProbeDcb(xonXoff);
  EXPECT_TRUE(dcb.fOutX);
  EXPECT_TRUE(dcb.fInX);
  dcb.fOutX = usual.fOutX;
  dcb.fInX = usual.fInX;
  EXPECT_EQ(memcmp(&dcb, &usual, sizeof dcb), 0);
}

class SerialPortLineTest : public ::testing::Test {
 protected:
  SerialPortLineTest() : pair_(43, 44) {}
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(pair_.Start()); }

  // The error OpenPort gives with `line`, or "" when the port opened.
  std::string OpenWith(const LineSettings& line) {
    SystemSerialPort port;
    port.SetPort(pair_.FirstPort());
    port.SetLine(line);
    try {
      port.OpenPort();
    } catch (const PortError& e) {
      EXPECT_FALSE(port.Connected());
      return e.what();
    }
    EXPECT_TRUE(port.Connected());
    return "";
  }

  WinePtyPair pair_;
};

TEST_F(SerialPortLineTest, PortTakesTheStandardSpeedsAndStopBitsOfAPty) {
  for (const LineSettings& line : {LineSettings{115200, 8, LineParity::None, LineStopBits::One},
                                   LineSettings{300, 8, LineParity::None, LineStopBits::Two}}) {
    EXPECT_EQ(OpenWith(line), "") << line.baud;
  }
}

TEST_F(SerialPortLineTest, LineThePortReplacesIsTheSetCommStateError) {
  // Wine's SetCommState takes these on a pty and says nothing: a rate without a termios
  // constant stays as it was, and the pty keeps 8 data bits without parity. GetCommState then
  // reports what the line really is.
  const std::string refused = PortErrorMessage(kErrSetCommState, ERROR_INVALID_PARAMETER);
  for (const LineSettings& line : {LineSettings{12345, 8, LineParity::None, LineStopBits::One},
                                   LineSettings{9600, 7, LineParity::Even, LineStopBits::One},
                                   LineSettings{9600, 8, LineParity::Mark, LineStopBits::One}}) {
    EXPECT_EQ(OpenWith(line), refused) << line.baud << " " << line.dataBits;
  }
}

}  // namespace
