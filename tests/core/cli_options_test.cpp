// pindaro-cli's command line through the built tool: --version, each command's
// own --help, and options in the places and forms the tool takes them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "calibration/coefficients.h"
#include "core/text.h"
#include "test_files.h"
#include "wod/tidy_csv.h"
#include "wod/wod_reader.h"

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
  const std::string belongs = "pindaro-cli: --coefficients belongs to export, plot, check and archive\n";
  const std::vector<Case> cases = {
      {"--version", 0, "pindaro-cli " PINDARO_VERSION "\n", "", ""},
      // A command's help: its usage line, its paragraph and only its options.
      {"export --help", 0,
       "usage: pindaro-cli export FILE... [--coefficients PATH] [--rudak-coefficients PATH]\n"
       "       pindaro-cli export --tidy [--delimiter comma|semicolon|tab] [--raw]\n"
       "              [--channels ID,...] [--from TIME] [--to TIME] FILE.wod...\n\nexport: ",
       "", "--once"},
      {"record --help", 0, "usage: pindaro-cli record HOST:PORT|agw://HOST:PORT|DEVICE:SPEED FILE\n              [--once] [--timestamps]\n\nrecord: ", "",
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

// The tidy form from the command line: the file it writes is the one the
// program's dialog writes for the same choices; bad choices are usage errors,
// an id the file lacks fails that file alone.
TEST_F(CliOptionsTest, TidyExportOptions) {
  const fs::path data = PINDARO_TEST_DATA_DIR;
  for (const char* name : {"orbit-a.wod", "orbit-b.wod", "capture-a.kiss", "echocoef-test.csv"})
    fs::copy_file(data / name, dir_ / name);
  const std::string cli = (fs::path(PINDARO_BIN_DIR) / "pindaro-cli").string();
  const auto run = [&](const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && '" + cli + "' export --coefficients echocoef-test.csv " +
                                args + " >/dev/null 2>'" + (dir_ / "err.txt").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };

  SharedState st;
  ASSERT_FALSE(LoadCoefficients(st.calibration, (dir_ / "echocoef-test.csv").string()));
  const std::string wod = (dir_ / "orbit-a.wod").string();
  auto read = ReadWodFile(wod);
  ASSERT_TRUE(std::holds_alternative<WodFile>(read));
  CommitWodFile(st.loaded, std::get<WodFile>(std::move(read)), wod);
  const std::string firstId = st.loaded.gChannelHex[1];
  const std::int64_t second = WodRecordSeconds(st.loaded, 1);

  const std::string args = "--tidy --delimiter tab --raw --channels " + firstId + " --from " + IsoUtcText(second) +
                           " --to " + IsoUtcText(second + 3 * st.loaded.gCollInterval) + " orbit-a.wod";
  ASSERT_EQ(run(args), 0) << Slurp(dir_ / "err.txt");
  TidyOptions options{.delimiter = '\t',
                      .raw = true,
                      .channels = {st.loaded.gChannelIds[1]},
                      .from = second,
                      .to = second + 3 * st.loaded.gCollInterval};
  const auto content = TidyCsvContent(st, options);
  ASSERT_TRUE(std::holds_alternative<ExportContent>(content));
  EXPECT_EQ(Slurp(dir_ / "orbit-a.wod.tidy.tsv"), ExportText(std::get<ExportContent>(content)));
  EXPECT_EQ(std::get<ExportContent>(content).recordCount, 4);

  struct Case {
    std::string args;
    int status;
    std::string err;  // the first line of standard error
    bool otherWritten = false;
  };
  const std::vector<Case> cases = {
      {"--tidy --delimiter pipe orbit-a.wod", 2,
       "pindaro-cli: --delimiter takes comma, semicolon or tab, not \"pipe\""},
      {"--tidy --from 2001-09-09 orbit-a.wod", 2,
       "pindaro-cli: --from: \"2001-09-09\" is not a time like 2001-09-09T01:46:40Z"},
      // A range that can hold no record is refused, as the dialog refuses it.
      {"--tidy --from 2001-09-09T01:46:41Z --to 2001-09-09T01:46:40Z orbit-a.wod", 2,
       "pindaro-cli: --from 2001-09-09T01:46:41Z is later than --to 2001-09-09T01:46:40Z"},
      // A range between or beyond the records is written, heading alone, and told.
      {"--tidy --from 2090-01-01T00:00:00Z --to 2090-01-02T00:00:00Z orbit-b.wod", 0,
       "pindaro-cli: orbit-b.wod: no record lies between the times given; the file holds its heading alone", true},
      {"--tidy --channels 1C,XY orbit-a.wod", 2,
       "pindaro-cli: --channels: \"XY\" is not a channel id (hex, as the \"Channel:\" line shows it)"},
      {"--raw orbit-a.wod", 2, "pindaro-cli: --raw needs --tidy"},
      {"--tidy --channels FE orbit-a.wod", 1, "pindaro-cli: orbit-a.wod: channel FE is not in this file"},
      // The other files are still written.
      {"--tidy capture-a.kiss orbit-b.wod", 1,
       "pindaro-cli: capture-a.kiss: a TLM capture has no tidy form; export it without --tidy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove(dir_ / "orbit-b.wod.tidy.csv");
    EXPECT_EQ(run(c.args), c.status);
    const std::string err = Slurp(dir_ / "err.txt");
    EXPECT_EQ(err.substr(0, err.find('\n')), c.err);
    EXPECT_EQ(fs::exists(dir_ / "orbit-b.wod.tidy.csv"), c.otherWritten);
  }
}

}  // namespace
}  // namespace pindaro
