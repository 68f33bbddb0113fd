// The line settings of a serial port as lineprobe asks for them: speed, data bits, parity and
// stop bits. Portable; each platform's serial layer turns them into its own form (a DCB on
// Windows, termios on POSIX) and refuses what the port cannot do.
#pragma once

#include <cstdint>
#include <string>

enum class LineParity { None, Odd, Even, Mark, Space };
enum class LineStopBits { One, OneAndHalf, Two };
// Flow control: none (as lineprobe always opened a port), RTS/CTS handshake, or XON/XOFF.
enum class LineFlow { None, RtsCts, XonXoff };

struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8;  // 5 to 8
  LineParity parity = LineParity::None;
  LineStopBits stopBits = LineStopBits::One;
  LineFlow flow = LineFlow::None;

  friend bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.stopBits == b.stopBits && a.flow == b.flow;
  }
  friend bool operator!=(const LineSettings& a, const LineSettings& b) { return !(a == b); }
};

// The line lineprobe uses unless told otherwise: 9600 baud, 8 data bits, no parity, 1 stop bit.
constexpr LineSettings kDefaultLine{};

// The modem control lines lineprobe sets once the port is open and holds until it closes:
// both raised unless told otherwise.
struct ModemLines {
  bool dtr = true;
  bool rts = true;
  // DTR stays raised when the port closes (POSIX: HUPCL cleared), for a device that resets
  // when DTR drops.
  bool keepDtrOnClose = false;
};

// Reads a frame format written as data bits, parity letter and stop bits ("8N1", "7E1",
// "5O1.5"): data bits 5 to 8; parity N, E, O, M or S in either case; stop bits 1, 1.5 or 2.
// Leaves `line`'s speed alone. Returns false, with `line` unchanged, for any other text.
bool ParseLineFormat(const std::string& text, LineSettings& line);
