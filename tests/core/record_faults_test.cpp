// pindaro-cli record where the world gets in its way: a second recording of
// the same file, the file removed under it, a listing nobody reads or that
// cannot be written, a TNC that hangs up at once, a FIFO as the file, a stop
// before anything came.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/file_handle.h"
#include "record_harness.h"
#include "test_files.h"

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
const std::string kCapture = Slurp(kFixtures / "capture-a.kiss");  // 108 bytes, 4 frames
const std::string kCounts = "108 bytes received, 4 frames read, 4 stored, 0 malformed\n";

// Sends all of `bytes`, unless the other end stops taking them for a long
// while (a recording that no longer reads its link): false then.
bool SendAll(int fd, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 30000) != 1) return false;
    const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (put < 0) return false;
    at += static_cast<std::size_t>(put);
  }
  return true;
}

// The tool run to its end by the shell; its status, standard error in `err`.
int RunCli(const fs::path& dir, const std::string& args, std::string& err) {
  const std::string command =
      "cd '" + dir.string() + "' && '" + testing::CliPath() + "' " + args + " </dev/null >run-out.txt 2>run-err.txt";
  const int status = std::system(command.c_str());
  err = Slurp(dir / "run-err.txt");
  return status;
}

std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class RecordFaultsTest : public testing::TempDirTest {
 protected:
  fs::path File() const { return dir_ / "pass.kiss"; }
  std::uintmax_t FileSize() const {
    std::error_code ec;
    const auto n = fs::file_size(File(), ec);
    return ec ? 0 : n;
  }
};

// While one recording runs, another of the same file, by any of its names, is
// refused at once and takes nothing away; a reader still reads the file.
TEST_F(RecordFaultsTest, SecondRecordingOfTheFileIsRefused) {
  LoopbackTnc tnc;
  Child first(dir_, {"record", tnc.Address(), File().string()});
  FileHandle link = tnc.Accept();
  ASSERT_GE(link.get(), 0) << first.Err();
  ASSERT_TRUE(SendAll(link.get(), kCapture));
  ASSERT_TRUE(WaitFor([&] { return CountLines(first.Out()) == 4; })) << first.Err();
  fs::create_hard_link(File(), dir_ / "link.kiss");

  for (const std::string name : {"pass.kiss", "link.kiss", "./pass.kiss"}) {
    SCOPED_TRACE(name);
    std::string err;
    EXPECT_TRUE(ExitedWith(RunCli(dir_, "record " + tnc.Address() + " " + name, err), 1));
    EXPECT_EQ(err, "pindaro-cli: " + name + ": another recording is writing this file\n");
    EXPECT_EQ(Slurp(File()), kCapture);
  }
  std::string err;
  EXPECT_TRUE(ExitedWith(RunCli(dir_, "frames pass.kiss", err), 0)) << err;
  EXPECT_EQ(Slurp(dir_ / "run-out.txt"), Slurp(kFixtures / "capture-a.kiss.frames.txt"));

  ASSERT_TRUE(SendAll(link.get(), kCapture));
  ASSERT_TRUE(WaitFor([&] { return CountLines(first.Out()) == 8; })) << first.Err();
  EXPECT_TRUE(ExitedWith(first.Stop(SIGTERM), 0));
  EXPECT_EQ(Slurp(File()), kCapture + kCapture);
}

// The file is removed part way: at the next sync, or at the end, it is made
// again with everything it held; with its name taken meanwhile, the
// recording ends as a failure of the file.
TEST_F(RecordFaultsTest, FileRemovedDuringTheRecordingIsMadeAgain) {
  const struct {
    const char* what;
    bool sendAfter;  // more frames come after the removal
    bool nameTaken;  // a folder takes the name meanwhile
    int status;
    std::string file;  // what the path holds at the end
    std::string err;   // a line standard error has
  } cases[] = {
      {"frames after", true, false, 0, kCapture + kCapture,
       ": the file was removed during the recording; made again with the 216 bytes it held\n"},
      {"nothing after", false, false, 0, kCapture,
       ": the file was removed during the recording; made again with the 108 bytes it held\n"},
      {"name taken", true, true, 1, "",
       ": the file was removed during the recording and cannot be made again: File exists\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(File());
    LoopbackTnc tnc;
    Child child(dir_, {"record", tnc.Address(), File().string()});
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0) << child.Err();
    ASSERT_TRUE(SendAll(link.get(), kCapture));
    ASSERT_TRUE(WaitFor([&] { return CountLines(child.Out()) == 4; })) << child.Err();
    fs::remove(File());
    if (c.nameTaken) fs::create_directory(File());
    if (c.sendAfter) {
      ASSERT_TRUE(SendAll(link.get(), kCapture));
      ASSERT_TRUE(WaitFor([&] { return child.Err().find(c.err) != std::string::npos; })) << child.Err();
    }
    const int status = c.status == 0 ? child.Stop(SIGTERM) : child.Wait();
    EXPECT_TRUE(ExitedWith(status, c.status)) << status << "\n" << child.Err();
    EXPECT_NE(child.Err().find("pindaro-cli: " + File().string() + c.err), std::string::npos) << child.Err();
    if (!c.nameTaken) {
      EXPECT_EQ(Slurp(File()), c.file);
    }
  }
}

// A listing that nobody reads, or whose reader went away, holds up neither
// the recording nor its end. What could not wait is dropped and counted: the
// lines dropped and the lines the pipe took make up every frame.
TEST_F(RecordFaultsTest, UnreadListingHoldsUpNothing) {
  std::string flood;
  for (int k = 0; k < 30000; ++k) flood += kCapture;  // 3.2 MB, and several MB of listing
  for (const bool readerGone : {false, true}) {
    SCOPED_TRACE(readerGone ? "reader gone" : "never read");
    const fs::path listing = dir_ / "listing";
    fs::remove(listing);
    fs::remove(File());
    ASSERT_EQ(::mkfifo(listing.c_str(), 0600), 0);
    FileHandle reader(::open(listing.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(reader.get(), 0);
    LoopbackTnc tnc;
    Child child({"record", tnc.Address(), File().string()}, listing, dir_ / "err.txt");
    if (readerGone) reader.reset();
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0) << child.Err();
    ASSERT_TRUE(SendAll(link.get(), flood)) << "the recording stopped reading its link";
    ASSERT_TRUE(WaitFor([&] { return FileSize() == flood.size(); }, 60s)) << FileSize();
    EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0)) << child.Err();
    const std::string err = child.Err();
    EXPECT_NE(err.find(": 3240000 bytes received, 120000 frames read, 120000 stored, 0 malformed\n"), std::string::npos)
        << err;
    const std::string said = "pindaro-cli: standard output: not read in time; ";
    const std::size_t at = err.find(said);
    if (readerGone) {
      EXPECT_EQ(at, std::string::npos) << err;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << err;
    const long dropped = std::strtol(err.c_str() + at + said.size(), nullptr, 10);
    std::string printed;
    char buffer[65536];
    for (ssize_t got; (got = ::read(reader.get(), buffer, sizeof buffer)) > 0;) printed.append(buffer, got);
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(CountLines(printed) + static_cast<std::size_t>(dropped), 120000u) << dropped << err;
    EXPECT_NE(err.find(" lines of the listing dropped\n", at), std::string::npos) << err;
  }
}

// A TNC that takes the connection and hangs up at once, with nothing or only
// a malformed frame, does not have the pause start over: it grows as for a
// refusal.
TEST_F(RecordFaultsTest, TncThatHangsUpAtOnceIsTriedLessOften) {
  struct Case {
    std::string sent;
    std::string counts;
  };
  for (const Case& c :
       {Case{"", "0 bytes received, 0 frames read, 0 stored, 0 malformed"},
        Case{std::string("\xC0\x00\xC0", 3), "6 bytes received, 2 frames read, 0 stored, 2 malformed"}}) {
    SCOPED_TRACE(c.counts);
    fs::remove(File());
    LoopbackTnc tnc;
    Child child(dir_, {"record", tnc.Address(), File().string()});
    for (int k = 0; k < 2; ++k) {
      FileHandle link = tnc.Accept();
      ASSERT_GE(link.get(), 0) << child.Err();
      ASSERT_TRUE(SendAll(link.get(), c.sent));
    }
    ASSERT_TRUE(WaitFor([&] { return child.Err().find("2 s\n") != std::string::npos; })) << child.Err();
    EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0));
    const std::string source = "pindaro-cli: " + tnc.Address() + ": ";
    EXPECT_EQ(child.Err(), source + "connected; recording to " + File().string() + "\n" + source +
                               "connection closed by the other end; trying again in 1 s\n" + source +
                               "connected again\n" + source +
                               "connection closed by the other end; trying again in 2 s\n"
                               "pindaro-cli: " +
                               File().string() + ": " + c.counts + "\n");
  }
}

// A listing that cannot be written is told, and the run fails, though the
// recording itself is whole.
TEST_F(RecordFaultsTest, ListingThatCannotBeWrittenIsTold) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  LoopbackTnc tnc;
  Child child({"record", tnc.Address(), File().string()}, "/dev/full", dir_ / "err.txt");
  FileHandle link = tnc.Accept();
  ASSERT_GE(link.get(), 0) << child.Err();
  ASSERT_TRUE(SendAll(link.get(), kCapture));
  ASSERT_TRUE(
      WaitFor([&] { return child.Err().find("recording to") != std::string::npos && FileSize() == kCapture.size(); }));
  EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 1)) << child.Err();
  EXPECT_NE(child.Err().find("pindaro-cli: standard output: No space left on device\n"), std::string::npos)
      << child.Err();
  EXPECT_NE(child.Err().find(kCounts), std::string::npos) << child.Err();
  EXPECT_EQ(Slurp(File()), kCapture);
}

// A FIFO as the file: refused at once without a reader (and left where it
// is), recorded into with one.
TEST_F(RecordFaultsTest, FifoNeedsAReader) {
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
    const fs::path fifo = dir_ / "pass.fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LoopbackTnc tnc;
    if (!withReader) {
      std::string err;
      EXPECT_TRUE(ExitedWith(RunCli(dir_, "record " + tnc.Address() + " pass.fifo", err), 1));
      EXPECT_EQ(err, "pindaro-cli: pass.fifo: no process is reading this FIFO\n");
      EXPECT_TRUE(fs::is_fifo(fifo));
      continue;
    }
    FileHandle reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(reader.get(), 0);
    Child child(dir_, {"record", tnc.Address(), fifo.string()});
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0) << child.Err();
    ASSERT_TRUE(SendAll(link.get(), kCapture));
    std::string got;
    ASSERT_TRUE(WaitFor([&] {
      char buffer[256];
      const ssize_t n = ::read(reader.get(), buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      return got.size() >= kCapture.size();
    })) << got.size();
    EXPECT_EQ(got, kCapture);
    EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0)) << child.Err();
    EXPECT_NE(child.Err().find(kCounts), std::string::npos) << child.Err();
  }
}

// Whether `pid` holds SIGTERM back, as the recorder does once a stop is its
// own to handle.
bool BlocksSigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  }
  return false;
}

// Stopped while the first connection is still being answered, or once it is
// up but before a byte came: a file made for the recording goes again, as
// after a refusal; one that was there stays.
TEST_F(RecordFaultsTest, StopBeforeTheFirstConnectionLeavesNoFileMade) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    if (existed) Spit(File(), kCapture);
    LoopbackTnc tnc(0);
    // The one connection its queue holds: the recorder's waits unanswered.
    FileHandle filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(tnc.Address().substr(10))));
    ASSERT_EQ(::connect(filler.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    Child child(dir_, {"record", tnc.Address(), File().string()});
    ASSERT_TRUE(WaitFor([&] { return BlocksSigterm(child.pid()); }));
    EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0)) << child.Err();
    EXPECT_EQ(child.Err().find("connected"), std::string::npos) << child.Err();
    EXPECT_EQ(fs::exists(File()), existed);
    if (existed) {
      EXPECT_EQ(Slurp(File()), kCapture);
    }
    fs::remove(File());
  }
  LoopbackTnc tnc;
  Child child(dir_, {"record", tnc.Address(), File().string()});
  FileHandle link = tnc.Accept();
  ASSERT_GE(link.get(), 0) << child.Err();
  ASSERT_TRUE(WaitFor([&] { return child.Err().find("connected") != std::string::npos; })) << child.Err();
  EXPECT_TRUE(ExitedWith(child.Stop(SIGTERM), 0)) << child.Err();
  EXPECT_FALSE(fs::exists(File()));
}

}  // namespace
}  // namespace pindaro
