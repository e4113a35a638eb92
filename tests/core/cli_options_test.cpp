// pindaro-cli's command line through the built tool: --version, each command's
// own --help, and options in the places and forms the tool takes them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;

class CliOptionsTest : public testing::TempDirTest {};

TEST_F(CliOptionsTest, VersionCommandHelpAndOptionPlaces) {
  struct Case {
    std::string args;
    int status;
    std::string out;       // the start of standard output
    std::string err;       // the start of standard error
    std::string notShown;  // what standard output must not hold, when not empty
  };
  const std::string belongs = "pindaro-cli: --coefficients belongs to export\n";
  const std::vector<Case> cases = {
      {"--version", 0, "pindaro-cli " PINDARO_VERSION "\n", "", ""},
      // A command's help: its usage line, its paragraph and only its options.
      {"export --help", 0,
       "usage: pindaro-cli export FILE... [--coefficients PATH] [--rudak-coefficients PATH]\n\nexport: ", "", "--once"},
      {"record --help", 0, "usage: pindaro-cli record HOST:PORT|DEVICE:SPEED FILE [--once]\n\nrecord: ", "",
       "--coefficients"},
      // Help answers where it stands: a fault after it is not looked at, one before it is told.
      {"export --help --bogus", 0, "usage: pindaro-cli export FILE...", "", ""},
      {"export --bogus --help", 2, "", "pindaro-cli: unknown option --bogus\n", ""},
      // --name=VALUE, an option before the command, and a lone "-" as a FILE:
      // refused by name, and not for a missing FILE.
      {"frames - --coefficients=x.csv", 2, "", belongs, ""},
      {"--coefficients x.csv frames -", 2, "", belongs, ""},
      {"frames -", 1, "", "pindaro-cli: -: No such file or directory\n", ""},
  };
  const fs::path cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli";
  const fs::path out = dir_ / "stdout.txt";
  const fs::path err = dir_ / "stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command = "cd '" + dir_.string() + "' && '" + cli.string() + "' " + c.args + " >'" +
                                out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
    const std::string said = Slurp(out);
    const std::string told = Slurp(err);
    EXPECT_EQ(said.substr(0, c.out.size()), c.out);
    EXPECT_EQ(told.substr(0, c.err.size()), c.err);
    EXPECT_EQ(said.empty(), c.out.empty()) << said;
    EXPECT_EQ(told.empty(), c.err.empty()) << told;
    if (!c.notShown.empty()) {
      EXPECT_EQ(said.find(c.notShown), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace pindaro
