// TLM capture files: the byte stream a terminal node controller in KISS mode
// hands its host, AX.25 frames between FEND bytes. The reader lists the address
// pair of every frame and keeps the RUDAK telemetry frames (to TLMI, body
// beginning 03 F0) with their source call. The KISS bytes and the frame limit
// come with the decoder (tlm/kiss_decoder.h), the address texts with the frame
// reading (tlm/ax25_frame.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_samples.h"
#include "core/line_list.h"
#include "core/messages.h"
#include "core/shared_state.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {

inline constexpr std::string_view kCaptureErrorTitle = "TLM File Read Error";

// What the reader found, in file order.
struct CaptureFile {
  std::vector<std::string> lines;  // Debug Screen line of every listed frame: "DEST - SOURCE"
  RecordStore records;             // payload of every stored frame, from its 03 F0 on
  LineList sources;                // source text of every stored frame
  ReceiveTimes received;           // receive time of every stored frame, where known
  FrameSampleStore samples;  // channel samples of every stored frame, made as it is read
  std::int64_t framesRead = 0;     // non-empty frames closed by a FEND
  std::int64_t malformed = 0;      // of those, shorter than 15 bytes or longer
                                   // than kMaxFrameBytes: neither listed nor stored

  std::int64_t Listed() const { return static_cast<std::int64_t>(lines.size()); }
  std::int64_t Stored() const { return static_cast<std::int64_t>(sources.size()); }
};

// The sink that keeps every frame in a CaptureFile: its line, and for a stored
// frame its payload and source; a malformed frame is counted. The lines go to
// `pending` instead when one is given: a load hands them on block by block.
class CaptureCollector final : public FrameSink {
 public:
  explicit CaptureCollector(CaptureFile& file, LineList* pending = nullptr,
                            std::vector<std::int64_t>* badLines = nullptr)
      : file_(file), pending_(pending), badLines_(badLines) {}

  void OnFrame(const ClosedFrame& frame) override;
  void OnMalformed(MalformedFrame why) override;
  void OnBadLine(std::int64_t line) override;

 private:
  CaptureFile& file_;
  LineList* pending_;
  std::vector<std::int64_t>* badLines_;  // a frame archive's lines that are no frame, when wanted
};

enum class CaptureErrorKind {
  OpenFailed,  // cannot be opened
  ReadFailed,  // an I/O error while reading
  Cancelled,   // the progress callback asked to stop
  TooLarge,    // more frames than a 32-bit count or memory holds
};

struct CaptureError {
  CaptureErrorKind kind;
  std::int64_t byteOffset = 0;  // 0-based offset in the file where reading stopped
  std::string path;
  std::string reason;           // what is wrong, in words
  UserMessage Message() const;  // text names the file and the reason
  // Nothing of the file could be read: it did not open, or its first read
  // failed (a folder). Counts of it would only say nothing was there.
  bool NothingRead() const {
    return kind == CaptureErrorKind::OpenFailed || (kind == CaptureErrorKind::ReadFailed && byteOffset == 0);
  }
};

// A read that stopped early still hands over the frames closed before the
// fault; only a file that could not be opened has none.
struct CaptureResult {
  CaptureFile file;
  std::optional<CaptureError> error;
  bool ok() const { return !error.has_value(); }
};

struct CaptureProgress {
  std::int64_t bytesRead = 0;
  std::int64_t framesRead = 0;
  std::int64_t stored = 0;
  // The lines listed since the previous report, for the callback to take
  // (move from); they are not kept in the result.
  LineList& newLines;
  // The numbers (from 1) of a frame archive's lines that are no frame, since
  // the previous report.
  const std::vector<std::int64_t>& badLines;
};

// Called after every block (once for an empty input) with the lines of the
// block; returning false stops the read as Cancelled, keeping the frames
// closed so far.
using CaptureProgressFn = std::function<bool(CaptureProgress&)>;

// Reads the file in large blocks. The lines are kept in the result when there
// is no progress callback, and handed to it otherwise: a window lists them, and
// keeping them twice would double what a large load holds. The record store is
// reserved from the file's size, so it never grows by copying. An empty path or
// missing file is OpenFailed with an empty result.
CaptureResult ReadCaptureFile(const std::string& path, const CaptureProgressFn& progress = {});

// The same reading for a listing of a capture of any size: every frame goes to
// `sink` as it closes, and nothing is kept here, so memory stays bounded however
// long the file or stream. `afterBlock` (when given) is called after every
// block, once the block's frames have gone to the sink (once for an empty
// input), with the bytes read so far; returning false stops the read as
// Cancelled. An empty path or missing file is OpenFailed.
using CaptureBlockFn = std::function<bool(std::int64_t bytesRead)>;
std::optional<CaptureError> StreamCaptureFile(const std::string& path, FrameSink& sink,
                                              const CaptureBlockFn& afterBlock = {});

// The same reading of bytes held in memory, in the same blocks, so both give
// the same frames and reports. Errors carry an empty path.
CaptureResult ParseCaptureBytes(ByteView bytes, const CaptureProgressFn& progress = {});

// Puts the stored frames into the shared state: records, sources, count, input
// file name, gDataLoaded and the loaded kind. The WOD header values stay as the
// last WOD load left them.
void CommitCaptureFile(LoadedData& loaded, CaptureFile&& file, const std::string& path);

}  // namespace pindaro
