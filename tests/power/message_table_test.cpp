// The event log's message table as the built Duskwatch.exe carries it: read back the way the
// event viewer does (the executable loaded as a data file, FormatMessageA with one insertion
// string), and checked byte by byte against the MESSAGE_RESOURCE_DATA layout.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef DUSKWATCH_EXE
#error "DUSKWATCH_EXE must name the built Duskwatch.exe"
#endif

namespace {

constexpr WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);  // 1049

// One expected message: its id, its stored text, and which insertion string the program writes
// with it.
struct Message {
  DWORD id;
  const char* text;  // as stored, before its CR LF
  bool error;        // written with "!!!" rather than the date-time text
};

// The messages are in id order, so walking the blocks from low to high id also walks this array
// from its start. Ids 1-9 form one block and 101-103 the other. Each text ends in %0, so
// FormatMessageA stops there and its CR LF is never shown.
const Message kMessages[] = {
    {1, "System shutdown at %1 %0", false},
    {2, "System logoff at %1 %0", false},
    {3, "System poweroff at %1 %0", false},
    {4, "System reboot at %1 %0", false},
    {5, "System suspend at %1 %0", false},
    {6, "System hibernate at %1 %0", false},
    {7, "System wake up after suspend at %1 %0", false},
    {8, "System wake up after hibernate at %1 %0", false},
    {9, "System locked at %1 %0", false},
    {101, "System does not support suspend %1 %0", true},
    {102, "System does not support hibernate %1 %0", true},
    {103, "System does not support wake up (ACPI required) %1 %0", true},
};

// The build runs on the Linux host, so the path is a host path; Wine reaches the host's
// root through drive Z:.
std::string ExecutablePath() {
  // A host path such as /out/Duskwatch.exe becomes Z:/out/Duskwatch.exe with its slashes
  // unchanged, and a path that does not start with a slash is returned as it is.
  std::string path = DUSKWATCH_EXE;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  return path;
}

class DataFileModule {
 public:
  // The file is loaded as a data file, so only its resources are mapped and none of its code runs.
  // A failed load leaves module_ null, which SetUp turns into a fatal failure.
  explicit DataFileModule(const std::string& path)
      : module_(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataFileModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DataFileModule(const DataFileModule&) = delete;
  DataFileModule& operator=(const DataFileModule&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// The message as the event viewer renders it: %1 replaced by `insertion`, %0 ending it.
std::string Render(HMODULE module, DWORD id, DWORD language, const char* insertion) {
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the va_list pointer is read as an array of pointer-sized
  // arguments, so %1 takes insertion from its first element.
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(insertion)};
  char buffer[512] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id,
                     language, buffer, sizeof buffer, reinterpret_cast<va_list*>(args));
  // A failure becomes a visible text carrying the error code, so a mismatch shows why it happened
  // instead of an empty string.
  if (length == 0) return "<FormatMessageA failed, error " + std::to_string(GetLastError()) + ">";
  return std::string(buffer, length);
}

// Spells out CR, LF and NUL, so failure messages show where a stored text ends and its padding
// begins.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out;
}

// Reads a field at any byte offset in the host's byte order; memcpy avoids an unaligned access.
// Callers check the offset against the size first.
uint32_t Dword(const std::vector<uint8_t>& data, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

uint16_t Word(const std::vector<uint8_t>& data, size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

// Each enumeration callback records what it is given and returns TRUE to keep the enumeration
// going.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// A name given as a string is recorded as 0, so a table named by a string could never compare
// equal to the expected name 1.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  reinterpret_cast<std::vector<uintptr_t>*>(param)->push_back(
      IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 0);
  return TRUE;
}

class MessageTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here needs the module, so a load failure ends the test with the load's error
    // code.
    ASSERT_NE(module_.Get(), nullptr)
        << ExecutablePath() << " cannot be loaded, error " << GetLastError();
  }

  // The raw resource: type 11, name 1, Russian.
  std::vector<uint8_t> Raw() const {
    // Type 11 is RT_MESSAGETABLE. A missing resource or unreadable data gives an empty vector,
    // which the layout test reports as no table of language 1049.
    HRSRC info =
        FindResourceExA(module_.Get(), MAKEINTRESOURCEA(11), MAKEINTRESOURCEA(1), kRussian);
    if (info == nullptr) return {};
    HGLOBAL loaded = LoadResource(module_.Get(), info);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (bytes == nullptr) return {};
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module_.Get(), info));
  }

  DataFileModule module_{ExecutablePath()};
};

TEST_F(MessageTable, IsTheOnlyMessageTableAndIsRussianOnly) {
  std::vector<uintptr_t> names;
  EnumResourceNamesA(module_.Get(), MAKEINTRESOURCEA(11), CollectName,
                     reinterpret_cast<LONG_PTR>(&names));
  // Exactly one message table exists, and it is named 1.
  EXPECT_EQ(names, std::vector<uintptr_t>{1});

  std::vector<WORD> languages;
  EnumResourceLanguagesA(module_.Get(), MAKEINTRESOURCEA(11), MAKEINTRESOURCEA(1), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{1049});
}

TEST_F(MessageTable, LayoutIsTwoBlocksOfPaddedAnsiEntriesEndingInCrLf) {
  const std::vector<uint8_t> data = Raw();
  // The block count and two 12-byte block headers, 28 bytes in all, must be there before any entry
  // is read.
  ASSERT_GE(data.size(), 4u + 2 * 12) << "no message table of language 1049";

  ASSERT_EQ(Dword(data, 0), 2u) << "block count";
  struct Block {
    uint32_t low, high;
  };
  const Block expected[] = {{1, 9}, {101, 103}};
  // The first block's entries start at 4 + 2 * 12 = 28; each later block must start exactly where
  // the previous block's entries ended.
  size_t next = 4 + 2 * 12;  // the entries follow the block headers directly
  size_t message = 0;
  for (size_t b = 0; b < 2; ++b) {
    const size_t header = 4 + 12 * b;
    EXPECT_EQ(Dword(data, header), expected[b].low) << "block " << b;
    EXPECT_EQ(Dword(data, header + 4), expected[b].high) << "block " << b;
    EXPECT_EQ(Dword(data, header + 8), next) << "offset of block " << b;
    size_t offset = Dword(data, header + 8);
    for (uint32_t id = expected[b].low; id <= expected[b].high; ++id, ++message) {
      SCOPED_TRACE("id " + std::to_string(id));
      ASSERT_LT(message, std::size(kMessages));
      ASSERT_EQ(kMessages[message].id, id);
      ASSERT_LE(offset + 4, data.size());
      const uint16_t length = Word(data, offset);
      EXPECT_EQ(Word(data, offset + 2), 0u) << "flags: ANSI";
      // Each entry length includes its 4-byte length and flags header and must be a multiple of 4.
      EXPECT_EQ(length % 4, 0u) << "entry length " << length;
      ASSERT_LE(offset + length, data.size());

      const std::string wanted = std::string(kMessages[message].text) + "\r\n";
      // The text takes length - 4 bytes. For id 9, the text with its CR LF is 24 bytes, and at
      // least one NUL brings it to 25, padded to 28. The entry length is therefore 32, and the
      // padding holds 4 NULs.
      const std::string stored(reinterpret_cast<const char*>(data.data()) + offset + 4, length - 4);
      ASSERT_GT(stored.size(), wanted.size()) << "no NUL after the text";
      EXPECT_EQ(Visible(stored.substr(0, wanted.size())), Visible(wanted));
      // The padding must be NULs only and at most 4 bytes, the most that one NUL plus rounding up
      // to 4 can need.
      const std::string padding = stored.substr(wanted.size());
      EXPECT_EQ(padding, std::string(padding.size(), '\0')) << Visible(padding);
      EXPECT_LE(padding.size(), 4u) << "more padding than a multiple of 4 needs";
      offset += length;
    }
    next = offset;
  }
  EXPECT_EQ(message, std::size(kMessages));
  // The last entry must end exactly at the end of the resource, with no bytes left over.
  EXPECT_EQ(next, data.size()) << "bytes after the last entry";
}

// As the event viewer shows an entry: the CR LF after %0 never appears.
TEST_F(MessageTable, RendersEachIdWithItsInsertionString) {
  const char* dateTime = "12/17/2026 1:30:00 AM";
  for (const Message& m : kMessages) {
    SCOPED_TRACE("id " + std::to_string(m.id));
    const char* insertion = m.error ? "!!!" : dateTime;
    std::string wanted = m.text;
    // The expected text is the message up to %1, then the insertion, then the space before %0; id
    // 101, for example, renders as "System does not support suspend !!! ".
    wanted = wanted.substr(0, wanted.find("%1")) + insertion + " ";
    // Language 0 lets FormatMessageA choose the language itself, and it must still find this
    // table, the only one.
    for (DWORD language : {DWORD{kRussian}, DWORD{0}}) {
      EXPECT_EQ(Visible(Render(module_.Get(), m.id, language, insertion)), Visible(wanted))
          << "language " << language;
    }
  }
}

TEST_F(MessageTable, HasNoMessagesOutsideItsTwoBlocks) {
  // Ids bordering each block (0, 10, 100 and 104) and two ids with high bits set must all be
  // missing from the table.
  for (DWORD id : {0ul, 10ul, 100ul, 104ul, 0x40000001ul, 0xC0000065ul}) {
    char buffer[64];
    // The error is cleared first, so the error checked below can only be the one this
    // FormatMessageA call set.
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                             module_.Get(), id, 0, buffer, sizeof buffer, nullptr),
              0u)
        << "id " << id;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND)) << "id " << id;
  }
}

}  // namespace
