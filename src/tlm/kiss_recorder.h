// Recording a pass: every byte a live KISS link delivers is appended to a
// capture file, unchanged, and made durable at every frame end, while the
// frames are decoded as the file load decodes them and reported one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tlm/kiss_link.h"

namespace pindaro {

struct RecordEvents {
  // One frame: its Debug Screen line ("DEST - SOURCE") and, for a stored
  // RUDAK frame, its time (m/d/yyyy h:mm:ss, or "-" without one).
  std::function<void(const std::string& line, const std::string* time)> onFrame;
  // A change of the link, in words: dropped, waiting, connected again.
  std::function<void(const std::string& notice)> onNotice;
};

struct RecordPacing {
  int firstPauseMs = 1000;  // before the first new attempt after a drop
  int maxPauseMs = 30000;   // the pause doubles up to this
  int connectTimeoutMs = 10000;
};

enum class RecordEnd {
  Stopped,       // the stop descriptor became readable (a signal, say)
  LinkEnded,     // once: the link closed or failed; `reason` says how
  OpenFailed,    // the first connection or opening failed; `reason` says why
  FileFailed,    // writing or syncing the file failed; `reason` says why
};

struct RecordResult {
  RecordEnd end = RecordEnd::Stopped;
  std::string reason;
  bool linkError = false;     // LinkEnded by an error rather than an orderly close
  std::int64_t bytes = 0;     // appended to the file
  std::int64_t framesRead = 0;
  std::int64_t stored = 0;
  std::int64_t malformed = 0;
};

// Records from `source` into `fileFd` (opened for appending) until `stopFd`
// becomes readable, or, with `once`, until the first drop. Without `once` a
// dropped link is tried again after a pause that grows from the first to the
// longest. The first link must open; after that, every failure is retried.
// Before it returns, whatever the link had already delivered is written and
// the file synced.
RecordResult RecordKiss(const KissSource& source, int fileFd, int stopFd, bool once, const RecordEvents& events,
                        const RecordPacing& pacing = {});

// Opens FILE for appending, creating it when missing (`created` tells); a new
// file's folder entry is synced too, so the file itself survives a power cut.
// -1 and errno when it cannot be opened.
int OpenCaptureForAppend(const std::string& path, bool* created = nullptr);

}  // namespace pindaro
