// pindaro-cli record through the built tool: a TNC on the loopback address
// that drops the link part way through a frame, a pseudo-terminal standing for
// the serial line, and the errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_handle.h"
#include "record_harness.h"
#include "spawn_cli.h"
#include "test_files.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_link.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::ExitedWith;
using testing::LoopbackTnc;
using testing::Slurp;
using testing::Spit;
using testing::WaitFor;

const fs::path kFixtures = PINDARO_TEST_DATA_DIR;
const std::string kCli = testing::CliPath();

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sends `bytes` in pieces of 1, 2, 3, 5, 8 and 13 bytes by turns, with a pause
// after each so that most arrive as reads of their own.
void SendInPieces(int fd, std::string_view bytes) {
  static constexpr std::size_t kSizes[] = {1, 2, 3, 5, 8, 13};
  for (std::size_t at = 0, k = 0; at < bytes.size(); ++k) {
    const std::size_t n = std::min(kSizes[k % 6], bytes.size() - at);
    ASSERT_EQ(::send(fd, bytes.data() + at, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
    at += n;
    std::this_thread::sleep_for(200us);
  }
}

// What the recorder printed must be what the golden listings say of the same
// bytes: without its time column, each line is the frames listing's; the
// lines with a time, in order, carry the dump's sources and times.
void ExpectListedAsGolden(const std::string& printed, const std::string& capture) {
  const std::vector<std::string> frames = Lines(Slurp(kFixtures / (capture + ".frames.txt")));
  std::vector<std::string> dumped;
  for (const std::string& line : Lines(Slurp(kFixtures / (capture + ".dump.txt")))) {
    std::istringstream fields(line);
    std::string number, source, time;
    std::getline(fields, number, '\t');
    std::getline(fields, source, '\t');
    std::getline(fields, time, '\t');
    dumped.push_back(source + "\t" + time);
  }
  std::vector<std::string> listed, timed;
  for (const std::string& line : Lines(printed)) {
    const std::size_t tab = line.find('\t');
    listed.push_back(line.substr(0, tab));
    if (tab != std::string::npos) timed.push_back(line.substr(line.find(" - ") + 3));
  }
  EXPECT_EQ(listed, frames);
  EXPECT_EQ(timed, dumped);
}

class RecordCliTest : public testing::TempDirTest {
 protected:
  fs::path File() const { return dir_ / "pass.kiss"; }
  std::uintmax_t FileSize() const {
    std::error_code ec;
    const auto n = fs::file_size(File(), ec);
    return ec ? 0 : n;
  }
};

// What a file read finds in `bytes`.
CaptureFile Read(const std::string& bytes) {
  const CaptureResult read = ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(read.ok());
  return read.file;
}

// The file ends inside a frame an earlier recording left, the link drops in
// the middle of an escape pair and comes back with the frames after it, as a
// TNC's port serves a new connection, and the recording is stopped inside a
// frame: each unfinished frame is closed off as cut, so the file reads as the
// whole frames around them, with the cut ones malformed, and never joins one
// to the bytes after it. Nothing goes back to the TNC.
TEST_F(RecordCliTest, TcpLinkDroppedInsideAFrameLeavesItCut) {
  const std::string old = Slurp(kFixtures / "capture-a.kiss");
  const std::string sent = Slurp(kFixtures / "capture-b.kiss");
  const std::string oldCut = old.substr(0, old.size() - 20);
  Spit(File(), oldCut);
  const std::size_t cut = sent.find('\xDB', 1000) + 1;
  ASSERT_LT(cut, sent.size());
  const std::size_t opened = sent.rfind('\xC0', cut), next = sent.find('\xC0', cut);
  ASSERT_NE(next, std::string::npos);
  const std::string oldWhole = oldCut.substr(0, oldCut.rfind('\xC0') + 1);
  const std::string sentWhole = sent.substr(0, opened + 1) + sent.substr(next + 1);

  LoopbackTnc tnc;
  Child child(dir_, {"record", tnc.Address(), File().string()});
  ASSERT_TRUE(child.started());
  {
    FileHandle first = tnc.Accept();
    ASSERT_GE(first.get(), 0) << child.Err();
    SendInPieces(first.get(), std::string_view(sent).substr(0, cut));
    ASSERT_TRUE(WaitFor([&] { return FileSize() == oldCut.size() + 2 + cut; }));
  }
  FileHandle second = tnc.Accept(15000);
  ASSERT_GE(second.get(), 0) << child.Err();
  SendInPieces(second.get(), std::string_view(sent).substr(next));
  const std::string closed = oldCut + "\xDB\xC0" + sent.substr(0, cut) + "\xC0" + sent.substr(next);
  ASSERT_TRUE(WaitFor([&] { return FileSize() == closed.size(); }));
  const CaptureFile whole = Read(sentWhole);
  ASSERT_TRUE(WaitFor([&] { return static_cast<std::int64_t>(Lines(child.Out()).size()) == whole.framesRead - whole.malformed; }))
      << child.Out();
  // A stop inside a frame closes it off too.
  const std::string begun = sent.substr(1, 30);
  SendInPieces(second.get(), begun);
  ASSERT_TRUE(WaitFor([&] { return FileSize() == closed.size() + begun.size(); }));

  EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0));
  EXPECT_EQ(Slurp(File()), closed + begun + "\xDB\xC0");
  std::vector<std::string> listed;
  for (const std::string& line : Lines(child.Out())) listed.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(listed, whole.lines);
  const CaptureFile recorded = Read(closed);
  const CaptureFile before = Read(oldWhole);
  EXPECT_EQ(recorded.malformed, before.malformed + whole.malformed + 2);
  ASSERT_EQ(recorded.Stored(), before.Stored() + whole.Stored());
  for (std::int64_t k = 0; k < recorded.Stored(); ++k) {
    const bool earlier = k < before.Stored();
    EXPECT_TRUE(std::ranges::equal(recorded.records[static_cast<std::size_t>(k)],
                                   earlier ? before.records[static_cast<std::size_t>(k)]
                                           : whole.records[static_cast<std::size_t>(k - before.Stored())]))
        << k;
  }
  const std::string source = "pindaro-cli: " + tnc.Address() + ": ";
  EXPECT_EQ(child.Err(), source + "connected; recording to " + File().string() + "\n" + source +
                             "connection closed by the other end; trying again in 1 s\n" + source +
                             "connected again\n"
                             "pindaro-cli: " +
                             File().string() + ": " + std::to_string(closed.size() + begun.size() + 2 - oldCut.size()) +
                             " bytes received, " + std::to_string(whole.framesRead + 2) + " frames read, " +
                             std::to_string(whole.Stored()) + " stored, " + std::to_string(whole.malformed + 2) +
                             " malformed\n");
  char byte;
  EXPECT_EQ(::recv(second.get(), &byte, 1, MSG_DONTWAIT), 0) << "the recorder sent a byte";
}

TEST_F(RecordCliTest, OnceEndsWhenTheTncCloses) {
  const std::string sent = Slurp(kFixtures / "capture-a.kiss");
  LoopbackTnc tnc;
  Child child(dir_, {"record", "--once", tnc.Address(), File().string()});
  {
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0);
    SendInPieces(link.get(), sent);
  }
  EXPECT_TRUE(ExitedWith(child.Wait(), 0)) << child.Err();
  EXPECT_EQ(Slurp(File()), sent);
  ExpectListedAsGolden(child.Out(), "capture-a.kiss");
  EXPECT_NE(child.Err().find(tnc.Address() + ": connection closed by the other end\n"), std::string::npos);
  EXPECT_NE(child.Err().find("108 bytes received, 4 frames read, 4 stored, 0 malformed\n"), std::string::npos);
}

// The serial line: raw 8N1 at the speed asked for before any byte is taken,
// nothing written to it, and a line that goes away is waited for.
TEST_F(RecordCliTest, SerialLineFromAPseudoTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  FileHandle masterFd(master), slaveFd(slave);
  // Held by the tool as well, the line would never go away.
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  const std::string device = ::ttyname(slave);
  Child child(dir_, {"record", device + ":9600", File().string()});
  ASSERT_TRUE(WaitFor([&] { return child.Err().find("connected") != std::string::npos; })) << child.Err();

  termios tio{};
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | ISTRIP), 0u);

  const std::string sent = Slurp(kFixtures / "capture-a.kiss");
  ASSERT_EQ(::write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ASSERT_TRUE(WaitFor([&] { return Lines(child.Out()).size() == 4; })) << child.Out();
  char byte;
  const int flags = ::fcntl(master, F_GETFL);
  ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  EXPECT_EQ(::read(master, &byte, 1), -1) << "the recorder wrote to the line";

  masterFd.reset();  // the device goes away
  ASSERT_TRUE(WaitFor([&] { return child.Err().find("trying again in 1 s") != std::string::npos; })) << child.Err();
  EXPECT_TRUE(ExitedWith(child.Stop(SIGINT), 0));
  EXPECT_EQ(Slurp(File()), sent);
  ExpectListedAsGolden(child.Out(), "capture-a.kiss");
  EXPECT_NE(child.Err().find(": 108 bytes received, 4 frames read, 4 stored, 0 malformed\n"), std::string::npos)
      << child.Err();
}

TEST_F(RecordCliTest, ErrorsNameTheSourceOrTheFile) {
  // A port nothing listens on: bound, then let go.
  std::string refused;
  {
    LoopbackTnc closed;
    refused = closed.Address();
  }
  const struct {
    std::string args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {"record", 2, "pindaro-cli: record needs a SOURCE and a FILE\n"},
      {"record 127.0.0.1:8001", 2, "pindaro-cli: record needs a SOURCE and a FILE\n"},
      {"record 127.0.0.1:0 pass.kiss", 2, "pindaro-cli: 127.0.0.1:0: the port must be a number from 1 to 65535\n"},
      {"record 127.0.0.1 pass.kiss", 2, "pindaro-cli: 127.0.0.1: HOST:PORT, agw://HOST:PORT or DEVICE:SPEED expected\n"},
      {"record ::1:8001 pass.kiss", 2, "pindaro-cli: ::1:8001: an IPv6 address goes in brackets"},
      {"record /dev/ttyS0 pass.kiss", 2, "pindaro-cli: /dev/ttyS0: a serial device needs its speed"},
      {"record /dev/ttyS0:9601 pass.kiss", 2, "pindaro-cli: /dev/ttyS0:9601: the speed must be one of 300, 600,"},
      {"record /dev/null:9600 pass.kiss", 1, "pindaro-cli: /dev/null:9600: not a terminal\n"},
      {"record /nowhere/tty:9600 pass.kiss", 1, "pindaro-cli: /nowhere/tty:9600: No such file or directory\n"},
      {"record host.invalid:8001 pass.kiss", 1, "pindaro-cli: host.invalid:8001: "},
      {"record " + refused + " pass.kiss", 1, "pindaro-cli: " + refused + ": Connection refused\n"},
      {"record " + refused + " missing/pass.kiss", 1, "pindaro-cli: missing/pass.kiss: No such file or directory\n"},
      {"record 127.0.0.1:8001 pass.kiss --coefficients c.csv", 2,
       "pindaro-cli: --coefficients belongs to export, plot, check and archive\n"},
      {"frames pass.kiss --once", 2, "pindaro-cli: --once belongs to record\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command =
        "cd '" + dir_.string() + "' && '" + kCli + "' " + c.args + " </dev/null >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(ExitedWith(raw, c.status)) << raw;
    EXPECT_TRUE(Slurp(dir_ / "err.txt").starts_with(c.err)) << Slurp(dir_ / "err.txt");
    EXPECT_EQ(Slurp(dir_ / "out.txt"), "");
    // A file made for a recording that never began is not left behind.
    EXPECT_FALSE(fs::exists(dir_ / "pass.kiss"));
  }
}

TEST(KissSource, ParsesAsTyped) {
  const struct {
    const char* text;
    KissSource::Kind kind;
    const char* host;  // or the device
    const char* port;  // or the speed
  } cases[] = {
      {"localhost:8001", KissSource::Kind::Tcp, "localhost", "8001"},
      {"192.168.1.20:08001", KissSource::Kind::Tcp, "192.168.1.20", "8001"},
      {"[fe80::1%eth0]:8001", KissSource::Kind::Tcp, "fe80::1%eth0", "8001"},
      {"/dev/ttyUSB0:9600", KissSource::Kind::Serial, "/dev/ttyUSB0", "9600"},
      {"/dev/serial/by-id/usb-TNC:if00:1200", KissSource::Kind::Serial, "/dev/serial/by-id/usb-TNC:if00", "1200"},
      {"agw://localhost:8000", KissSource::Kind::Agw, "localhost", "8000"},
      {"agw://[::1]:8000", KissSource::Kind::Agw, "::1", "8000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseKissSource(c.text);
    ASSERT_TRUE(std::holds_alternative<KissSource>(parsed)) << std::get<std::string>(parsed);
    const KissSource& s = std::get<KissSource>(parsed);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.text, c.text);
    if (c.kind != KissSource::Kind::Serial) {
      EXPECT_EQ(s.host, c.host);
      EXPECT_EQ(s.port, c.port);
    } else {
      EXPECT_EQ(s.device, c.host);
      EXPECT_EQ(std::to_string(s.speed), c.port);
    }
  }
  for (const char* bad : {"", ":8001", "host:", "host:65536", "host:-1", "host:80x", "[::1:80", "[]:80",
                          "/dev/ttyS0:", "/dev/ttyS0:0", "/dev/ttyS0:99999999999999999999", "agw://",
                          "agw:///dev/ttyS0:9600", "agw://agw://host:8000", "AGW://host:8000"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseKissSource(bad))) << bad;
  }
}

}  // namespace
}  // namespace pindaro
