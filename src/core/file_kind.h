// Telling the program's data file kinds apart by their first bytes: one rule
// for every command and the program, whatever the file is called.
#pragma once

#include <cstdint>
#include <string>

#include "core/archive_line.h"
#include "core/shared_state.h"

namespace pindaro {

enum class DataFileKind { Unknown, Wod, Capture };

// What a file's first bytes make it; NeedMore while they cannot tell yet.
enum class HeadKind { NeedMore, Wod, Kiss, Archive, Unknown };

// The rule, in this order:
// - a WOD file has an 11-byte header whose byte 10 is zero and whose byte 11,
//   the channel count, is 1 to 100;
// - a frame archive (core/archive_line.h) has a line of its form beginning in
//   its first kSniffBytes, before any FEND: the lines before that one (a
//   heading, a line spoiled) are its first bad lines, named as any other;
// - a KISS capture has a FEND (C0) within its first kSniffBytes, as a KISS
//   host starts every frame with one, after whatever line noise was recorded
//   before it.
// A WOD start time whose low byte is C0 still makes a WOD file: in a capture
// byte 10 is the first byte of a source call, which is never 0. No other text
// is taken for a capture: C0 never occurs in UTF-8. A line is read whole, up
// to kMaxArchiveLineBytes, so a long first frame decides as a short one does.
// `whole` says `head` is all the file holds.
HeadKind JudgeHead(ByteView head, bool whole);
inline constexpr std::size_t kSniffBytes = 4096;
// Always enough for JudgeHead to tell.
inline constexpr std::size_t kMaxHeadBytes = kSniffBytes + kMaxArchiveLineBytes + 2;

DataFileKind KindOfHead(HeadKind head);

// The kind of a file that holds exactly `bytes`.
DataFileKind SniffDataFile(ByteView bytes);

struct SniffResult {
  DataFileKind kind = DataFileKind::Unknown;
  std::string error;     // why the file could not be read; empty when it could
  bool archive = false;  // a capture that is a frame archive, not a KISS stream
};
// Reads as much of the head of `path` as JudgeHead needs.
SniffResult SniffDataFilePath(const std::string& path);

}  // namespace pindaro
