// Web addresses the game may hand to the desktop's opener, and the debug log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"

namespace rf {
namespace {

TEST(UrlOpenable, OnlyHttpAndHttpsAddressesWithAHost) {
  struct Case {
    std::string url;
    bool openable;
  };
  const Case cases[] = {
      {"http://example.com", true},
      {"https://example.com/path?q=1#top", true},
      {"HTTPS://Example.com", true},
      {"https://example.com:8080/x", true},
      {"https://user@example.com/", true},
      {"http://[::1]/", true},
      {"https://a", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"javascript://example.com/%0Aalert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com", false},
      {"mailto:someone@example.com", false},
      {"data:text/html,hello", false},
      {"http:example.com", false},
      {"https:/example.com", false},
      {"//example.com", false},
      {"http://", false},
      {"https://", false},
      {"https:///path", false},
      {"https://?q=1", false},
      {"https://#top", false},
      {"https://:443/", false},
      {"https://user@/", false},
      {"http://[]/", false},
      {"http://exa mple.com", false},
      {" http://example.com", false},
      {"http://example.com/\n", false},
      {"http://example.com/a\tb", false},
      {std::string("http://example.com/\0x", 21), false},
      {"http://example.com/\x7f", false},
      {"https://example.com/" + std::string(3000, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsOpenableWebAddress(c.url), c.openable);
  }
}

TEST(UrlOpenable, TheRecordingOpenerKeepsOnlyOpenedAddressesAndLogsRefusals) {
  std::vector<std::string> logged;
  RecordingUrlOpener opener([&](const std::string& line) { logged.push_back(line); });
  EXPECT_TRUE(opener.Open("https://example.com"));
  EXPECT_FALSE(opener.Open("javascript:alert(1)"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com"}));
  EXPECT_EQ(logged.size(), 1u);
}

TEST(EngineLog, ClearingTheConsoleKeepsTheLog) {
  Log log;
  std::vector<std::string> streamed;
  log.SetSink([&](const std::string& line) { streamed.push_back(line); });
  for (const char* line : {"one", "two", "three"})
    log.Write(line);
  log.ClearConsole();
  log.Write("four");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
  ASSERT_EQ(log.ConsoleLines(10).size(), 1u);
  EXPECT_EQ(log.ConsoleLines(10)[0], "four");
  EXPECT_EQ(log.consoleClears(), 1u);
  EXPECT_EQ(streamed.size(), 4u);
  log.Write("five");
  log.Write("six");
  // The console shows the newest lines when asked for fewer.
  const auto shown = log.ConsoleLines(2);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "five");
  EXPECT_EQ(shown[1], "six");
  log.SetKeepLines(false);
  log.Write("seven");
  EXPECT_EQ(log.lines().size(), 6u);
  EXPECT_EQ(log.lineCount(), 7u);
  EXPECT_EQ(streamed.back(), "seven");
}

}  // namespace
}  // namespace rf
