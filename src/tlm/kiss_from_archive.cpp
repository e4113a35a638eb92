/*
 * Turns a frame archive into a KISS file. The head is read first, at most kMaxHeadBytes, and
 * judged until it is known to be an archive or not, and only then is the output opened. Blocks of
 * up to a megabyte go to KissCollector, whose OnKissBytes gathers each frame's bytes; what a block
 * gathered is written and cleared before the next read. The output is committed only after the
 * last block, and every error returns before that.
 */
#include "tlm/kiss_from_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/file_handle.h"
#include "core/file_kind.h"
#include "export/export_file.h"
#include "tlm/archive_decoder.h"

namespace pindaro {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// The head is read into the block's start and fed as the first block, so the block must hold the
// whole head.
static_assert(kBlock >= kMaxHeadBytes, "the head is read into the first block");

// The frames of each block are gathered and written once per block.
class KissCollector final : public ArchiveLines {
 public:
  // Keeps a reference to the caller's callback, which lives for the whole of WriteKissFile.
  explicit KissCollector(const std::function<void(std::int64_t)>& onBadLine) : onBadLine_(onBadLine) {}

  ByteString pending;
  std::int64_t frames = 0;
  std::int64_t badLines = 0;

 private:
  void OnKissBytes(ByteView kiss) override {
    pending.insert(pending.end(), kiss.begin(), kiss.end());
    ++frames;
  }
  void OnBadLine(std::int64_t line) override {
    ++badLines;
    if (onBadLine_) onBadLine_(line);
  }

  const std::function<void(std::int64_t)>& onBadLine_;
};

std::string_view Text(const ByteString& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

KissFileResult WriteKissFile(const std::string& archive, const std::string& out,
                             const std::function<void(std::int64_t)>& onBadLine, const ExportHooks& hooks) {
  KissFileResult result;
  FileHandle in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    result.error = KissFileError{archive, std::strerror(errno)};
    return result;
  }
  ByteString block(kBlock);
  std::size_t filled = 0;
  bool ended = false;
  // The head first, to tell an archive before any file is made, as every
  // command tells it.
  HeadKind kind = HeadKind::NeedMore;
  // Each read stops at kMaxHeadBytes, and JudgeHead is told the head is final once the file ends
  // or that many bytes are held, so this loop cannot ask for more forever.
  while (kind == HeadKind::NeedMore) {
    const ssize_t got = ::read(in.get(), block.data() + filled, kMaxHeadBytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = KissFileError{archive, std::string("read error: ") + std::strerror(errno)};
      return result;
    }
    ended = got == 0;
    filled += static_cast<std::size_t>(got);
    kind = JudgeHead(ByteView(block.data(), filled), ended || filled == kMaxHeadBytes);
  }
  if (kind != HeadKind::Archive) {
    result.error = KissFileError{archive, "not a frame archive: none of its first lines is YYYY-MM-DD HH:MM:SS|HEX"};
    return result;
  }

  ExportFile file(hooks.onTempFile);
  if (!file.Open(out)) {
    result.error = KissFileError{out, "cannot be written (a folder, not writable, or in a folder that is not)"};
    return result;
  }
  KissCollector lines(onBadLine);
  // Sets frames to 0 so a failed result counts nothing as written, and hands back the result for
  // the caller to return.
  const auto fail = [&](const std::string& path, const std::string& why) {
    result.error = KissFileError{path, why};
    result.frames = 0;
    return result;
  };
  for (;;) {
    // Feed comes before Finish: Finish is called once, after the bytes read last have been fed.
    lines.Feed(ByteView(block.data(), filled));
    if (ended) lines.Finish();
    if (const int err = file.Write(Text(lines.pending))) return fail(out, std::strerror(err));
    lines.pending.clear();
    if (ended) break;
    const ssize_t got = ::read(in.get(), block.data(), block.size());
    // An interrupted read sets filled to 0, so the next pass feeds an empty block and then reads
    // again.
    if (got < 0 && errno == EINTR) {
      filled = 0;
      continue;
    }
    if (got < 0) return fail(archive, std::string("read error: ") + std::strerror(errno));
    filled = static_cast<std::size_t>(got);
    ended = got == 0;
  }
  if (const int err = file.Commit()) return fail(out, std::strerror(err));
  result.frames = lines.frames;
  result.badLines = lines.badLines;
  return result;
}

}  // namespace pindaro
