// Where the bundled files are looked for, and how a file handed to the program
// is told to be a WOD file or a TLM capture.
#include "core/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/file_kind.h"
#include "test_files.h"
#include "unprivileged.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Spit;
using Dirs = std::vector<std::string>;

const fs::path kFixtures = PINDARO_TEST_DATA_DIR;

// An environment of the variables given; every other one is unset.
EnvironmentFn FakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// ---- The folders searched ---------------------------------------------------

TEST(DataSearchDirsTest, OrderAndTheUsersDataFolder) {
  struct Case {
    const char* what;
    std::string exe;
    std::map<std::string, std::string> env;
    std::string installed;
    Dirs dirs;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"XDG_DATA_HOME set", "/opt/x/bin", {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "../share/pindaro",
       {"/opt/x/bin", "/data/pindaro", "/opt/x/share/pindaro"}},
      {"XDG_DATA_HOME with a closing slash", "/opt/x/bin", {{"XDG_DATA_HOME", "/data/"}}, "../share/pindaro",
       {"/opt/x/bin", "/data/pindaro", "/opt/x/share/pindaro"}},
      {"XDG_DATA_HOME unset", "/opt/x/bin", {{"HOME", "/home/u"}}, "../share/pindaro",
       {"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}},
      {"XDG_DATA_HOME empty", "/opt/x/bin", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "../share/pindaro",
       {"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}},
      {"XDG_DATA_HOME relative", "/opt/x/bin", {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
       "../share/pindaro", {"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}},
      {"XDG_DATA_HOME relative to the dot", "/opt/x/bin", {{"XDG_DATA_HOME", "./data"}, {"HOME", "/home/u"}},
       "../share/pindaro", {"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}},
      {"HOME with a closing slash", "/opt/x/bin", {{"HOME", "/home/u/"}}, "../share/pindaro",
       {"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}},
      {"no home", "/opt/x/bin", {}, "../share/pindaro", {"/opt/x/bin", "/opt/x/share/pindaro"}},
      {"empty home", "/opt/x/bin", {{"HOME", ""}}, "../share/pindaro", {"/opt/x/bin", "/opt/x/share/pindaro"}},
      {"no home, relative XDG_DATA_HOME", "/opt/x/bin", {{"XDG_DATA_HOME", "data"}}, "../share/pindaro",
       {"/opt/x/bin", "/opt/x/share/pindaro"}},
      {"no home, XDG_DATA_HOME set", "/opt/x/bin", {{"XDG_DATA_HOME", "/data"}}, "../share/pindaro",
       {"/opt/x/bin", "/data/pindaro", "/opt/x/share/pindaro"}},
      {"installed folder absolute", "/opt/x/bin", {{"HOME", "/home/u"}}, "/usr/share/pindaro",
       // clang-format on
       {"/opt/x/bin", "/home/u/.local/share/pindaro", "/usr/share/pindaro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DataSearchDirs(c.exe, FakeEnvironment(c.env), c.installed), c.dirs);
  }
}

// The installed folder reads as the user would name it, wherever the
// executable lies; a folder reached twice is searched once.
TEST(DataSearchDirsTest, InstalledFolderTidiedAndRepeatsDropped) {
  struct Case {
    std::string exe;
    std::map<std::string, std::string> env;
    std::string installed;
    Dirs dirs;
  };
  const std::vector<Case> cases = {
      {"/opt/x/bin", {}, "../share/pindaro", {"/opt/x/bin", "/opt/x/share/pindaro"}},
      {"/opt/x/bin/", {}, "../share/pindaro", {"/opt/x/bin/", "/opt/x/share/pindaro"}},
      {"/opt/x/bin", {}, "./../share/./pindaro/", {"/opt/x/bin", "/opt/x/share/pindaro"}},
      {"/usr/lib/pindaro/bin", {}, "../../../share/pindaro", {"/usr/lib/pindaro/bin", "/usr/share/pindaro"}},
      // Above the root is the root.
      {"/bin", {}, "../../share/pindaro", {"/bin", "/share/pindaro"}},
      // Installed data beside the executable: one folder.
      {"/opt/x", {}, ".", {"/opt/x"}},
      // The user's data folder is the installed one.
      {"/usr/bin", {{"XDG_DATA_HOME", "/usr/share"}}, "../share/pindaro", {"/usr/bin", "/usr/share/pindaro"}},
      // The executable lies in the user's data folder.
      {"/home/u/.local/share/pindaro",
       {{"HOME", "/home/u"}},
       "/usr/share/pindaro",
       {"/home/u/.local/share/pindaro", "/usr/share/pindaro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe + " + " + c.installed);
    EXPECT_EQ(DataSearchDirs(c.exe, FakeEnvironment(c.env), c.installed), c.dirs);
  }
}

// This build looks in share/pindaro beside the executable's bin folder.
TEST(DataSearchDirsTest, BuildsOwnInstalledFolderIsBesideBin) {
  EXPECT_EQ(DataSearchDirs("/opt/x/bin", FakeEnvironment({{"HOME", "/home/u"}})),
            (Dirs{"/opt/x/bin", "/home/u/.local/share/pindaro", "/opt/x/share/pindaro"}));
}

TEST(DataSearchDirsTest, JoinedForAMessage) {
  EXPECT_EQ(JoinSearchDirs({}), "");
  EXPECT_EQ(JoinSearchDirs({"/a"}), "/a");
  EXPECT_EQ(JoinSearchDirs({"/a", "/b"}), "/a and /b");
  EXPECT_EQ(JoinSearchDirs({"/a", "/b", "/c"}), "/a, /b and /c");
}

// ---- Finding a file in them -------------------------------------------------

// Three temporary folders stand for beside the executable, the user's data
// folder and the installed one.
class FindDataFileTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* place : {"bin", "user", "installed"}) {
      fs::create_directory(dir_ / place);
      places_.push_back((dir_ / place).string());
    }
  }
  std::string In(int place, const std::string& name = "echocoef.csv") const {
    return (fs::path(places_[static_cast<std::size_t>(place)]) / name).string();
  }

  Dirs places_;
};

TEST_F(FindDataFileTest, TheFirstPlaceHoldingTheFileWins) {
  struct Case {
    const char* what;
    std::vector<int> holding;
    std::optional<int> found;
  };
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},          {"beside the executable", {0}, 0}, {"user's folder", {1}, 1},
      {"installed folder", {2}, 2},        {"all three", {0, 1, 2}, 0},       {"user's and installed", {1, 2}, 1},
      {"beside and installed", {0, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int p = 0; p < 3; ++p) fs::remove(In(p));
    for (int p : c.holding) Spit(In(p), "place " + std::to_string(p));
    const std::optional<std::string> found = FindDataFile(places_, "echocoef.csv");
    if (c.found) {
      EXPECT_EQ(found, In(*c.found));
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

// Whatever stands in the file's place is found, and then reported when it is
// read, rather than passed over for a file further down.
TEST_F(FindDataFileTest, AnythingInTheFilesPlaceCounts) {
  Spit(In(2), "installed");
  fs::create_directory(In(1));
  EXPECT_EQ(FindDataFile(places_, "echocoef.csv"), In(1));
  fs::remove(In(1));

  Spit(In(1), "");  // an empty file
  EXPECT_EQ(FindDataFile(places_, "echocoef.csv"), In(1));
}

// A link to a calibration file kept elsewhere (another disk, a synchronised
// folder) whose target is out of reach is still the user's choice: it must be
// found, so that reading it reports the fault, rather than passed over for
// the installed file, which would convert with other coefficients unseen.
TEST_F(FindDataFileTest, ALinkWhoseTargetIsGoneIsFound) {
  Spit(In(2), "installed");
  fs::create_symlink(dir_ / "unmounted" / "echocoef.csv", In(1));
  EXPECT_EQ(FindDataFile(places_, "echocoef.csv"), In(1));
}

TEST_F(FindDataFileTest, MissingFoldersAndOtherNamesArePassedOver) {
  Spit(In(2), "installed");
  Spit(In(0, "Pindaro.hlp"), "help");
  const Dirs dirs = {(dir_ / "nowhere").string(), In(0, "Pindaro.hlp"), places_[0], places_[1], places_[2]};
  // A file standing for a folder is no folder either.
  EXPECT_EQ(FindDataFile(dirs, "echocoef.csv"), In(2));
  EXPECT_EQ(FindDataFile(dirs, "Pindaro.hlp"), In(0, "Pindaro.hlp"));
  EXPECT_EQ(FindDataFile(dirs, "sample.wod"), std::nullopt);
  EXPECT_EQ(FindDataFile({}, "echocoef.csv"), std::nullopt);
  // A closing slash on a folder gives no doubled one.
  EXPECT_EQ(FindDataFile({places_[2] + "/"}, "echocoef.csv"), In(2));
}

// ---- The kind of a handed file ----------------------------------------------

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

const char* KindName(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::Wod: return "Wod";
    case DataFileKind::Capture: return "Capture";
    case DataFileKind::Unknown: break;
  }
  return "Unknown";
}

TEST(SniffDataFileTest, HeadsOfEveryKind) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> head;
    DataFileKind kind;
  };
  using K = DataFileKind;
  // A WOD header: start time, four bytes, interval low and high, channel count.
  const auto wod = [](int first, int intervalHigh, int channels) {
    return Bytes({first, 0x5F, 0x01, 0x00, 0xEA, 0x82, 0x2A, 0xF0, 0x3C, intervalHigh, channels});
  };
  const std::vector<Case> cases = {
      {"nothing", {}, K::Unknown},
      {"WOD header, 35 channels", wod(0x9A, 0, 35), K::Wod},
      {"WOD header, 1 channel", wod(0x9A, 0, 1), K::Wod},
      {"WOD header, 100 channels", wod(0x9A, 0, 100), K::Wod},
      {"WOD header, 0 channels", wod(0x9A, 0, 0), K::Unknown},
      {"WOD header, 101 channels", wod(0x9A, 0, 101), K::Unknown},
      {"WOD header, 255 channels", wod(0x9A, 0, 255), K::Unknown},
      {"interval above 255 seconds", wod(0x9A, 1, 35), K::Unknown},
      {"WOD header cut short", Bytes({0x9A, 0x5F, 0x01, 0x00, 0xEA, 0x82, 0x2A, 0xF0, 0x3C, 0x00}), K::Unknown},
      {"WOD header followed by records",
       [&] {
         auto h = wod(0x9A, 0, 2);
         for (int b : {2, 7, 0xC0, 0, 0xC0, 0}) h.push_back(static_cast<std::uint8_t>(b));
         return h;
       }(),
       K::Wod},
      // A start time whose low byte is C0: the header decides.
      {"WOD header beginning C0", wod(0xC0, 0, 35), K::Wod},
      {"C0 and byte 10 zero, 0 channels", wod(0xC0, 0, 0), K::Capture},
      {"C0 and byte 10 zero, 101 channels", wod(0xC0, 0, 101), K::Capture},
      {"FEND alone", Bytes({0xC0}), K::Capture},
      {"FENDs only", Bytes({0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}), K::Capture},
      {"FEND and the start of a frame", Bytes({0xC0, 0x00, 0xA8, 0x98, 0x9A, 0x92, 0x40, 0x40, 0xE0, 0xA4, 0xAA, 0x88}),
       K::Capture},
      {"FESC first", Bytes({0xDB, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}), K::Unknown},
      // A recording that began mid-stream: line noise before the first FEND.
      {"noise, then a frame", Bytes({0x54, 0x46, 0x4D, 0x7D, 0x26, 0x22, 0x7A, 0x18, 0xC0, 0x00, 0xA8, 0x98}),
       K::Capture},
      {"FEND at the last byte looked at",
       [] {
         std::vector<std::uint8_t> h(kSniffBytes, 0x41);
         h.back() = 0xC0;
         return h;
       }(),
       K::Capture},
      {"FEND beyond the bytes looked at",
       [] {
         std::vector<std::uint8_t> h(kSniffBytes, 0x41);
         h.push_back(0xC0);
         return h;
       }(),
       K::Unknown},
      {"text", Bytes({'C', 'h', 'a', 'n', 'n', 'e', 'l', ',', 'V', 'a', 'l', 'u', 'e'}), K::Unknown},
      {"zeros", std::vector<std::uint8_t>(11, 0), K::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(KindName(SniffDataFile(ByteView(c.head))), KindName(c.kind));
  }
}

class SniffDataFilePathTest : public testing::TempDirTest {};

TEST_F(SniffDataFilePathTest, TheGoldenFilesAndShortOnes) {
  struct Case {
    std::string path;
    DataFileKind kind;
  };
  Spit(dir_ / "empty", "");
  Spit(dir_ / "fend", "\xC0");
  Spit(dir_ / "short.wod", std::string("\x9A\x5F\x01\x00\xEA\x82\x2A\xF0\x3C\x00", 10));
  Spit(dir_ / "header.wod", std::string("\x9A\x5F\x01\x00\xEA\x82\x2A\xF0\x3C\x00\x23", 11));
  Spit(dir_ / "notes.txt", "Pindaro notes\n");
  // Frame archives whose first line is long (a frame of 3 kB) or a heading:
  // the program opens them as the commands read them.
  const std::string line = "2024-03-10 09:53:03|" + std::string(6000, 'A') + "\n";
  Spit(dir_ / "long.txt", line + line);
  Spit(dir_ / "heading.txt", "time|frame\n" + line);
  const std::vector<Case> cases = {
      {(kFixtures / "orbit-a.wod").string(), DataFileKind::Wod},
      {(kFixtures / "orbit-b.wod").string(), DataFileKind::Wod},
      {(kFixtures / "orbit-c.wod").string(), DataFileKind::Wod},
      {(kFixtures / "capture-a.kiss").string(), DataFileKind::Capture},
      {(kFixtures / "capture-b.kiss").string(), DataFileKind::Capture},
      // The bundled sample begins with line noise, as a recording may.
      {(kFixtures.parent_path().parent_path() / "data" / "sample.kiss").string(), DataFileKind::Capture},
      {(kFixtures / "echocoef-test.csv").string(), DataFileKind::Unknown},
      {(dir_ / "empty").string(), DataFileKind::Unknown},
      {(dir_ / "fend").string(), DataFileKind::Capture},
      {(dir_ / "short.wod").string(), DataFileKind::Unknown},
      {(dir_ / "header.wod").string(), DataFileKind::Wod},
      {(dir_ / "notes.txt").string(), DataFileKind::Unknown},
      {(dir_ / "long.txt").string(), DataFileKind::Capture},
      {(dir_ / "heading.txt").string(), DataFileKind::Capture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SniffResult r = SniffDataFilePath(c.path);
    EXPECT_EQ(r.error, "");
    EXPECT_STREQ(KindName(r.kind), KindName(c.kind));
  }
}

TEST_F(SniffDataFilePathTest, FilesThatCannotBeReadSayWhy) {
  Spit(dir_ / "plain", "x");
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {(dir_ / "missing.wod").string(), "No such file or directory"},
      {(dir_ / "folder").string(), "Is a directory"},
      {(dir_ / "plain" / "x.wod").string(), "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SniffResult r = SniffDataFilePath(c.path);
    EXPECT_EQ(r.error, c.error);
    EXPECT_STREQ(KindName(r.kind), "Unknown");
  }
}

TEST_F(SniffDataFilePathTest, AFileWithoutReadPermission) {
  const fs::path locked = dir_ / "locked.wod";
  fs::copy_file(kFixtures / "orbit-a.wod", locked);
  const auto skip = testing::RunUnprivileged(dir_, [&] {
    fs::permissions(locked, fs::perms::owner_write);
    const SniffResult r = SniffDataFilePath(locked.string());
    EXPECT_EQ(r.error, "Permission denied");
    EXPECT_STREQ(KindName(r.kind), "Unknown");
  });
  if (skip) GTEST_SKIP() << *skip;
}

}  // namespace
}  // namespace pindaro
