// Recording a pass: every byte a live KISS link delivers is appended to a
// capture file, unchanged (or with receive-time markers, or as KISS frames
// built from an AGW port's messages: tlm/capture_bytes.h), and made durable at
// every frame end, while the frames are decoded as the file load decodes them
// and reported one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tlm/capture_sink.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_link.h"

namespace pindaro {

// A change of the link or of the file, for the one recording.
struct RecordNotice {
  enum class Kind {
    AwaitingAnswer,  // an AGW port took the connection; its answer to the version request is awaited
    Connected,       // the first link opened (an AGW port's once it answered)
    ConnectedAgain,  // a link opened after a drop
    Retrying,        // the link is down; `reason` says why, `pauseMs` how long until the next attempt
    FileMadeAgain,   // the file was removed meanwhile and made again with `bytes`
  };
  Kind kind = Kind::Connected;
  std::string reason;
  int pauseMs = 0;
  std::int64_t bytes = 0;

  // In words: "connected", "connection closed by the other end; trying again in 2 s" ...
  std::string Text() const;
};

struct RecordEvents {
  // One frame: its Debug Screen line ("DEST - SOURCE") and, for a stored
  // RUDAK frame, its time (m/d/yyyy h:mm:ss, or "-" without one).
  std::function<void(const std::string& line, const std::string* time)> onFrame;
  std::function<void(const RecordNotice& notice)> onNotice;
  // The first `through` bytes this recording appended are on the disk.
  std::function<void(std::int64_t through)> onSynced;
  // Where every frame goes as well, whole, once it is on the disk: a window
  // that keeps the frames of a pass as they come.
  FrameSink* frames = nullptr;
};

struct RecordPacing {
  int firstPauseMs = 1000;  // before the first new attempt after a drop
  int maxPauseMs = 30000;   // the pause doubles up to this
  int connectTimeoutMs = 10000;
  // An AGW port that has not answered the version request by then is taken
  // for one that does not hear this client: the link is dropped.
  int agwAnswerTimeoutMs = 10000;
  NameLookup lookup = {};  // the system's resolver when empty
  // The time a piece was read, in ms since 1970 UTC, for the receive-time
  // markers; the system's clock when empty.
  std::function<std::int64_t()> clockMs = {};
};

enum class RecordEnd {
  Stopped,     // the stop descriptor became readable (a signal, say)
  LinkEnded,   // once: the link closed or failed; `reason` says how
  OpenFailed,  // the first connection or opening failed; `reason` says why
  FileFailed,  // writing or syncing the file failed; `reason` says why
};

struct RecordResult {
  RecordEnd end = RecordEnd::Stopped;
  std::string reason;
  bool linkError = false;  // LinkEnded by an error rather than an orderly close
  bool connected = false;  // a link opened at least once
  std::int64_t bytes = 0;  // appended to the file
  std::int64_t framesRead = 0;
  std::int64_t stored = 0;
  std::int64_t malformed = 0;
};

// Records from `source` into `file` until `stopFd` becomes readable, or, with
// `once`, until the first drop. Without `once` a dropped link is tried again
// after a pause that doubles from the first to the longest, and starts from
// the first again once a link has delivered a whole frame. The first link
// must open (an AGW port must answer); after that, every failure is retried.
// Before it returns, whatever the link had already delivered is written and
// the file synced. A frame left unfinished at the end of the file, by an
// earlier recording or by a link that ended inside it, is closed off as cut
// (tlm/capture_bytes.h) before anything else is written or the recording ends.
RecordResult RecordKiss(const KissSource& source, CaptureSink& file, int stopFd, bool once, const RecordEvents& events,
                        const RecordPacing& pacing = {});

}  // namespace pindaro
