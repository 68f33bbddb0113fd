/*
 * Walks the picture once, left to right: quoted text is copied with doubled quotes unfolded, and
 * each run of one repeated character is handled as a single field whose length picks the padded or
 * short form.
 */
#include "support/time_text_oracle.h"

namespace {

void AppendNumber(std::string& out, unsigned value, bool twoDigits) {
  if (twoDigits && value < 10) out += '0';
  out += std::to_string(value);
}

}  // namespace

std::string FormatTimeText(const TimeOfDay& time, const TimeRules& rules) {
  const std::string& format = rules.format;
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '\'') {
      // Quoted text; '' inside the quotes stands for one quote. An unclosed quote runs to
      // the end of the picture.
      ++i;
      while (i < format.size()) {
        if (format[i] == '\'') {
          if (i + 1 < format.size() && format[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += format[i++];
      }
      continue;
    }
    // A run of 2 or more counts as doubled, so "hhh" writes one padded hour, not a padded hour
    // followed by an h.
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    bool twoDigits = run >= 2;
    switch (c) {
      case 'h': {
        // Midnight and noon read 12: hour 0 gives 12, and hour 13 gives 1.
        unsigned h = time.hour % 12;
        AppendNumber(out, h == 0 ? 12 : h, twoDigits);
        break;
      }
      case 'H':
        AppendNumber(out, time.hour, twoDigits);
        break;
      case 'm':
        AppendNumber(out, time.minute, twoDigits);
        break;
      case 's':
        AppendNumber(out, time.second, twoDigits);
        break;
      case 't': {
        const std::string& designator = time.hour < 12 ? rules.am : rules.pm;
        out += twoDigits ? designator : designator.substr(0, 1);
        break;
      }
      default:
        // A run of any other character, such as "::", is copied whole.
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}
