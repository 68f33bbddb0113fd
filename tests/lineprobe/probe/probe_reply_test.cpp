// The reply watch: texts found across any cut of the reply, the echo left out, and no more of
// the reply kept than the longest text needs.
#include "lineprobe/probe/probe_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every way of cutting `reply` in two, and the reply byte by byte: the watch decides the same.
void ExpectSameForEveryCut(const std::vector<std::string>& answers,
                           const std::vector<std::string>& failures, const std::string& typed,
                           const std::string& reply, bool answered, const char* failure) {
  std::vector<std::vector<std::string>> cuts;
  for (size_t at = 0; at <= reply.size(); ++at)
    cuts.push_back({reply.substr(0, at), reply.substr(at)});
  std::vector<std::string> bytes;
  for (char c : reply) bytes.push_back(std::string(1, c));
  cuts.push_back(bytes);
  for (const auto& pieces : cuts) {
    ReplyWatch watch(answers, failures, typed);
    for (const std::string& piece : pieces) {
      watch.Take(piece);
      ASSERT_LE(watch.Kept().size(), watch.Overlap());
    }
    EXPECT_EQ(watch.Answered(), answered) << reply;
    if (failure) {
      ASSERT_NE(watch.Failure(), nullptr) << reply;
      EXPECT_EQ(*watch.Failure(), failure);
    } else {
      EXPECT_EQ(watch.Failure(), nullptr) << reply;
    }
  }
}

TEST(ReplyWatch, FindsTextsAcrossEveryCut) {
  ExpectSameForEveryCut({"OK", "***"}, {}, "", "\r\nOK\r\n", true, nullptr);
  ExpectSameForEveryCut({"OK", "***"}, {}, "", "*x**O K", false, nullptr);
  ExpectSameForEveryCut({"CONNECT"}, {"NO CARRIER", "ERROR"}, "", "NO CARRIER ERROR", false,
                        "NO CARRIER");
  ExpectSameForEveryCut({"OK"}, {"ERROR", "BUSY"}, "", "OK BUSY ERROR", true, "BUSY");
  ExpectSameForEveryCut({std::string("A\0B", 3)}, {}, "", std::string("xA\0B", 4), true, nullptr);
}

TEST(ReplyWatch, LeavesTheEchoOutWhateverItsLineEnds) {
  // Typed "\rAT+SHOWERROR\r": the device echoes it with its line ends as they come.
  const std::string typed = "\rAT+SHOWERROR\r";
  for (const std::string echo :
       {"\rAT+SHOWERROR\r", "AT+SHOWERROR\r", "AT+SHOWERROR", "\r\nAT+SHOWERROR\r\n"}) {
    ExpectSameForEveryCut({"OK"}, {"ERROR"}, typed, echo + "\r\nOK\r\n", true, nullptr);
    ExpectSameForEveryCut({"OK"}, {"ERROR"}, typed, echo + "\r\nERROR\r\n", false, "ERROR");
  }
  // A reply that is not the echo is searched from its first byte that differs.
  ExpectSameForEveryCut({"OK"}, {"ERROR"}, typed, "ERROR\r\n", false, "ERROR");
  ExpectSameForEveryCut({"OK"}, {"ERROR"}, typed, "AT+SHERROR", false, "ERROR");
}

TEST(ReplyWatch, KeepsOneByteLessThanTheLongestText) {
  ReplyWatch watch({"OK", "CONNECT"}, {"NO CARRIER"});
  EXPECT_EQ(watch.Overlap(), 9u);
  watch.Take(std::string(100000, 'x') + "NO CARR");
  EXPECT_EQ(watch.Kept(), "xxNO CARR");
  watch.Take("IER");
  ASSERT_NE(watch.Failure(), nullptr);
  EXPECT_EQ(*watch.Failure(), "NO CARRIER");
}

TEST(EscapeControlBytes, ShowsControlBytesButLineEndsAndTabs) {
  EXPECT_EQ(EscapeControlBytes(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(EscapeControlBytes("\x1b[8mOK\x7f"), "\\x1B[8mOK\\x7F");
  EXPECT_EQ(EscapeControlBytes("\r\n\tx\xe9\x80"), "\r\n\tx\xe9\x80");
  EXPECT_EQ(EscapeControlBytes(""), "");
}

}  // namespace
