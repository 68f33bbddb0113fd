/*
 * Parses a line format such as "8N1" into LineSettings: a data-bit digit from 5 to 8, a parity
 * letter in either case, then exactly "1", "1.5" or "2" stop bits.
 */
#include "lineprobe/probe/probe_line.h"

namespace {

struct ParityLetter {
  char letter;
  LineParity parity;
};

constexpr ParityLetter kParityLetters[] = {
    {'N', LineParity::None}, {'O', LineParity::Odd},   {'E', LineParity::Even},
    {'M', LineParity::Mark}, {'S', LineParity::Space},
};

struct StopBitsText {
  const char* text;
  LineStopBits stopBits;
};

constexpr StopBitsText kStopBitsTexts[] = {
    {"1", LineStopBits::One}, {"1.5", LineStopBits::OneAndHalf}, {"2", LineStopBits::Two}};

}  // namespace

bool ParseLineFormat(const std::string& text, LineSettings& line) {
  if (text.size() < 3 || text[0] < '5' || text[0] > '8') return false;
  const char letter =
      (text[1] >= 'a' && text[1] <= 'z') ? static_cast<char>(text[1] - 32) : text[1];
  const ParityLetter* parity = nullptr;
  for (const ParityLetter& p : kParityLetters) {
    if (p.letter == letter) parity = &p;
  }
  if (!parity) return false;
  const std::string stop = text.substr(2);
  for (const StopBitsText& s : kStopBitsTexts) {
    // Writes `line` only on a full match, so a failed parse leaves it as it was; "7e1.5" gives 7
    // data bits, Even, OneAndHalf.
    if (stop == s.text) {
      line.dataBits = text[0] - '0';
      line.parity = parity->parity;
      line.stopBits = s.stopBits;
      return true;
    }
  }
  return false;
}
