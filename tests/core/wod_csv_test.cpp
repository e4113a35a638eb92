#include "wod/wod_csv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "calibration/coefficients.h"
#include "test_files.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = PINDARO_TEST_DATA_DIR;

using testing::Slurp;
using testing::Spit;

// The golden exports were written from /data/NAME; line 2 is the path opened.
std::string ExpectedFor(const std::string& name, const std::string& openedPath) {
  std::string text = Slurp(kFixtures / (name + ".expected.csv"));
  const std::size_t begin = text.find("\r\n") + 2;
  const std::size_t end = text.find("\r\n", begin);
  return text.replace(begin, end - begin, openedPath);
}

class WodCsvTest : public testing::TempDirTest {
 protected:
  // The program's road: coefficients at start-up, then the WOD file.
  void Open(SharedState& st, const std::string& path) {
    FileDialogSettings dialog;
    ASSERT_FALSE(LoadCoefficients(st, dialog, (kFixtures / "echocoef-test.csv").string()));
    auto r = ReadWodFile(path);
    ASSERT_TRUE(std::holds_alternative<WodFile>(r)) << std::get<WodError>(r).Message().text;
    CommitWodFile(st, std::get<WodFile>(std::move(r)), path);
  }

  std::string CopyFixture(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::copy_file(kFixtures / name, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to.string();
  }

  // Entries of the folder other than the ones named: leftovers of a failed export.
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
  }
};

TEST_F(WodCsvTest, GoldenFilesExportByteForByte) {
  for (const std::string name : {"orbit-a.wod", "orbit-b.wod", "orbit-c.wod"}) {
    SCOPED_TRACE(name);
    const std::string path = CopyFixture(name);
    SharedState st;
    Open(st, path);
    const std::string expected = ExpectedFor(name, path);
    EXPECT_EQ(WodCsvText(st), expected);

    FileDialogSettings dialog;
    std::int32_t last = -1, calls = 0;
    EXPECT_FALSE(WriteWodCsv(st, dialog, [&](std::int32_t k) { last = k, ++calls; }));
    EXPECT_EQ(Slurp(path + ".csv"), expected);
    EXPECT_EQ(dialog.filter, "Text Files (*.CSV)|*.CSV");
    EXPECT_EQ(dialog.fileName, path + ".csv");
    EXPECT_EQ(calls, st.gRecordCount);
    if (st.gRecordCount > 0) {
      EXPECT_EQ(last, st.gRecordCount);
    }
  }
}

// Channels 0, 1, 2 whose polynomials are their constant terms, so every record
// gives the same values.
SharedState ThreeChannels(std::int32_t records, const char* second = "+5V Bus") {
  SharedState st;
  st.gDataLoaded = true;
  st.gLoadedKind = DataKind::Wod;
  st.gInputFileName = "/d/x.wod";
  st.gStartTime = 25569 + 90010.0 / 86400;  // 9A 5F 01 00
  st.gCollInterval = 60;
  st.gNumChannels = 3;
  const char* descriptions[] = {"Battery", second, "Temp"};
  const double values[] = {12.5, -0.25, 0.5};
  for (int p = 1; p <= 3; ++p) {
    st.gChannelIds[p] = static_cast<std::int16_t>(p - 1);
    st.gChannelHex[p] = std::to_string(p - 1);
    st.gCoeff[p - 1].Description = descriptions[p - 1];
    st.gCoeff[p - 1].CoefA = values[p - 1];
  }
  st.gRecords = RecordStore::FixedLength(ByteString(6 * records, 0), 6);
  st.gRecordCount = records;
  return st;
}

TEST_F(WodCsvTest, TitlesSeparatorsValuesAndTimes) {
  const std::string head =
      "Filename:\r\n/d/x.wod\r\n\r\nStart Time\r\n1/2/1970 1:00:10\r\nCollection Interval\r\n"
      "60\rNumber of Channels\r\n3\r\nChannel: ,0,1,2\r\n \r\n\r\n";
  EXPECT_EQ(WodCsvText(ThreeChannels(2)),
            head + "Echo Time,Battery, +5V Bus,Temp\r\n" +
                "1/2/1970 1:00:10, 12.5,-.25, .5\r\n"
                "1/2/1970 1:01:10, 12.5,-.25, .5\r\n\r\n");
  EXPECT_EQ(WodCsvText(ThreeChannels(0, "-5V Bus")), head + "Echo Time,Battery, -5V Bus,Temp\r\n\r\n");
}

TEST_F(WodCsvTest, NothingLoadedOrNotWodWritesNothing) {
  SharedState none = ThreeChannels(1);
  none.gDataLoaded = false;
  SharedState tlm = ThreeChannels(1);
  tlm.gLoadedKind = DataKind::Tlm;  // frame payloads are not WOD records
  struct Case {
    SharedState* st;
    std::string_view text;
  };
  for (const Case& c : {Case{&none, kNoDataText}, Case{&tlm, kNoWodText}}) {
    SCOPED_TRACE(c.text);
    c.st->gInputFileName = (dir_ / "x.wod").string();
    FileDialogSettings dialog{"keep", "", "kept", false};
    const auto m = WriteWodCsv(*c.st, dialog);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->title, kNoDataTitle);
    EXPECT_EQ(m->icon, MessageIcon::None);
    EXPECT_EQ(dialog.fileName, "kept");
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

TEST_F(WodCsvTest, ExistingExportIsReplacedKeepingItsMode) {
  SharedState st = ThreeChannels(2);
  st.gInputFileName = (dir_ / "x.wod").string();
  const fs::path out = dir_ / "x.wod.csv";
  Spit(out, std::string(100000, 'z'));  // longer than the new text: must not survive as a tail
  ::chmod(out.c_str(), 0640);
  FileDialogSettings dialog;
  EXPECT_FALSE(WriteWodCsv(st, dialog));
  EXPECT_EQ(Slurp(out), WodCsvText(st));
  struct stat s {};
  ASSERT_EQ(::stat(out.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  EXPECT_TRUE(Others({"x.wod.csv"}).empty());
}

TEST_F(WodCsvTest, OutputThatCannotBeCreatedIsReported) {
  SharedState st = ThreeChannels(1);
  st.gInputFileName = (dir_ / "no-such-folder" / "x.wod").string();
  FileDialogSettings dialog;
  const auto m = WriteWodCsv(st, dialog);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, kOpenOutputText);
  EXPECT_EQ(m->title, kWriteErrorTitle);
  EXPECT_EQ(m->icon, MessageIcon::Error);
  EXPECT_EQ(dialog.fileName, st.gInputFileName + ".csv");
}

// A full disk, made by a file size limit: the write fails part way, the old
// export is untouched and the temporary file is gone.
TEST_F(WodCsvTest, FailedWriteKeepsTheOldExport) {
  SharedState st = ThreeChannels(200000);  // several MB of text
  st.gInputFileName = (dir_ / "x.wod").string();
  const fs::path out = dir_ / "x.wod.csv";
  Spit(out, "old export\r\n");

  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  FileDialogSettings dialog;
  const auto m = WriteWodCsv(st, dialog);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(m);
  EXPECT_EQ(m->title, kWriteErrorTitle);
  EXPECT_EQ(m->icon, MessageIcon::Error);
  EXPECT_NE(m->text.find(std::strerror(EFBIG)), std::string::npos) << m->text;
  EXPECT_NE(m->text.find(out.string()), std::string::npos) << m->text;
  EXPECT_EQ(Slurp(out), "old export\r\n");
  EXPECT_TRUE(Others({"x.wod.csv"}).empty());
}

// ---- pindaro-cli --------------------------------------------------------------

struct CliRun {
  int status;
  std::string err;
};

CliRun RunCli(const fs::path& dir, const std::string& args) {
  const fs::path cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli";
  EXPECT_TRUE(fs::exists(cli)) << cli;
  const fs::path err = dir / "stderr.txt";
  const std::string command = "cd '" + dir.string() + "' && '" + cli.string() + "' " + args +
                              " >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err)};
  fs::remove(err);
  return r;
}

TEST_F(WodCsvTest, CliWritesTheWindowsBytesAndGoesOnAfterAFailure) {
  CopyFixture("orbit-a.wod");
  const std::string coeffs = (kFixtures / "echocoef-test.csv").string();
  // Named relative to the working folder: line 2 still holds the full path.
  const CliRun r = RunCli(dir_, "export missing.wod orbit-a.wod --coefficients '" + coeffs + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pindaro-cli: missing.wod: No such file or directory\n");
  EXPECT_EQ(Slurp(dir_ / "orbit-a.wod.csv"), ExpectedFor("orbit-a.wod", (dir_ / "orbit-a.wod").string()));
}

TEST_F(WodCsvTest, CliUsageErrorsExitTwo) {
  for (const std::string args : {"", "export", "frobnicate x.wod", "export x.wod --coefficients",
                                 "export x.wod --bogus"}) {
    SCOPED_TRACE(args);
    const CliRun r = RunCli(dir_, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: pindaro-cli export"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli(dir_, "--help").status, 0);
}

TEST_F(WodCsvTest, CliReportsAMissingCoefficientFile) {
  CopyFixture("orbit-a.wod");
  const CliRun r = RunCli(dir_, "export orbit-a.wod --coefficients nowhere.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pindaro-cli: nowhere.csv: ", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "orbit-a.wod.csv"));
}

}  // namespace
}  // namespace pindaro
