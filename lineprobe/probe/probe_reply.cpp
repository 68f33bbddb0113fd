#include "lineprobe/probe/probe_reply.h"

#include <algorithm>
#include <utility>

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

ReplyWatch::ReplyWatch(std::vector<std::string> answers, std::vector<std::string> failures,
                       const std::string& typed)
    : answers_(std::move(answers)), failures_(std::move(failures)), typed_(typed) {
  echoing_ = std::any_of(typed_.begin(), typed_.end(), [](char c) { return !IsLineEnd(c); });
  size_t longest = 0;
  for (const std::string& t : answers_) longest = std::max(longest, t.size());
  for (const std::string& t : failures_) longest = std::max(longest, t.size());
  overlap_ = longest > 0 ? longest - 1 : 0;
}

// A device echoes the typed bytes as they come, but may leave out the line ends typed around
// the text or turn a CR into CR LF. So while the echo lasts, a typed line end that does not
// come back is passed over and a line end that was not typed is taken as part of the echo.
// Line ends are still searched, so a text that begins with one is found after the echo. The
// echo is over once every typed byte has come back, or at the first other byte.
std::string ReplyWatch::PastTheEcho(const std::string& piece) {
  if (!echoing_) return piece;
  std::string rest;
  size_t i = 0;
  for (; i < piece.size() && echoing_; ++i) {
    const char c = piece[i];
    while (echoed_ < typed_.size() && typed_[echoed_] != c && IsLineEnd(typed_[echoed_])) {
      ++echoed_;
    }
    if (echoed_ < typed_.size() && typed_[echoed_] == c) {
      ++echoed_;
      if (IsLineEnd(c)) rest += c;
      if (echoed_ == typed_.size()) echoing_ = false;
    } else if (IsLineEnd(c) && echoed_ < typed_.size()) {
      rest += c;
    } else {
      echoing_ = false;
      rest += c;
    }
  }
  rest.append(piece, i, std::string::npos);
  return rest;
}

void ReplyWatch::Take(const std::string& piece) {
  const std::string window = kept_ + PastTheEcho(piece);
  if (!answered_) {
    for (const std::string& answer : answers_) {
      if (window.find(answer) != std::string::npos) {
        answered_ = true;
        break;
      }
    }
  }
  if (!failure_) {
    // No failure was in the reply before this window, so the first in it is the first of all.
    size_t firstAt = std::string::npos;
    for (const std::string& failure : failures_) {
      const size_t at = window.find(failure);
      if (at < firstAt) {
        failure_ = &failure;
        firstAt = at;
      }
    }
  }
  kept_ = window.substr(window.size() - std::min(window.size(), overlap_));
}

std::string EscapeControlBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}
