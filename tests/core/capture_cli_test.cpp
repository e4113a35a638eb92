// pindaro-cli frames, dump and the export of captures: the golden captures
// through the built tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "big_text.h"
#include "calibration/rudak_coefficients.h"
#include "sanitized.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_encoder.h"
#include "tlm/rudak_csv.h"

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
  CliResult Cli(const std::string& args) { return Shell("\"$CLI\" " + args); }

  // A shell command line run in the test's folder, with $CLI naming the tool;
  // its standard output and error are collected.
  CliResult Shell(const std::string& script) {
    const fs::path cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli";
    EXPECT_TRUE(fs::exists(cli)) << cli;
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd '" + dir_.string() + "' && CLI='" + cli.string() + "' && { " + script + "; } >'" +
                                out.string() + "' 2>'" + err.string() + "'";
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
      // Nothing could be read: the error alone, no counts.
      {"dump folder capture-a.kiss", 1, Slurp(kFixtures / "capture-a.kiss.dump.txt"),
       "pindaro-cli: folder: read error: Is a directory (byte offset 0)\n"
       "pindaro-cli: capture-a.kiss: 4 frames read, 4 stored, 0 malformed\n"},
      {"frames", 2, "", "pindaro-cli: no FILE given\nusage: pindaro-cli export"},
      {"dump capture-a.kiss --coefficients x.csv", 2, "",
       "pindaro-cli: --coefficients belongs to export, plot, check and archive\n"},
      {"dump capture-a.kiss --bogus", 2, "", "pindaro-cli: unknown option --bogus\n"},
      // Two faults: the one told is the one the tool has always told.
      {"frames --coefficients x.csv", 2, "", "pindaro-cli: no FILE given\n"},
      {"frames --coefficients x.csv --once", 2, "", "pindaro-cli: --once belongs to record\n"},
      {"record 127.0.0.1:8001 --coefficients x.csv", 2, "",
       "pindaro-cli: --coefficients belongs to export, plot, check and archive\n"},
      {"bogus --help", 2, "", "pindaro-cli: unknown command bogus\n"},
      {"frames capture-a.kiss --coefficients", 2, "", "pindaro-cli: --coefficients needs a path\n"},
      // After "--" everything is a FILE (the command still comes first).
      {"-- frames --help", 1, "", "pindaro-cli: --help: No such file or directory\n"},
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
  EXPECT_EQ(help.err, "");
  // The usage text leads --help, and follows every usage error.
  const CliResult usage = Cli("");
  EXPECT_EQ(usage.status, 2);
  const std::string usageText = usage.err.substr(usage.err.find('\n') + 1);
  EXPECT_EQ(usageText,
            "usage: pindaro-cli export FILE... [--coefficients PATH] [--rudak-coefficients PATH]\n"
            "       pindaro-cli export --tidy [--delimiter comma|semicolon|tab] [--raw]\n"
            "              [--channels ID,...] [--from TIME] [--to TIME] FILE.wod...\n"
            "       pindaro-cli frames FILE...\n"
            "       pindaro-cli dump FILE... [--received]\n"
            "       pindaro-cli kiss FILE...\n"
            "       pindaro-cli record HOST:PORT|agw://HOST:PORT|DEVICE:SPEED FILE\n"
            "              [--once] [--timestamps]\n"
            "       pindaro-cli plot FILE --channels IDS [--from TIME] [--to TIME] [--size WxH]\n"
            "              [--limits PATH] [--coefficients PATH] [--rudak-coefficients PATH]\n"
            "              -o OUT\n"
            "       pindaro-cli check FILE... [--limits PATH] [--coefficients PATH]\n"
            "              [--rudak-coefficients PATH]\n"
            "       pindaro-cli archive import FILE|FOLDER... [--archive PATH]\n"
            "       pindaro-cli archive list [--from TIME] [--to TIME] [--archive PATH]\n"
            "       pindaro-cli archive query --channels KEYS [--from TIME] [--to TIME]\n"
            "              [--every DURATION [--stats STATS]] [--raw] [--coefficients PATH]\n"
            "              [--rudak-coefficients PATH] [--archive PATH]\n");
  EXPECT_EQ(help.out.substr(0, usageText.size() + 1), usageText + "\n");
  EXPECT_EQ(Cli("dump capture-a.kiss -h").out, help.out);
  for (const char* usage : {"pindaro-cli export FILE", "pindaro-cli frames FILE", "pindaro-cli dump FILE",
                            "pindaro-cli kiss FILE", "pindaro-cli record HOST:PORT|agw://HOST:PORT|DEVICE:SPEED FILE",
                            "pindaro-cli plot FILE", "pindaro-cli check FILE"})
    EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
}

// Pipes and FIFOs are read to their end like files, in the same blocks.
TEST_F(CaptureCliTest, PipesAndFifosAreListedAsFiles) {
  CopyFixture("capture-b.kiss");
  const std::string counts = ": 60 frames read, 24 stored, 2 malformed\n";
  const CliResult piped = Shell("cat capture-b.kiss | \"$CLI\" dump /dev/stdin");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, Slurp(kFixtures / "capture-b.kiss.dump.txt"));
  EXPECT_EQ(piped.err, "pindaro-cli: /dev/stdin" + counts);

  const CliResult fifo = Shell("mkfifo pass.fifo && { cat capture-b.kiss >pass.fifo & } && \"$CLI\" frames pass.fifo");
  EXPECT_EQ(fifo.status, 0);
  EXPECT_EQ(fifo.out, Slurp(kFixtures / "capture-b.kiss.frames.txt"));
  EXPECT_EQ(fifo.err, "pindaro-cli: pass.fifo" + counts);
}

// The first byte of a source call may be any character: a control byte in it
// is shown as an escape, so five frames are five lines and a dump line has its
// four fields.
TEST_F(CaptureCliTest, ControlBytesInCallsAreEscaped) {
  ByteString capture{kFend};
  for (const char first : {'\n', '\t', '\x1B', '\r', '\x7F'}) {
    ByteString frame;
    AppendAx25Address(frame, "TLMI", 0xE0);
    AppendAx25Address(frame, std::string(1, first) + "UDAKA", 0xE1);
    frame.insert(frame.end(), {0x03, 0xF0});
    AppendKissFrame(capture, frame);
  }
  Spit(dir_ / "calls.kiss", std::string(capture.begin(), capture.end()));
  const std::vector<std::string> calls = {"\\nUDAKA", "\\tUDAKA", "\\x1BUDAKA", "\\rUDAKA", "\\x7FUDAKA"};
  std::string frames, dump;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    frames += "TLMI - " + calls[k] + "\n";
    dump += std::to_string(k + 1) + "\t" + calls[k] + "\t-\t03F0\n";
  }
  const std::string counts = "pindaro-cli: calls.kiss: 5 frames read, 5 stored, 0 malformed\n";
  for (const auto& [command, expected] : {std::pair{"frames", frames}, std::pair{"dump", dump}}) {
    SCOPED_TRACE(command);
    const CliResult r = Cli(std::string(command) + " calls.kiss");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, counts);
  }
}

// Receive-time markers give dump --received its fifth field and are no frames
// of the listings; without the option the dump keeps its four fields.
TEST_F(CaptureCliTest, DumpReceivedGivesEachFramesReceiveTime) {
  ByteString capture{kFend};
  ByteString frame;
  AppendAx25Address(frame, "TLMI", 0xE0);
  AppendAx25Address(frame, "RUDAKA", 0xE1);
  frame.insert(frame.end(), {0x03, 0xF0});
  const std::int64_t ms = 1710064383007;  // 2024-03-10T09:53:03.007Z
  ByteString marker;
  for (int i = 7; i >= 0; --i) marker.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
  AppendKissFrame(capture, marker, kReceiveTimeCommand);
  AppendKissFrame(capture, frame);
  AppendKissFrame(capture, frame);
  Spit(dir_ / "timed.kiss", std::string(capture.begin(), capture.end()));
  const CliResult received = Cli("dump timed.kiss --received");
  EXPECT_EQ(received.status, 0);
  EXPECT_EQ(received.out, "1\tRUDAKA\t-\t03F0\t2024-03-10T09:53:03.007Z\n2\tRUDAKA\t-\t03F0\t-\n");
  EXPECT_EQ(received.err, "pindaro-cli: timed.kiss: 2 frames read, 2 stored, 0 malformed\n");
  EXPECT_EQ(Cli("dump timed.kiss").out, "1\tRUDAKA\t-\t03F0\n2\tRUDAKA\t-\t03F0\n");
  EXPECT_EQ(Cli("frames timed.kiss").out, "TLMI - RUDAKA\nTLMI - RUDAKA\n");
}

// A frame archive goes wherever a capture goes, each bad line named once by
// its number; `kiss` writes it again as a KISS capture that lists and dumps
// the same, receive times included.
TEST_F(CaptureCliTest, FrameArchivesAreReadEverywhereAndWrittenAsKiss) {
  ByteString frame;
  AppendAx25Address(frame, "TLMI", 0xE0);
  AppendAx25Address(frame, "RUDAKA", 0xE1);
  frame.insert(frame.end(), {0x03, 0xF0, 0x0A, 0xDB, 0xC0});  // escapes in the KISS form
  std::string hex;
  for (const std::uint8_t b : frame) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  Spit(dir_ / "pass.txt", "2024-03-10 09:53:03|" + hex + "|SP3ABC\n2024-03-10 09:53:3|" + hex + "\nnoise\n" +
                              "2024-03-10 09:53:05|" + hex + "\n");
  const std::string named =
      "pindaro-cli: pass.txt, line 2: not a frame archive line (YYYY-MM-DD HH:MM:SS|HEX)\n"
      "pindaro-cli: pass.txt, line 3: not a frame archive line (YYYY-MM-DD HH:MM:SS|HEX)\n";
  const std::string dump =
      "1\tRUDAKA\t-\t03F00ADBC0\t2024-03-10T09:53:03.000Z\n"
      "2\tRUDAKA\t-\t03F00ADBC0\t2024-03-10T09:53:05.000Z\n";
  const CliResult d = Cli("dump --received pass.txt");
  EXPECT_EQ(d.out, dump);
  EXPECT_EQ(d.err, named + "pindaro-cli: pass.txt: 4 frames read, 2 stored, 2 malformed\n");

  const CliResult e = Cli("export pass.txt");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.err, named);
  EXPECT_NE(Slurp(dir_ / "pass.txt.csv").find("\r\n2,RUDAKA,,2024-03-10T09:53:05.000Z,"), std::string::npos);

  Spit(dir_ / "limits.csv", "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh\nA,5,,,1,\n");
  const CliResult c =
      Cli("check pass.txt --limits limits.csv --coefficients '" + (kFixtures / "echocoef-test.csv").string() + "'");
  EXPECT_EQ(c.err.substr(0, named.size()), named) << c.err;

  const CliResult k = Cli("kiss pass.txt");
  EXPECT_EQ(k.status, 0);
  EXPECT_EQ(k.out, "");
  EXPECT_EQ(k.err, named);
  const CliResult again = Cli("dump --received pass.txt.kiss");
  EXPECT_EQ(again.out, dump);
  EXPECT_EQ(again.err, "pindaro-cli: pass.txt.kiss: 2 frames read, 2 stored, 0 malformed\n");
  EXPECT_EQ(Cli("frames pass.txt.kiss").out, Cli("frames pass.txt").out);

  // Only an archive is written again; nothing is left of a refused one.
  CopyFixture("capture-a.kiss");
  const CliResult refused = Cli("kiss capture-a.kiss nowhere.txt");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "pindaro-cli: capture-a.kiss: not a frame archive: none of its first lines is YYYY-MM-DD HH:MM:SS|HEX\n"
            "pindaro-cli: nowhere.txt: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir_ / "capture-a.kiss.kiss"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt.kiss"));
}

// Whatever its first line, an archive is one to every command: a first frame
// longer than the 4 kB a kind was once told by, and a heading, which is named
// as line 1 like any other bad line.
TEST_F(CaptureCliTest, ArchivesWithALongOrAHeadingFirstLineGoThroughEveryCommand) {
  const auto hexOf = [](const std::vector<std::uint8_t>& triplets) {
    ByteString frame;
    AppendAx25Address(frame, "TLMI", 0xE0);
    AppendAx25Address(frame, "RUDAKA", 0xE1);
    frame.insert(frame.end(), {0x03, 0xF0, 0xFF, 0x82, 0xED, 0x65});  // 2024-03-10T09:53:03Z
    frame.insert(frame.end(), triplets.begin(), triplets.end());
    std::string hex;
    for (const std::uint8_t b : frame) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", b);
      hex += two;
    }
    return hex;
  };
  std::vector<std::uint8_t> many = {5, 0, 10};
  while (many.size() < 2500) many.insert(many.end(), {7, 0, 1});
  const std::string shortLine = "2024-03-10 09:53:05|" + hexOf({5, 0, 10}) + "\n";
  Spit(dir_ / "long.txt", "2024-03-10 09:53:03|" + hexOf(many) + "\n" + shortLine);
  // The last line without its line end.
  Spit(dir_ / "heading.txt", "time|frame\n" + shortLine + shortLine.substr(0, shortLine.size() - 1));
  Spit(dir_ / "rudak.csv", "Unit,Channel,Description,CoefA,CoefB,CoefC\nA,5,Bus voltage,0,0.5,0,,,,V\n");
  Spit(dir_ / "limits.csv", "A,5,,,,1\n");
  struct Case {
    std::string args;
    int status;
    std::string out;  // standard output, when it is text
    std::string err;
  };
  for (const std::string file : {"long.txt", "heading.txt"}) {
    SCOPED_TRACE(file);
    const bool heading = file == "heading.txt";
    const std::string named =
        heading ? "pindaro-cli: " + file + ", line 1: not a frame archive line (YYYY-MM-DD HH:MM:SS|HEX)\n" : "";
    const std::string counts =
        "pindaro-cli: " + file + (heading ? ": 3 frames read, 2 stored, 1 malformed\n" : ": 2 frames read, 2 stored, 0 malformed\n");
    const std::string rudak = " --rudak-coefficients rudak.csv";
    const std::vector<Case> cases = {
        {"frames " + file, 0, "TLMI - RUDAKA\nTLMI - RUDAKA\n", named + counts},
        {"dump " + file, 0, "", named + counts},
        {"export " + file + rudak, 0, "", named},
        {"check " + file + rudak + " --limits limits.csv", 3, file + "\t1\t2024-03-10T09:53:03Z\tA:5\t5\tred-high\n",
         named + "pindaro-cli: " + file + ": A:5: 2 frames: 2 red-high\n"},
        {"plot " + file + rudak + " --channels A05 -o " + file + ".png", 0, "", named},
        {"kiss " + file, 0, "", named},
    };
    for (const Case& c : cases) {
      const CliResult r = Cli(c.args);
      EXPECT_EQ(r.status, c.status) << c.args;
      if (!c.out.empty()) {
        EXPECT_EQ(r.out, c.out) << c.args;
      }
      EXPECT_EQ(r.err, c.err) << c.args;
    }
    for (const char* written : {".csv", ".png", ".kiss"}) EXPECT_TRUE(fs::exists(dir_ / (file + written))) << written;
    EXPECT_EQ(Cli("frames " + file + ".kiss").out, "TLMI - RUDAKA\nTLMI - RUDAKA\n");
  }
}

// plot refuses what it cannot draw with the usual statuses, and writes only
// what it drew.
TEST_F(CaptureCliTest, PlotStatuses) {
  CopyFixture("capture-a.kiss");
  CopyFixture("orbit-a.wod");
  struct Case {
    std::string args;
    int status;
    std::string err;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {"plot capture-a.kiss --channels A05", 2, "pindaro-cli: plot needs -o OUT"},
      {"plot capture-a.kiss --channels A05 -o out.gif", 2, "pindaro-cli: -o: \"out.gif\" does not end in"},
      {"plot capture-a.kiss --channels A5x -o out.png", 2, "pindaro-cli: --channels: \"A5x\" is not a RUDAK"},
      // No channel of the other unit in its place.
      {"plot capture-a.kiss --channels B-1 -o out.png", 2, "pindaro-cli: --channels: \"B-1\" is not a RUDAK"},
      {"plot orbit-a.wod --channels A:5 -o out.png", 2, "pindaro-cli: --channels: \"A:5\" is not a channel id"},
      {"plot capture-a.kiss --channels A1,A2,A3,A4,A5,A6 -o out.png", 2, "pindaro-cli: --channels: a graph has five"},
      {"plot orbit-a.wod --channels 1 --size 10x10 -o out.png", 2, "pindaro-cli: --size: \"10x10\" is not WxH"},
      {"plot capture-a.kiss --channels A70 -o out.png", 1, "pindaro-cli: capture-a.kiss: there is no channel A70"},
      {"plot capture-a.kiss --channels A63 -o out.png", 1, "pindaro-cli: capture-a.kiss: there is no channel A63"},
      {"plot orbit-a.wod --channels 7F -o out.png", 1, "pindaro-cli: orbit-a.wod: the file has no channel 7F"},
      {"plot capture-a.kiss --channels A05 --from 2030-01-01T00:00:00Z -o out.png", 1,
       "pindaro-cli: capture-a.kiss: nothing lies between --from and --to"},
      // Between records 1 and 2, 60 s apart.
      {"plot orbit-a.wod --channels 1 --from 1970-01-02T01:00:20Z --to 1970-01-02T01:00:50Z -o out.png", 1,
       "pindaro-cli: orbit-a.wod: nothing lies between --from and --to"},
      {"plot none.kiss --channels A05 -o out.png", 1, "pindaro-cli: none.kiss: "},
      // A picture without the limits asked for would pass for one within them.
      {"plot capture-a.kiss --channels A05 --limits bad.csv -o out.png", 1, "pindaro-cli: bad.csv, line 2: "},
      {"plot capture-a.kiss --channels A05 --limits none.csv -o out.png", 1, "pindaro-cli: none.csv: "},
  };
  Spit(dir_ / "bad.csv", "A,5,,,6,8\nA,99,,,1,2\n");
  for (const Case& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args;
    EXPECT_FALSE(fs::exists(dir_ / "out.png")) << c.args;
  }
  for (const std::string args :
       {"capture-a.kiss --channels A05,B26", "capture-a.kiss --channels 'A05, B26'", "orbit-a.wod --channels 0,1,2,3,4",
        "capture-a.kiss --channels A:5,B:26", "orbit-a.wod --channels WOD:0,1"}) {
    const CliResult ok = Cli("plot " + args + " -o out.svg");
    EXPECT_EQ(ok.status, 0) << args << "\n" << ok.err;
    EXPECT_EQ(ok.err, "") << args;
    EXPECT_TRUE(Slurp(dir_ / "out.svg").starts_with("<?xml")) << args;
    fs::remove(dir_ / "out.svg");
  }
}

// plot writes a picture where export would write a file, and nowhere else: a
// FIFO, also at the end of a symbolic link, is refused and left as it was; a
// name in no encoding is the name written.
TEST_F(CaptureCliTest, PlotWritesOnlyAFileOfTheNameGiven) {
  CopyFixture("capture-a.kiss");
  const CliResult fifo = Shell("mkfifo pipe.png && ln -s pipe.png link.png && \"$CLI\" plot capture-a.kiss "
                               "--channels A05 -o pipe.png; echo $?; \"$CLI\" plot capture-a.kiss --channels A05 "
                               "-o link.png; echo $?");
  EXPECT_EQ(fifo.out, "1\n1\n");
  EXPECT_EQ(fifo.err,
            "pindaro-cli: pipe.png: Is a named pipe, not a file\n"
            "pindaro-cli: link.png: Is a named pipe, not a file\n");
  EXPECT_EQ(fs::status(dir_ / "pipe.png").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(dir_ / "link.png").type(), fs::file_type::symlink);

  const CliResult latin1 = Shell("\"$CLI\" plot capture-a.kiss --channels A05 -o \"$(printf 'caf\\351.png')\"");
  EXPECT_EQ(latin1.status, 0) << latin1.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / std::string("caf\xe9.png")));
  EXPECT_FALSE(fs::exists(dir_ / "caf\xEF\xBF\xBD.png"));
}

// A listing that cannot be written is a failure, told once; no further file
// is listed.
TEST_F(CaptureCliTest, StandardOutputThatCannotBeWrittenFails) {
  CopyFixture("capture-a.kiss");
  CopyFixture("capture-b.kiss");
  struct Case {
    std::string script;
    std::string err;
  };
  std::vector<Case> cases = {
      {"\"$CLI\" frames capture-a.kiss >&-", "pindaro-cli: standard output: Bad file descriptor\n"},
      {"\"$CLI\" dump capture-a.kiss capture-b.kiss >&-", "pindaro-cli: standard output: Bad file descriptor\n"},
  };
  if (fs::exists("/dev/full")) {
    for (const char* command : {"frames", "dump"}) {
      cases.push_back({"\"$CLI\" " + std::string(command) + " capture-a.kiss capture-b.kiss >/dev/full",
                       "pindaro-cli: standard output: No space left on device\n"});
    }
    cases.push_back({"\"$CLI\" --help >/dev/full", "pindaro-cli: standard output: No space left on device\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const CliResult r = Shell(c.script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// capture-a.kiss holds four frames at 16781312 s, frame 2 from RUDAKA0; each
// RUDAKA frame has A05 = 10, frame 4 also A47 = C0DB.
const std::string kCaptureATime = "1970-07-14T05:28:32Z";
const std::string kRudakFile = "Unit,Channel,Description,CoefA,CoefB,CoefC\nA,5,Bus voltage,0,0.5,0,,,,V\n";

// A WOD file between two captures in one run: each file gets its export, and
// the RUDAK calibration holds for both captures.
TEST_F(CaptureCliTest, ExportWritesACsvBesideEachCapture) {
  for (const char* name : {"capture-a.kiss", "capture-b.kiss", "orbit-a.wod"}) CopyFixture(name);
  Spit(dir_ / "rudak.csv", kRudakFile);
  const CliResult r = Cli("export capture-a.kiss orbit-a.wod capture-b.kiss --rudak-coefficients rudak.csv" +
                          std::string(" --coefficients '") + (kFixtures / "echocoef-test.csv").string() + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  // The window's road for the same files.
  for (const std::string name : {"capture-a.kiss", "capture-b.kiss"}) {
    SCOPED_TRACE(name);
    SharedState s;
    ASSERT_FALSE(LoadRudakCoefficients(s.calibration, (dir_ / "rudak.csv").string()));
    CaptureResult read = ReadCaptureFile((dir_ / name).string());
    ASSERT_TRUE(read.ok());
    CommitCaptureFile(s.loaded, std::move(read.file), (dir_ / name).string());
    EXPECT_EQ(Slurp(dir_ / (name + ".csv")), ExportText(RudakCsvContent(s)));
  }
  const std::string a = Slurp(dir_ / "capture-a.kiss.csv");
  const std::size_t rows = a.find("\r\n") + 2;
  EXPECT_NE(a.substr(0, rows).find(",A04 raw,A05 Bus voltage (V),A06 raw,"), std::string::npos);
  const std::string a05 = "RUDAKA," + kCaptureATime + ",,,,,,,5";
  const std::string rest = std::string(99, ',') + "\r\n";
  EXPECT_EQ(a.substr(rows), "1," + a05 + rest + "3," + a05 + rest + "4," + a05 + std::string(41, ',') + ",-16165" +
                                std::string(57, ',') + "\r\n");

  std::string wod = Slurp(kFixtures / "orbit-a.wod.expected.csv");  // line 2: the path opened
  const std::size_t line2 = wod.find("\r\n") + 2;
  wod.replace(line2, wod.find("\r\n", line2) - line2, (dir_ / "orbit-a.wod").string());
  EXPECT_EQ(Slurp(dir_ / "orbit-a.wod.csv"), wod);
}

// Where the RUDAK calibration comes from, and what a missing or bad one stops:
// the capture's export alone.
TEST_F(CaptureCliTest, ExportTakesTheRudakFileFoundOrNamed) {
  CopyFixture("capture-a.kiss");
  CopyFixture("orbit-a.wod");
  struct Case {
    const char* what;
    std::string file;  // put under the test's folder, when not empty
    std::string content;
    std::string options;  // after the operands
    std::string err;      // standard error, up to its end or "..."
    std::string a05;      // the heading of column A05; empty: no export of the capture
    std::string value;    // A05 of frame 1
  };
  const std::vector<Case> cases = {
      {"in the user's folder", "xdg/pindaro/rudakcoef.csv", kRudakFile, "", "", "A05 Bus voltage (V)", "5"},
      {"nowhere", "", "", "", "", "A05 raw", "10"},
      {"named and missing", "xdg/pindaro/rudakcoef.csv", kRudakFile, "--rudak-coefficients nowhere.csv",
       "pindaro-cli: nowhere.csv: No such file or directory\n", "", ""},
      {"named and bad", "bad.csv", kRudakFile + "C,1\n", "--rudak-coefficients bad.csv",
       "pindaro-cli: bad.csv: line 3: unit \"C\" is neither A nor B...", "", ""},
  };
  // Only the test's folder is searched besides the tool's own.
  const std::string env = "HOME='" + (dir_ / "home").string() + "' XDG_DATA_HOME='" + (dir_ / "xdg").string() + "' ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "xdg");
    fs::remove(dir_ / "capture-a.kiss.csv");
    fs::remove(dir_ / "orbit-a.wod.csv");
    if (!c.file.empty()) {
      fs::create_directories((dir_ / c.file).parent_path());
      Spit(dir_ / c.file, c.content);
    }
    const CliResult r = Shell(env + "\"$CLI\" export orbit-a.wod capture-a.kiss " + c.options);
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    if (c.err.ends_with("...")) {
      const std::string start = c.err.substr(0, c.err.size() - 3);
      EXPECT_EQ(r.err.substr(0, start.size()), start);
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(fs::exists(dir_ / "orbit-a.wod.csv"));
    if (c.a05.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / "capture-a.kiss.csv"));
      continue;
    }
    const std::string csv = Slurp(dir_ / "capture-a.kiss.csv");
    const std::size_t rows = csv.find("\r\n") + 2;
    EXPECT_NE(csv.substr(0, rows).find(",A04 raw," + c.a05 + ",A06 raw,"), std::string::npos);
    EXPECT_EQ(csv.substr(rows, csv.find("\r\n", rows) + 2 - rows),
              "1,RUDAKA," + kCaptureATime + ",,,,,,," + c.value + std::string(99, ',') + "\r\n");
  }
}

using testing::kSanitized;

// Listings stream: with its address space held to 64 MiB, the tool lists
// 64 MiB of frames, and skips a 64 MiB frame that never ends before the next
// FEND. Holding either whole would take several times the cap.
TEST_F(CaptureCliTest, ListingsRunInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves more address space than the cap";
  CopyFixture("capture-a.kiss");
  std::string block;
  const std::string frames = Slurp(dir_ / "capture-a.kiss");  // 4 frames, FEND at each end
  std::int64_t copies = 0;
  for (; block.size() + frames.size() <= (std::size_t{1} << 20); ++copies) block += frames;
  Spit(dir_ / "block.kiss", block);
  const std::string cap = "ulimit -v 65536 && ";

  const CliResult many = Shell(cap + "i=0; while [ $i -lt 64 ]; do cat block.kiss; i=$((i + 1)); done | " +
                               "\"$CLI\" frames /dev/stdin | wc -l");
  const std::int64_t listed = 64 * 4 * copies;
  EXPECT_EQ(many.out, std::to_string(listed) + "\n");
  EXPECT_EQ(many.err, "pindaro-cli: /dev/stdin: " + std::to_string(listed) + " frames read, " + std::to_string(listed) +
                          " stored, 0 malformed\n");

  const CliResult endless =
      Shell(cap + "{ printf '\\300'; head -c 67108864 /dev/zero; cat capture-a.kiss; } | \"$CLI\" dump /dev/stdin");
  EXPECT_EQ(endless.status, 0);
  EXPECT_TRUE(testing::SameText(endless.out, Slurp(kFixtures / "capture-a.kiss.dump.txt")));
  EXPECT_EQ(endless.err, "pindaro-cli: /dev/stdin: 5 frames read, 4 stored, 1 malformed\n");
}

}  // namespace
}  // namespace pindaro
