// The listing a recording prints: written to a file, it loses no line
// however fast the frames come; only a reader that stops reading (a terminal
// under Ctrl-S, a pipe into a stopped program) has lines dropped.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/record_output.h"
#include "core/file_handle.h"
#include "test_files.h"

namespace pindaro {
namespace {

using RecordOutputTest = testing::TempDirTest;

TEST_F(RecordOutputTest, AFileTakesEveryLine) {
  const auto path = dir_ / "listing.txt";
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_GE(file.get(), 0);
  std::string expected;
  {
    // A queue of a few lines, far outrun by the lines put.
    cli::PendingOutput out(file.get(), 64);
    for (int k = 0; k < 20000; ++k) {
      std::string line = "TLMI - RUDAKA\t" + std::to_string(k) + "\n";
      expected += line;
      out.Put(std::move(line));
      EXPECT_EQ(out.DroppedOnceCaughtUp(), 0);
    }
    ASSERT_TRUE(out.Drain(-1, 10000));
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(out.Error(), 0);
  }
  EXPECT_EQ(testing::Slurp(path), expected);
}

}  // namespace
}  // namespace pindaro
