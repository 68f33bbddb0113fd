#include "lineprobe/probe/probe_port.h"

std::string ComErrorMessage(const std::string& text, int winCode) {
  return text + " (win error code: " + std::to_string(winCode) + ")";
}

EComPort::EComPort(const std::string& text)
    : std::runtime_error(text), hasWinCode_(false), winCode_(0) {}

EComPort::EComPort(const std::string& text, int winCode, const std::string& detail)
    : std::runtime_error(ComErrorMessage(text, winCode) + detail),
      hasWinCode_(true),
      winCode_(winCode) {}
