/*
 * Blank trimming, case-blind comparison and lower-casing that touch only A-Z and leave every other
 * byte as it is.
 */
#include "core/ascii_text.h"

namespace {

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // The length runs from the first to the last non-blank: "  ab " gives first 2, last 3, length 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerLetter(a[i]) != LowerLetter(b[i])) return false;
  }
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerLetter(c);
  return text;
}
