// The size floor for tests/bench/bench: the least a C++ program of ours carries, built with the
// same flags. A std::string and one exception pull in the parts of the C++ runtime that every
// program of ours links: allocation, strings, exception handling and its messages.
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  try {
    std::string text(argv[0]);
    if (argc > 1) throw std::runtime_error(text);
    return static_cast<int>(text.size());
  } catch (const std::exception&) {
    return 1;
  }
}
