// The Windows install command lines: every argument written by the Windows command-line rules,
// checked against the expected text and read back by those rules.
#include "update/windows_install.h"

#include <gtest/gtest.h>

namespace orvanta::update {
namespace {

// The C runtime's reading of a command line (CommandLineToArgvW's rules for everything after
// the program name): 2n backslashes before a quote are n backslashes and the quote toggles
// quoting; 2n+1 are n backslashes and a literal quote; other backslashes are literal.
std::vector<std::string> read_back(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2)
          arg.push_back('"');
        else
          quoted = !quoted;
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
          arg.push_back(line[i++]);
      }
    }
    args.push_back(std::move(arg));
  }
}

TEST(WindowsInstall, QuotesEachArgumentSoItReadsBackWhole) {
  struct Case {
    const char* name;
    std::string argument;
    std::string bare_if_possible;
  };
  const Case cases[] = {
      {"plain word", "--hidden", "--hidden"},
      {"empty argument", "", R"("")"},
      {"spaces", "C:\\My Files\\report.txt", R"("C:\My Files\report.txt")"},
      {"tab", "a\tb", "\"a\tb\""},
      {"embedded quotes", R"(say "hi")", R"("say \"hi\"")"},
      {"backslashes inside stay single", R"(a\\b c)", R"("a\\b c")"},
      {"trailing backslash is doubled before the closing quote", R"(C:\My Files\)",
       R"("C:\My Files\\")"},
      {"backslashes before a quote", R"(a\"b)", R"("a\\\"b")"},
      {"bare backslashes need no quotes", R"(C:\dir\)", R"(C:\dir\)"},
      {"a would-be switch", "/S", "/S"},
      {"non-ASCII", "orvantastudio://auth?code=رمز", "orvantastudio://auth?code=رمز"},
  };
  std::vector<std::string> all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote_windows_argument(c.argument), c.bare_if_possible);
    EXPECT_EQ(read_back(quote_windows_argument(c.argument)), std::vector<std::string>{c.argument});
    EXPECT_EQ(read_back(quote_windows_argument(c.argument, true)),
              std::vector<std::string>{c.argument});
    all.push_back(c.argument);
  }
  // All of them on one line: none spills into its neighbour.
  EXPECT_EQ(read_back(windows_argument_tail(all)), all);
}

TEST(WindowsInstall, CommandLinesForNsisAndMsi) {
  const std::vector<std::string> args{"--hidden", R"(C:\My Files\)", R"(a "b")"};
  const std::string tail = R"("--hidden" "C:\My Files\\" "a \"b\"")";

  auto nsis = nsis_install_command(R"(C:\Users\Jane Doe\AppData\Local\Temp\setup.exe)", args);
  EXPECT_EQ(nsis.file, R"(C:\Users\Jane Doe\AppData\Local\Temp\setup.exe)");
  EXPECT_EQ(nsis.parameters, "/P /UPDATE /R /ARGS " + tail);
  EXPECT_EQ(nsis.command_line(),
            R"("C:\Users\Jane Doe\AppData\Local\Temp\setup.exe" /P /UPDATE /R /ARGS )" + tail);
  EXPECT_EQ(nsis_install_command("s.exe", {}).parameters, "/P /UPDATE /R /ARGS");

  auto msi = msi_install_command(R"(C:\Windows\)", R"(C:\Temp\Jane's dir\o.msi)", args);
  EXPECT_EQ(msi.file, R"(C:\Windows\System32\msiexec.exe)");
  // msiexec takes "" as one quote inside a property value.
  EXPECT_EQ(msi.parameters,
            R"(/i "C:\Temp\Jane's dir\o.msi" /passive /promptrestart AUTOLAUNCHAPP=True )"
            R"(LAUNCHAPPARGS="""--hidden"" ""C:\My Files\\"" ""a \""b\""""")");
  // Undoing msiexec's doubling gives back the line the restarted application reads.
  const std::string parameters = msi.parameters;
  const auto start = parameters.find("LAUNCHAPPARGS=\"") + 15;
  std::string value;
  for (std::size_t i = start; i + 1 < parameters.size(); ++i) {
    value.push_back(parameters[i]);
    if (parameters[i] == '"') ++i;
  }
  EXPECT_EQ(read_back(value), args);
  EXPECT_EQ(msi_install_command("C:\\Windows", "p.msi", {}).parameters,
            R"(/i "p.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
}

TEST(WindowsInstall, RecognisesThePackageKind) {
  const std::vector<std::uint8_t> msi{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0};
  const std::vector<std::uint8_t> exe{'M', 'Z', 0x90, 0};
  const std::vector<std::uint8_t> deb{'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
  EXPECT_EQ(windows_package_kind(msi), WindowsPackageKind::msi);
  EXPECT_EQ(windows_package_kind(exe), WindowsPackageKind::nsis);
  EXPECT_EQ(windows_package_kind(deb), std::nullopt);
  EXPECT_EQ(windows_package_kind({}), std::nullopt);
}

}  // namespace
}  // namespace orvanta::update
