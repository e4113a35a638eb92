// TLM capture files: the byte stream a terminal node controller in KISS mode
// hands its host, AX.25 frames between FEND bytes. The reader lists the address
// pair of every frame and keeps the RUDAK telemetry frames (to TLMI, body
// beginning 03 F0) with their source call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

inline constexpr std::string_view kCaptureErrorTitle = "TLM File Read Error";

// KISS framing bytes.
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// KISS command byte, 7 destination bytes, 7 source bytes.
inline constexpr std::size_t kMinFrameBytes = 15;

// The longest frame kept, in unescaped bytes; a longer one is counted as
// malformed and skipped up to the next FEND. A RUDAK frame is a few hundred
// bytes, while a stream that never sends another FEND (line noise, a file of
// another kind) would otherwise be held whole in memory, however long it runs.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 10;

// Character code of an AX.25 address byte, which holds its character shifted
// left by one bit.
constexpr std::uint8_t Ax25Char(std::uint8_t b) { return static_cast<std::uint8_t>((b >> 1) & 0x7F); }

// Address texts of a frame: every destination byte and source bytes 2 to 7 add
// their character when its code is 48..90 (so padding blanks and most SSID
// bytes add nothing); the first source byte adds any code but 0.
std::string DestinationText(ByteView destination7);
std::string SourceText(ByteView source7);

// What the reader found, in file order.
struct CaptureFile {
  std::vector<std::string> lines;   // Debug Screen line of every listed frame: "DEST - SOURCE"
  RecordStore records;              // payload of every stored frame, from its 03 F0 on
  std::vector<std::string> sources; // source text of every stored frame
  std::int64_t framesRead = 0;      // non-empty frames closed by a FEND
  std::int64_t malformed = 0;       // of those, shorter than 15 bytes or longer
                                    // than kMaxFrameBytes: neither listed nor stored

  std::int64_t Listed() const { return static_cast<std::int64_t>(lines.size()); }
  std::int64_t Stored() const { return static_cast<std::int64_t>(sources.size()); }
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
  std::span<const std::string> newLines;  // lines listed since the previous report
};

// Called after every block (once for an empty input) so a window can let its
// events run and show the new lines; returning false stops the read as
// Cancelled, keeping the frames closed so far.
using CaptureProgressFn = std::function<bool(const CaptureProgress&)>;

// Reads the file in large blocks. An empty path or missing file is OpenFailed
// with an empty result.
CaptureResult ReadCaptureFile(const std::string& path, const CaptureProgressFn& progress = {});

// The same reading for a listing of a capture of any size: each block's frames
// are handed to `onBlock` and then let go, so memory stays bounded however long
// the file or stream. `frames` keeps the running counts (framesRead,
// malformed); its lines, records and sources hold only the frames closed in
// the block just read, and are emptied after each call. `onBlock` is called
// after every block (once for an empty input); returning false stops the read
// as Cancelled. An empty path or missing file is OpenFailed.
using CaptureBlockFn = std::function<bool(const CaptureFile& frames, std::int64_t bytesRead)>;
std::optional<CaptureError> StreamCaptureFile(const std::string& path, CaptureFile& frames,
                                              const CaptureBlockFn& onBlock);

// The same reading of bytes held in memory, in the same blocks, so both give
// the same frames and reports. Errors carry an empty path.
CaptureResult ParseCaptureBytes(ByteView bytes, const CaptureProgressFn& progress = {});

// Puts the stored frames into the shared state: records, sources, count, input
// file name, gDataLoaded and the loaded kind. The WOD header values stay as the
// last WOD load left them.
void CommitCaptureFile(SharedState& state, CaptureFile&& file, const std::string& path);

}  // namespace pindaro
