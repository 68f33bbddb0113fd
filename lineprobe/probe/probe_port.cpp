/*
 * Builds PortError messages: the step's text alone, or that text followed by the operating-system
 * error number in a fixed wording, then any detail.
 */
#include "lineprobe/probe/probe_port.h"

std::string PortErrorMessage(const std::string& text, int osError) {
  return text + " (win error code: " + std::to_string(osError) + ")";
}

PortError::PortError(const std::string& text)
    : std::runtime_error(text), hasOsError_(false), osError_(0) {}

PortError::PortError(const std::string& text, int osError, const std::string& detail)
    : std::runtime_error(PortErrorMessage(text, osError) + detail),
      hasOsError_(true),
      osError_(osError) {}
