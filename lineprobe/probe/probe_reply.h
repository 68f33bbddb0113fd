// How lineprobe reads a reply as it arrives: the echo of what was typed is left out, the
// answer and failure texts are looked for in the new bytes only, and no more of the reply is
// kept than a text that straddles two reads needs. Portable and pure.
//
// Rules the watch keeps, whatever way the reply is cut into pieces:
// - a text is found exactly when it occurs in the reply with the echo left out;
// - between two pieces at most Overlap() bytes are kept (one less than the longest text), so
//   memory stays flat however long the device talks;
// - each piece is searched once, together with the kept bytes, so the work grows with the
//   reply's length, not with its square.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ReplyWatch {
 public:
  // `typed` is what was sent to the device (line ends included): the device's echo of it at
  // the start of the reply is not searched. Empty when nothing was typed.
  ReplyWatch(std::vector<std::string> answers, std::vector<std::string> failures,
             const std::string& typed = {});

  // Takes the next bytes of the reply.
  void Take(const std::string& piece);

  // True once an answer text has been seen.
  bool Answered() const { return answered_; }
  // The failure text that starts first in the reply, or null while none has been seen.
  const std::string* Failure() const { return failure_; }

  // The end of the reply kept for a text that straddles two pieces.
  const std::string& Kept() const { return kept_; }
  // The most bytes Kept() ever holds.
  size_t Overlap() const { return overlap_; }

 private:
  // The bytes of `piece` that are not the device's echo of the typed text.
  std::string PastTheEcho(const std::string& piece);

  std::vector<std::string> answers_;
  std::vector<std::string> failures_;
  std::string typed_;
  size_t echoed_ = 0;     // how much of typed_ has come back
  bool echoing_ = false;  // the reply may still be the echo
  size_t overlap_ = 0;
  std::string kept_;
  bool answered_ = false;
  const std::string* failure_ = nullptr;
};

// `bytes` with every control byte other than CR, LF and tab (0x00-0x1F, 0x7F) written as
// "\xNN" (two upper-case hexadecimal digits), so that a device cannot steer the terminal.
std::string EscapeControlBytes(const std::string& bytes);
