// pindaro-cli frames and dump: the golden captures through the built tool.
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
using testing::Spit;

const fs::path kFixtures = PINDARO_TEST_DATA_DIR;

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

class CaptureCliTest : public testing::TempDirTest {
 protected:
  CliResult Cli(const std::string& args) {
    const fs::path cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli";
    EXPECT_TRUE(fs::exists(cli)) << cli;
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd '" + dir_.string() + "' && '" + cli.string() + "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  void CopyFixture(const std::string& name) { fs::copy_file(kFixtures / name, dir_ / name); }
};

TEST_F(CaptureCliTest, GoldenCapturesListAndDumpByteForByte) {
  struct Case {
    std::string file;
    std::string counts;  // frames read, stored, malformed
  };
  const std::vector<Case> cases = {
      {"capture-a.kiss", "4 frames read, 4 stored, 0 malformed"},
      {"capture-b.kiss", "60 frames read, 24 stored, 2 malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CopyFixture(c.file);
    for (const std::string command : {"frames", "dump"}) {
      SCOPED_TRACE(command);
      const CliResult r = Cli(command + " " + c.file);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, Slurp(kFixtures / (c.file + "." + command + ".txt")));
      EXPECT_EQ(r.err, "pindaro-cli: " + c.file + ": " + c.counts + "\n");
    }
  }
}

TEST_F(CaptureCliTest, FailuresAndUsage) {
  CopyFixture("capture-a.kiss");
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string args;
    int status;
    std::string out;
    std::string err;  // the start of standard error
  };
  const std::string frames = Slurp(kFixtures / "capture-a.kiss.frames.txt");
  const std::vector<Case> cases = {
      // The other files are still listed.
      {"frames missing.kiss capture-a.kiss", 1, frames,
       "pindaro-cli: missing.kiss: No such file or directory\n"
       "pindaro-cli: capture-a.kiss: 4 frames read, 4 stored, 0 malformed\n"},
      {"dump folder", 1, "",
       "pindaro-cli: folder: 0 frames read, 0 stored, 0 malformed\n"
       "pindaro-cli: folder: read error: Is a directory (byte offset 0)\n"},
      {"frames", 2, "", "pindaro-cli: no FILE given\nusage: pindaro-cli export"},
      {"dump capture-a.kiss --coefficients x.csv", 2, "", "pindaro-cli: --coefficients belongs to export\n"},
      {"dump capture-a.kiss --bogus", 2, "", "pindaro-cli: unknown option --bogus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  const CliResult help = Cli("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* usage : {"pindaro-cli export FILE", "pindaro-cli frames FILE", "pindaro-cli dump FILE",
                            "pindaro-cli record HOST:PORT|DEVICE:SPEED FILE"})
    EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
}

}  // namespace
}  // namespace pindaro
