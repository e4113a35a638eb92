/*
 * Tests for the WOD export and the pindaro-cli tool that runs it. Fixtures are copied into a
 * temporary folder, opened as the program opens them (coefficients, then ReadWodFile and
 * CommitWodFile), and compared byte for byte with golden files whose second line is patched to the
 * path opened. ThreeChannels builds small states by hand for the heading, the refusal messages,
 * and the writing itself: replacement through a temporary file, writing in place, permissions
 * (checked as the nobody user through RunUnprivileged), links and long names. The CLI tests run
 * the built binary through std::system, capture stderr in a file, and check exit statuses,
 * messages and the order in which the coefficient file is searched for.
 */
#include "wod/wod_csv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "unprivileged.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;

// PINDARO_TEST_DATA_DIR is supplied by the build, and every fixture and golden file is read from
// under it.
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
    // LoadCoefficients gives back nothing on success, which is why it is asserted false; the
    // coefficients must be loaded before the WOD file is committed.
    ASSERT_FALSE(LoadCoefficients(st.calibration, (kFixtures / "echocoef-test.csv").string()));
    auto r = ReadWodFile(path);
    ASSERT_TRUE(std::holds_alternative<WodFile>(r)) << std::get<WodError>(r).Message().text;
    // The path committed becomes st.loaded.gInputFileName, which the golden test then turns into
    // the export's path.
    CommitWodFile(st.loaded, std::get<WodFile>(std::move(r)), path);
  }

  std::string CopyFixture(const std::string& name) {
    const fs::path to = dir_ / name;
    // copy_file with default options fails if the target exists, so each fixture is copied once
    // per test.
    fs::copy_file(kFixtures / name, to);
    // The copy's mode is set to exactly owner read and write, so it does not depend on the mode of
    // the source file.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to.string();
  }

  // Entries of the folder other than the ones named: leftovers of a failed export.
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    // Anything found here that is not in known, such as a temporary file left by an export, makes
    // the tests that expect an empty result fail.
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
    // The text is checked in memory first, then again as written to disk by WriteWodCsv.
    EXPECT_EQ(WodCsvText(st), expected);

    std::int32_t last = -1, calls = 0;
    // The comma operator records the latest k and counts the calls. The checks below show one call
    // per record, with the last k equal to the record count, so k counts from 1.
    EXPECT_FALSE(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName), [&](std::int32_t k) { last = k, ++calls; }));
    EXPECT_EQ(Slurp(path + ".csv"), expected);
    EXPECT_EQ(calls, st.loaded.gRecordCount());
    if (st.loaded.gRecordCount() > 0) {
      EXPECT_EQ(last, st.loaded.gRecordCount());
    }
  }
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Sorted so that the comparisons do not depend on the order in which the directory lists its
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const fs::path& path) {
  struct stat s {};
  // lstat does not follow links, so for a symbolic link this gives the link's own inode and mode.
  // On failure it returns a zeroed struct after reporting.
  EXPECT_EQ(::lstat(path.c_str(), &s), 0) << path;
  return s;
}

void ExpectOpenRefusal(const std::optional<UserMessage>& m) {
  // Asserted, so an absent message returns from this helper before m is dereferenced.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, kOpenOutputText);
  EXPECT_EQ(m->title, kWriteErrorTitle);
  EXPECT_EQ(m->icon, MessageIcon::Error);
}

// Channels 0, 1, 2 whose polynomials are their constant terms, so every record
// gives the same values.
SharedState ThreeChannels(std::int32_t records, const char* second = "+5V Bus") {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gInputFileName = "/d/x.wod";
  // 90010 seconds (9A 5F 01 00 little-endian) is one day, one hour and ten seconds past day 25569.
  // The expected heading shows this as 1/2/1970 1:00:10.
  st.loaded.gStartTime = 25569 + 90010.0 / 86400;  // 9A 5F 01 00
  st.loaded.gCollInterval = 60;
  st.loaded.gNumChannels = 3;
  const char* descriptions[] = {"Battery", second, "Temp"};
  const double values[] = {12.5, -0.25, 0.5};
  for (int p = 1; p <= 3; ++p) {
    // Ids 0 to 2 read the same in decimal and hex, so to_string gives the hex text too.
    st.loaded.gChannelIds[p] = static_cast<std::int16_t>(p - 1);
    st.loaded.gChannelHex[p] = std::to_string(p - 1);
    st.calibration.gCoeff[p - 1].Description = descriptions[p - 1];
    // Only the constant term is set and the others stay zero, so every count converts to that
    // value.
    st.calibration.gCoeff[p - 1].CoefA = values[p - 1];
  }
  // Each record is six zero bytes: one two-byte count for each of the three positions.
  st.loaded.gRecords = RecordStore::FixedLength(ByteString(6 * records, 0), 6);
  return st;
}

TEST_F(WodCsvTest, TitlesSeparatorsValuesAndTimes) {
  // The lone "\r" after 60 is part of the expected bytes; only the line ends around it are CRLF.
  const std::string head =
      "Filename:\r\n/d/x.wod\r\n\r\nStart Time\r\n1/2/1970 1:00:10\r\nCollection Interval\r\n"
      "60\rNumber of Channels\r\n3\r\nChannel: ,0,1,2\r\n \r\n\r\n";
  // Values are written without a leading zero, and non-negative ones get a leading space (" 12.5",
  // "-.25", " .5"). The second name is preceded by a space; the next case checks that "-5V Bus"
  // gets the same space as "+5V Bus".
  EXPECT_EQ(WodCsvText(ThreeChannels(2)), head + "Echo Time,Battery, +5V Bus,Temp\r\n" +
                                              "1/2/1970 1:00:10, 12.5,-.25, .5\r\n"
                                              "1/2/1970 1:01:10, 12.5,-.25, .5\r\n\r\n");
  // With no records, the column heading is followed only by the closing empty line.
  EXPECT_EQ(WodCsvText(ThreeChannels(0, "-5V Bus")), head + "Echo Time,Battery, -5V Bus,Temp\r\n\r\n");
}

TEST_F(WodCsvTest, NothingLoadedOrNotWodWritesNothing) {
  SharedState none = ThreeChannels(1);
  none.loaded.gDataLoaded = false;
  SharedState tlm = ThreeChannels(1);
  // The kind is checked separately from gDataLoaded, since a loaded TLM file must still be
  // refused.
  tlm.loaded.gLoadedKind = DataKind::Tlm;  // frame payloads are not WOD records
  struct Case {
    SharedState* st;
    std::string_view text;
  };
  for (const Case& c : {Case{&none, kNoDataText}, Case{&tlm, kNoWodText}}) {
    SCOPED_TRACE(c.text);
    c.st->loaded.gInputFileName = (dir_ / "x.wod").string();
    const auto m = WriteWodCsv(*c.st, WodCsvPath(c.st->loaded.gInputFileName));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->title, kNoDataTitle);
    EXPECT_EQ(m->icon, MessageIcon::None);
    // Neither refusal creates anything, not even a temporary file.
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

TEST_F(WodCsvTest, ExistingExportIsReplacedKeepingItsMode) {
  SharedState st = ThreeChannels(2);
  st.loaded.gInputFileName = (dir_ / "x.wod").string();
  const fs::path out = dir_ / "x.wod.csv";
  Spit(out, std::string(100000, 'z'));  // longer than the new text: must not survive as a tail
  ::chmod(out.c_str(), 0640);
  // The old file is 100000 bytes, so a write that only overwrote it would leave a tail behind. The
  // mode check below shows the replacement keeps 0640 rather than taking a new file's default.
  EXPECT_FALSE(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName)));
  EXPECT_EQ(Slurp(out), WodCsvText(st));
  struct stat s {};
  ASSERT_EQ(::stat(out.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  EXPECT_TRUE(Others({"x.wod.csv"}).empty());
}

TEST_F(WodCsvTest, OutputThatCannotBeCreatedIsReported) {
  SharedState st = ThreeChannels(1);
  st.loaded.gInputFileName = (dir_ / "no-such-folder" / "x.wod").string();
  // A folder that is missing ends in the same open refusal as a folder the user may not write.
  ExpectOpenRefusal(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName)));
}

// A full disk, made by a file size limit: the write fails part way, the old
// export is untouched and the temporary file is gone.
TEST_F(WodCsvTest, FailedWriteKeepsTheOldExport) {
  // Two hundred thousand records make far more text than the 64 KiB limit set below.
  SharedState st = ThreeChannels(200000);  // several MB of text
  st.loaded.gInputFileName = (dir_ / "x.wod").string();
  const fs::path out = dir_ / "x.wod.csv";
  Spit(out, "old export\r\n");

  // SIGXFSZ is ignored, so that going past RLIMIT_FSIZE makes the write fail with EFBIG instead of
  // killing the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::string> told;
  const auto m = WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName),
                             {.onRecord = {}, .onTempFile = [&](const std::string& p) { told.push_back(p); }});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(m);
  EXPECT_EQ(m->title, kWriteErrorTitle);
  EXPECT_EQ(m->icon, MessageIcon::Error);
  // The message must carry both the system's text for EFBIG and the export's path.
  EXPECT_NE(m->text.find(std::strerror(EFBIG)), std::string::npos) << m->text;
  EXPECT_NE(m->text.find(out.string()), std::string::npos) << m->text;
  EXPECT_EQ(Slurp(out), "old export\r\n");
  EXPECT_TRUE(Others({"x.wod.csv"}).empty());
  // Whatever temporary file was named is declared gone again.
  if (!told.empty()) {
    // The last report is an empty path, which tells the caller there is no longer a temporary file
    // to remove.
    EXPECT_EQ(told.back(), "");
  }
}

// A caller that removes the temporary file on a signal is told its path while
// it exists: a short name in the export's folder.
TEST_F(WodCsvTest, TheTemporaryFileIsNamedWhileItExists) {
  SharedState st = ThreeChannels(3);
  st.loaded.gInputFileName = (dir_ / "x.wod").string();
  std::vector<std::string> told;
  EXPECT_FALSE(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName),
                           {.onRecord = {}, .onTempFile = [&](const std::string& p) {
                              // An empty path is the "gone" report; only real paths must lie in
                              // dir_, have a name of at most 15 bytes and exist at the moment they
                              // are reported.
                              if (!p.empty()) {
                                EXPECT_EQ(fs::path(p).parent_path(), dir_);
                                EXPECT_LE(fs::path(p).filename().string().size(), 15u) << p;
                                EXPECT_TRUE(fs::exists(p)) << p;
                              }
                              told.push_back(p);
                            }}));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), "");
  // After success, only the export is left: the temporary file was renamed or removed.
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"x.wod.csv"});
}

// What may be written and how: replaced whole, written in place when the folder
// takes no new file, or refused with nothing changed.
TEST_F(WodCsvTest, PermissionsDecideHowTheExportIsWritten) {
  enum class Old { None, File, Folder };
  // Replaced means a new inode, InPlace means the same inode rewritten, and Refused means the open
  // refusal with content and inode unchanged.
  enum class Outcome { Replaced, InPlace, Refused };
  struct Case {
    const char* what;
    Old old;
    mode_t exportMode;
    mode_t folderMode;
    Outcome outcome;
  };
  const Case cases[] = {
      {"writable export", Old::File, 0640, 0755, Outcome::Replaced},
      {"read-only export", Old::File, 0444, 0755, Outcome::Refused},
      {"read-only export in a read-only folder", Old::File, 0444, 0555, Outcome::Refused},
      {"writable export in a read-only folder", Old::File, 0640, 0555, Outcome::InPlace},
      {"no export in a read-only folder", Old::None, 0, 0555, Outcome::Refused},
      {"a folder of the export's name", Old::Folder, 0755, 0755, Outcome::Refused},
  };
  // Root may write files whatever their mode, so the matrix runs as nobody when the test is run as
  // root.
  const auto skip = testing::RunUnprivileged(dir_, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const fs::path folder = dir_ / "out";
      fs::create_directory(folder);
      const fs::path out = folder / "x.wod.csv";
      const std::string old(100000, 'z');  // longer than the new text: no tail may survive
      if (c.old == Old::File) Spit(out, old);
      if (c.old == Old::Folder) fs::create_directory(out);
      // For the Folder case this sets the mode of the directory named like the export.
      if (c.old != Old::None) ::chmod(out.c_str(), c.exportMode);
      ::chmod(folder.c_str(), c.folderMode);
      // Zero stands for "no old inode"; it is only compared in the cases where an old entry
      // exists.
      const ino_t inode = c.old == Old::None ? 0 : StatOf(out).st_ino;
      const std::vector<std::string> before = Listing(folder);

      SharedState st = ThreeChannels(2);
      st.loaded.gInputFileName = (folder / "x.wod").string();
      const auto m = WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName));
      if (c.outcome == Outcome::Refused) {
        ExpectOpenRefusal(m);
        if (c.old == Old::File) {
          EXPECT_TRUE(Slurp(out) == old) << "the old export changed";
        }
        if (c.old != Old::None) {
          EXPECT_EQ(StatOf(out).st_ino, inode);
        }
      } else {
        // gtest streams m->text only when the expectation fails, that is only when m holds a
        // message.
        EXPECT_FALSE(m) << m->text;
        EXPECT_EQ(Slurp(out), WodCsvText(st));
        EXPECT_EQ(StatOf(out).st_mode & 07777, c.exportMode);
        // The same inode means the file was rewritten in place, as happens when the read-only
        // folder takes no new file. A different inode means it was replaced whole.
        EXPECT_EQ(StatOf(out).st_ino == inode, c.outcome == Outcome::InPlace);
      }
      // The listing must be unchanged in every case: no temporary file may remain, and no new
      // export may appear when one is refused.
      EXPECT_EQ(Listing(folder), before);
      ::chmod(folder.c_str(), 0755);
      fs::remove_all(folder);
    }
  });
  if (skip) GTEST_SKIP() << *skip;
}

// Whoever runs the export, root included: a file without any write bit is kept.
TEST_F(WodCsvTest, AnExportWithoutWriteBitsIsKeptWhoeverWrites) {
  const fs::path out = dir_ / "x.wod.csv";
  Spit(out, "kept\r\n");
  ::chmod(out.c_str(), 0444);
  SharedState st = ThreeChannels(2);
  st.loaded.gInputFileName = (dir_ / "x.wod").string();
  // This runs as whoever runs the tests, root included, so the refusal comes from the file's write
  // bits and not from the kernel's access check.
  ExpectOpenRefusal(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName)));
  EXPECT_EQ(Slurp(out), "kept\r\n");
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"x.wod.csv"});
}

// A link in place of the export stays a link: the file it ends at is replaced,
// beside itself, or created when missing.
TEST_F(WodCsvTest, ALinkedExportKeepsItsLink) {
  struct Case {
    const char* what;
    // Relative link texts resolve from the link's own folder, which here is dir_.
    std::vector<std::pair<std::string, std::string>> links;  // link (under dir_) -> what it holds
    bool targetExists;
  };
  const Case cases[] = {
      {"absolute link", {{"x.wod.csv", (dir_ / "elsewhere/real.csv").string()}}, true},
      {"chain of relative links", {{"x.wod.csv", "hop.csv"}, {"hop.csv", "elsewhere/../elsewhere/real.csv"}}, true},
      {"dangling link", {{"x.wod.csv", "elsewhere/real.csv"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path elsewhere = dir_ / "elsewhere";
    const fs::path target = elsewhere / "real.csv";
    fs::create_directory(elsewhere);
    if (c.targetExists) {
      Spit(target, std::string(100000, 'z'));
      ::chmod(target.c_str(), 0640);
    }
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);

    SharedState st = ThreeChannels(2);
    st.loaded.gInputFileName = (dir_ / "x.wod").string();
    const auto m = WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName));
    EXPECT_FALSE(m) << m->text;
    // Each link must still hold the same text; it must not have been replaced by a regular file.
    for (const auto& [link, to] : c.links) EXPECT_EQ(fs::read_symlink(dir_ / link), to);
    EXPECT_EQ(Slurp(target), WodCsvText(st));
    // A target that existed keeps 0640. A target created through a dangling link gets 0644 with
    // the 022 bits removed.
    EXPECT_EQ(StatOf(target).st_mode & 07777, c.targetExists ? 0640u : (0644u & ~0022u));
    // The temporary file is made beside the target, in elsewhere, and must be gone afterwards.
    EXPECT_EQ(Listing(elsewhere), std::vector<std::string>{"real.csv"});
    fs::remove_all(elsewhere);
    for (const auto& [link, to] : c.links) fs::remove(dir_ / link);
  }
}

TEST_F(WodCsvTest, ALinkThatLoopsIsRefused) {
  // The link points at itself, so following it can never reach a file.
  fs::create_symlink("x.wod.csv", dir_ / "x.wod.csv");
  SharedState st = ThreeChannels(1);
  st.loaded.gInputFileName = (dir_ / "x.wod").string();
  ExpectOpenRefusal(WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName)));
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"x.wod.csv"});
}

// The export's name is four bytes longer than the WOD file's; the temporary
// file's name must fit wherever that one does.
TEST_F(WodCsvTest, LongestInputNamesExport) {
  // With the 255-byte file name limit common on Linux file systems, a 254-byte export name leaves
  // no room for a longer temporary name.
  const std::string name = std::string(246, 'w') + ".wod";  // 250 bytes, export 254
  SharedState st = ThreeChannels(2);
  st.loaded.gInputFileName = (dir_ / name).string();
  // The second round finds the export from the first round and replaces it, so both the create
  // path and the replace path are covered.
  for (const char* round : {"new export", "replaced export"}) {
    SCOPED_TRACE(round);
    const auto m = WriteWodCsv(st, WodCsvPath(st.loaded.gInputFileName));
    EXPECT_FALSE(m) << m->text;
    EXPECT_EQ(Slurp(dir_ / (name + ".csv")), WodCsvText(st));
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{name + ".csv"});
  }
}

// ---- pindaro-cli --------------------------------------------------------------

struct CliRun {
  int status;
  std::string err;
};

CliRun RunCli(const fs::path& dir, const std::string& args,
              const fs::path& cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli") {
  EXPECT_TRUE(fs::exists(cli)) << cli;
  const fs::path err = dir / "stderr.txt";
  // args are pasted into the shell command unquoted, so callers quote any paths themselves. stdout
  // is discarded and stderr is kept in a file inside dir.
  const std::string command =
      "cd '" + dir.string() + "' && '" + cli.string() + "' " + args + " >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  // A run that did not exit normally, for example one killed by a signal, is reported as status
  // -1.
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

TEST_F(WodCsvTest, CliLeavesAReadOnlyExportAlone) {
  // The tool and its files come along: the checks may not reach the clone.
  CopyFixture("orbit-a.wod");
  const fs::path tools = dir_ / "tools";
  fs::create_directory(tools);
  // The tool and the coefficients are copied into dir_, which is the folder given to nobody; the
  // build tree may not be reachable for that user.
  fs::copy_file(fs::path(PINDARO_BIN_DIR) / "pindaro-cli", tools / "pindaro-cli");
  fs::copy_file(kFixtures / "echocoef-test.csv", tools / "echocoef-test.csv");
  const auto skip = testing::RunUnprivileged(dir_, [&] {
    const fs::path out = dir_ / "orbit-a.wod.csv";
    Spit(out, "kept\r\n");
    ::chmod(out.c_str(), 0444);
    const CliRun r = RunCli(dir_, "export orbit-a.wod --coefficients tools/echocoef-test.csv", tools / "pindaro-cli");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pindaro-cli: orbit-a.wod: Unable to Open file for Output"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out), "kept\r\n");
    // stderr.txt is not listed because RunCli removes it before returning.
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"orbit-a.wod", "orbit-a.wod.csv", "tools"}));
  });
  if (skip) GTEST_SKIP() << *skip;
}

TEST_F(WodCsvTest, CliUsageErrorsExitTwo) {
  for (const std::string args :
       {"", "export", "frobnicate x.wod", "export x.wod --coefficients", "export x.wod --bogus"}) {
    SCOPED_TRACE(args);
    const CliRun r = RunCli(dir_, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: pindaro-cli export"), std::string::npos) << r.err;
  }
  // --help is not a usage error: it exits 0.
  EXPECT_EQ(RunCli(dir_, "--help").status, 0);
}

TEST_F(WodCsvTest, CliReportsAMissingCoefficientFile) {
  CopyFixture("orbit-a.wod");
  const CliRun r = RunCli(dir_, "export orbit-a.wod --coefficients nowhere.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pindaro-cli: nowhere.csv: ", 0), 0u) << r.err;
  // A coefficient file that cannot be read stops the run before any export is written.
  EXPECT_FALSE(fs::exists(dir_ / "orbit-a.wod.csv"));
}

// ---- Where pindaro-cli finds the coefficient file ---------------------------

// A copy of the built tool in <folder>/bin with no coefficient file beside it,
// run from <folder>/work with only HOME and, as each case says, XDG_DATA_HOME
// in its environment; <folder>/share/pindaro is then its installed data folder.
class CliCoefficientSearchTest : public testing::TempDirTest {
 protected:
  enum class Holds { Nothing, File, Folder };
  enum class Xdg { Absolute, Unset, Relative };

  void SetUp() override {
    TempDirTest::SetUp();
    // Expected messages compare paths as strings, and the tool reports its own folder with links
    // resolved. Hence the test's folder is canonicalised.
    root_ = fs::canonical(dir_);  // the tool names its own folder with links resolved
    for (const char* d : {"bin", "work", "home"}) fs::create_directory(root_ / d);
    fs::copy_file(fs::path(PINDARO_BIN_DIR) / "pindaro-cli", root_ / "bin" / "pindaro-cli");
    fs::copy_file(kFixtures / "orbit-a.wod", root_ / "work" / "orbit-a.wod");
    // Where a relative XDG_DATA_HOME would point from the working folder: a
    // folder in the file's place, which stops the search if it is ever used.
    Put(root_ / "work" / "xdg" / "pindaro", Holds::Folder);
  }

  fs::path Beside() const { return root_ / "bin"; }
  fs::path User(Xdg xdg) const {
    // When XDG_DATA_HOME is unset or relative, the user's folder is expected under
    // HOME/.local/share.
    return xdg == Xdg::Absolute ? root_ / "xdg" / "pindaro" : root_ / "home" / ".local" / "share" / "pindaro";
  }
  fs::path Installed() const { return root_ / "share" / "pindaro"; }

  static void Put(const fs::path& folder, Holds what) {
    fs::create_directories(folder);
    const fs::path file = folder / "echocoef.csv";
    // Whatever a previous case left in the file's place is removed first, then a file, a folder or
    // nothing is put there.
    fs::remove_all(file);
    if (what == Holds::File) fs::copy_file(kFixtures / "echocoef-test.csv", file);
    if (what == Holds::Folder) fs::create_directory(file);
  }

  CliRun Export(Xdg xdg, const std::string& options) {
    // env -i clears the environment, so only HOME and, as the case says, XDG_DATA_HOME can steer
    // the search.
    std::string env = "env -i HOME='" + (root_ / "home").string() + "'";
    if (xdg == Xdg::Absolute) env += " XDG_DATA_HOME='" + (root_ / "xdg").string() + "'";
    if (xdg == Xdg::Relative) env += " XDG_DATA_HOME=xdg";
    const fs::path err = root_ / "stderr.txt";
    const std::string command = "cd '" + (root_ / "work").string() + "' && " + env + " '" +
                                (Beside() / "pindaro-cli").string() + "' export orbit-a.wod " + options +
                                " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err)};
    fs::remove(err);
    return r;
  }

  fs::path root_;
};

TEST_F(CliCoefficientSearchTest, BesideThenTheUsersFolderThenTheInstalledOne) {
  using H = Holds;
  struct Case {
    const char* what;
    Xdg xdg;
    Holds beside, user, installed;
    std::string options;  // {root} stands for the test's folder
    std::string err;      // empty: the export is written; {bin}, {user}, {installed}, {root} as found
  };
  const std::string missing(kCoeffMissingText);
  const std::vector<Case> cases = {
      {"user's folder from XDG_DATA_HOME", Xdg::Absolute, H::Nothing, H::File, H::Nothing, "", ""},
      {"user's folder from HOME", Xdg::Unset, H::Nothing, H::File, H::Nothing, "", ""},
      {"relative XDG_DATA_HOME passed over", Xdg::Relative, H::Nothing, H::File, H::Nothing, "", ""},
      {"installed folder", Xdg::Absolute, H::Nothing, H::Nothing, H::File, "", ""},
      {"beside wins over both", Xdg::Absolute, H::File, H::Folder, H::Folder, "", ""},
      {"user's folder wins over the installed one", Xdg::Absolute, H::Nothing, H::File, H::Folder, "", ""},
      // What stands in the file's place is read, and its fault reported alone.
      {"folder in the user's place", Xdg::Absolute, H::Nothing, H::Folder, H::File, "",
       "pindaro-cli: {user}/echocoef.csv: Is a directory\n"},
      {"folder beside", Xdg::Unset, H::Folder, H::File, H::File, "",
       "pindaro-cli: {bin}/echocoef.csv: Is a directory\n"},
      {"none, XDG_DATA_HOME set", Xdg::Absolute, H::Nothing, H::Nothing, H::Nothing, "",
       "pindaro-cli: {bin}/echocoef.csv: " + missing + " (looked in {bin}, {user} and {installed})\n"},
      {"none, XDG_DATA_HOME unset", Xdg::Unset, H::Nothing, H::Nothing, H::Nothing, "",
       "pindaro-cli: {bin}/echocoef.csv: " + missing + " (looked in {bin}, {user} and {installed})\n"},
      {"--coefficients without any other", Xdg::Absolute, H::Nothing, H::Nothing, H::Nothing,
       "--coefficients '{root}/given.csv'", ""},
      {"--coefficients wins over beside", Xdg::Absolute, H::File, H::File, H::File,
       "--coefficients '{root}/folder.csv'", "pindaro-cli: {root}/folder.csv: Is a directory\n"},
      {"--coefficients missing lists no places", Xdg::Absolute, H::File, H::File, H::File,
       "--coefficients '{root}/missing.csv'", "pindaro-cli: {root}/missing.csv: " + missing + "\n"},
  };
  // given.csv is a readable coefficient file; folder.csv below is a directory meant to give a read
  // error.
  fs::copy_file(kFixtures / "echocoef-test.csv", root_ / "given.csv");
  fs::create_directory(root_ / "folder.csv");
  const fs::path csv = root_ / "work" / "orbit-a.wod.csv";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::pair<std::string, std::string> names[] = {{"{bin}", Beside().string()},
                                                         {"{user}", User(c.xdg).string()},
                                                         {"{installed}", Installed().string()},
                                                         {"{root}", root_.string()}};
    // Every occurrence of each placeholder is replaced in turn, for example "{root}/given.csv"
    // becomes "<canonical dir>/given.csv".
    const auto fill = [&names](std::string text) {
      for (const auto& [key, value] : names) {
        std::size_t at = 0;
        while ((at = text.find(key)) != std::string::npos) text.replace(at, key.size(), value);
      }
      return text;
    };
    Put(Beside(), c.beside);
    // Both possible user folders are emptied first, then only the one this case uses is filled, so
    // that a file left by an earlier case under the other form cannot be found.
    Put(User(Xdg::Absolute), Holds::Nothing);
    Put(User(Xdg::Unset), Holds::Nothing);
    Put(User(c.xdg), c.user);
    Put(Installed(), c.installed);
    // A stale export from an earlier case would hide a run that wrote nothing.
    fs::remove(csv);

    const CliRun r = Export(c.xdg, fill(c.options));
    EXPECT_EQ(r.err, fill(c.err));
    // A run with no expected error must exit 0; any reported error must exit 1.
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    if (c.err.empty()) {
      EXPECT_EQ(Slurp(csv), ExpectedFor("orbit-a.wod", (root_ / "work" / "orbit-a.wod").string()));
    } else {
      EXPECT_FALSE(fs::exists(csv));
    }
  }
}

}  // namespace
}  // namespace pindaro
