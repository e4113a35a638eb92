// A frame archive (core/archive_line.h) turned into frames: each line is one
// frame, exactly as if a KISS frame with command byte 00, after a
// receive-time marker of the line's time, had carried its bytes, so the same
// lines are listed and the same frames stored. A line that is not of the
// form is malformed, and named to the sink by its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "tlm/frame_decoder.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {

// An archive's text split into lines, each line turned into its frame's KISS
// bytes or named as no frame. A line that outgrows any frame is dropped as it
// comes, so no line is ever held whole beyond that.
class ArchiveLines {
 public:
  virtual ~ArchiveLines() = default;

  // The next piece of the text, of any size.
  void Feed(ByteView piece);
  // The text has ended: an unended last line counts too. True when it did.
  bool Finish();

  // The KISS bytes of one archive line's frame, its receive-time marker
  // first, each closed by a FEND, as `pindaro-cli kiss` writes them.
  static void AppendKissBytes(ByteString& out, std::int64_t receivedMs, ByteView frame);

 protected:
  ArchiveLines() = default;
  ArchiveLines(const ArchiveLines&) = default;
  ArchiveLines& operator=(const ArchiveLines&) = default;

  // One line's frame as KISS bytes (AppendKissBytes), valid during the call.
  virtual void OnKissBytes(ByteView kiss) = 0;
  // Line `line` (from 1) is not blank and not of the form.
  virtual void OnBadLine(std::int64_t line) = 0;

 private:
  void TakeLine(std::string_view line);
  void EndLine();

  std::string line_;        // the unended line so far
  bool tooLong_ = false;    // the unended line has passed any frame's length: it is dropped
  bool afterCr_ = false;    // the text so far ends with a CR, which a LF next would join
  std::int64_t lines_ = 0;  // lines ended so far
  ByteString bytes_;        // a line's frame as KISS bytes
};

class ArchiveDecoder final : public FrameDecoder, private ArchiveLines {
 public:
  explicit ArchiveDecoder(FrameSink& sink) : sink_(sink), kiss_(sink) {}

  void Feed(ByteView piece) override { ArchiveLines::Feed(piece); }
  bool Finish() override { return ArchiveLines::Finish(); }

  using ArchiveLines::AppendKissBytes;

 private:
  void OnKissBytes(ByteView kiss) override { kiss_.Feed(kiss); }
  void OnBadLine(std::int64_t line) override {
    sink_.OnBadLine(line);
    sink_.OnMalformed(MalformedFrame::BadArchiveLine);
  }

  FrameSink& sink_;
  KissDecoder kiss_;
};

}  // namespace pindaro
