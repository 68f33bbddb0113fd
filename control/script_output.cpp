#include "control/script_output.h"

#include <windows.h>

#include "control/kernel_handle.h"

namespace {

constexpr char kCaption[] = "Duskwatch";

bool WriteAll(HANDLE out, const std::string& text) {
  DWORD written = 0;
  return ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// Lines end in CR LF on Windows consoles and in files that Windows tools read.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\n";
}

// An output handle that the starting process gave us: a file, a pipe or its console.
bool WriteToStandardOutput(const std::string& text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  if (::GetFileType(out) == FILE_TYPE_UNKNOWN) return false;
  return WriteAll(out, text);
}

// AttachConsole is Windows XP and later: looked up, so that Windows 2000 starts the program and
// falls back to the message box.
bool WriteToParentConsole(const std::string& text) {
  using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  const FARPROC proc = ::GetProcAddress(kernel, "AttachConsole");
  if (proc == nullptr) return false;
  const auto attach = reinterpret_cast<AttachConsoleFn>(reinterpret_cast<void (*)()>(proc));
  if (!attach(ATTACH_PARENT_PROCESS)) return false;
  const KernelHandle console(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  // The shell has usually shown its prompt already (it does not wait for a GUI program):
  // start on a line of our own.
  const bool written = console && WriteAll(console.Get(), "\r\n" + text);
  ::FreeConsole();
  return written;
}

}  // namespace

void ShowScriptText(const std::string& text, TextKind kind, bool quiet) {
  const std::string lines = WithCrLf(text);
  if (WriteToStandardOutput(lines) || WriteToParentConsole(lines) || quiet) return;
  UINT icon = MB_ICONINFORMATION;
  if (kind == TextKind::Warning) icon = MB_ICONWARNING;
  if (kind == TextKind::Error) icon = MB_ICONERROR;
  ::MessageBoxA(nullptr, text.c_str(), kCaption, icon | MB_OK);
}
