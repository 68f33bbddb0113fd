#include "core/time_text.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kNoDesignator = -1;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads a time text from left to right; every Scan* either consumes what it names and returns
// true, or leaves the position where it was and returns false.
class TimeScanner {
 public:
  explicit TimeScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  bool AtEnd() const { return pos_ == text_.size(); }

  // A symbol such as the separator, right here or after blanks. Looking before skipping lets
  // a region whose separator is itself a blank still work.
  bool ScanSymbol(std::string_view symbol) {
    if (symbol.empty()) return false;
    if (MatchesAt(pos_, symbol, false)) {
      pos_ += symbol.size();
      return true;
    }
    size_t start = pos_;
    SkipBlanks();
    if (MatchesAt(pos_, symbol, false)) {
      pos_ += symbol.size();
      return true;
    }
    pos_ = start;
    return false;
  }

  // One or more decimal digits, after optional blanks. Values beyond kCap stay at kCap, which
  // every range check rejects, so long digit runs cannot overflow.
  bool ScanNumber(unsigned& value) {
    size_t start = pos_;
    SkipBlanks();
    size_t digits = 0;
    unsigned v = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      v = v * 10 + static_cast<unsigned>(text_[pos_] - '0');
      if (v > kCap) v = kCap;
      ++pos_;
      ++digits;
    }
    if (digits == 0) {
      pos_ = start;
      return false;
    }
    value = v;
    return true;
  }

  // An AM or PM designator after optional blanks: 0 for AM, 12 for PM, kNoDesignator when
  // none is here. The longest candidate wins, so that a region's "A" does not cut "AM" short.
  int ScanDesignator(const TimeRules& rules) {
    size_t start = pos_;
    SkipBlanks();
    struct Candidate {
      std::string_view text;
      int baseHour;
    };
    const Candidate candidates[] = {{rules.am, 0}, {"AM", 0}, {rules.pm, 12}, {"PM", 12}};
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
      if (c.text.empty() || !MatchesAt(pos_, c.text, true)) continue;
      if (best == nullptr || c.text.size() > best->text.size()) best = &c;
    }
    if (best == nullptr) {
      pos_ = start;
      return kNoDesignator;
    }
    pos_ += best->text.size();
    return best->baseHour;
  }

 private:
  static constexpr unsigned kCap = 100000;

  bool MatchesAt(size_t at, std::string_view symbol, bool ignoreCase) const {
    if (text_.size() - at < symbol.size()) return false;
    for (size_t i = 0; i < symbol.size(); ++i) {
      char a = text_[at + i], b = symbol[i];
      if (ignoreCase ? AsciiLower(a) != AsciiLower(b) : a != b) return false;
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

double TimeOfDayToFraction(const TimeOfDay& time) {
  int64_t ms = ((static_cast<int64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 +
               time.millisecond;
  return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

TimeOfDay SplitTimeOfDay(double fraction) {
  TimeOfDay parts;
  if (!std::isfinite(fraction)) return parts;
  double timePart = std::fabs(fraction - std::trunc(fraction));
  // Rounding (not truncating) to whole milliseconds undoes the error of the division in
  // TimeOfDayToFraction: 19:05:00 is 0.79513888..., which times the day length lands a hair
  // below 68700000.
  int64_t ms = std::llround(timePart * static_cast<double>(kMillisecondsPerDay));
  ms %= kMillisecondsPerDay;  // a hair below the next midnight rounds up to it
  parts.millisecond = static_cast<uint16_t>(ms % 1000);
  ms /= 1000;
  parts.second = static_cast<uint16_t>(ms % 60);
  ms /= 60;
  parts.minute = static_cast<uint16_t>(ms % 60);
  parts.hour = static_cast<uint16_t>(ms / 60);
  return parts;
}

bool ParseTimeText(std::string_view text, const TimeRules& rules, TimeOfDay& time) {
  TimeScanner scan(text);
  int baseHour = scan.ScanDesignator(rules);

  unsigned hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!scan.ScanNumber(hour)) return false;
  if (!scan.ScanSymbol(rules.separator) || !scan.ScanNumber(minute)) return false;
  if (scan.ScanSymbol(rules.separator)) {
    if (!scan.ScanNumber(second)) return false;
    if (scan.ScanSymbol(rules.decimal) && !scan.ScanNumber(millisecond)) return false;
  }
  if (baseHour == kNoDesignator) baseHour = scan.ScanDesignator(rules);
  scan.SkipBlanks();
  if (!scan.AtEnd()) return false;

  if (baseHour != kNoDesignator) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + static_cast<unsigned>(baseHour);
  }
  if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return false;
  time.hour = static_cast<uint16_t>(hour);
  time.minute = static_cast<uint16_t>(minute);
  time.second = static_cast<uint16_t>(second);
  time.millisecond = static_cast<uint16_t>(millisecond);
  return true;
}

namespace {

bool IsPictureLetter(char c) { return c != '\0' && std::strchr("hHmst", c) != nullptr; }

}  // namespace

std::string ShortTimePicture(const std::string& longPicture) {
  // Fields (runs of one picture letter), quoted texts and other characters, in order.
  struct Piece {
    std::string text;
    bool field;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < longPicture.size();) {
    const char c = longPicture[i];
    size_t end = i + 1;
    if (c == '\'') {
      while (end < longPicture.size() && longPicture[end] != '\'') ++end;
      if (end < longPicture.size()) ++end;  // the closing quote
    } else if (IsPictureLetter(c)) {
      while (end < longPicture.size() && longPicture[end] == c) ++end;
    } else {
      while (end < longPicture.size() && longPicture[end] != '\'' &&
             !IsPictureLetter(longPicture[end])) {
        ++end;
      }
    }
    pieces.push_back({longPicture.substr(i, end - i), IsPictureLetter(c)});
    i = end;
  }
  std::vector<Piece> kept;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].field || pieces[i].text[0] != 's') {
      kept.push_back(pieces[i]);
    } else if (!kept.empty() && !kept.back().field) {
      kept.pop_back();  // the separator before the seconds
    } else if (kept.empty() && i + 1 < pieces.size() && !pieces[i + 1].field) {
      ++i;  // seconds first: the separator after them
    }
  }
  std::string out;
  for (const Piece& piece : kept) out += piece.text;
  return out;
}
