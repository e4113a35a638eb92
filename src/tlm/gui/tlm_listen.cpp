/*
 * Runs a live link for the windows: StartListening parses the source, opens the capture file and
 * starts a LiveLink whose batches and end go to a ListenRun that the link's handlers hold.
 * ListenRun writes each notice into the shared state in windows_.listen. Only after a Connected
 * notice has begun the run does it list lines and hand frames to the loaded data. Done sends
 * PassEnded, clears the link and reports a failed open or file in a message box. ListenStateText
 * and ListenLevelsText turn that state into the main window's text, timed by ListenClockMs.
 */
#include "tlm/gui/tlm_listen.h"

#include <QElapsedTimer>
#include <memory>
#include <variant>

#include "tlm/gui/capture_run.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/live_link.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"

namespace pindaro {
qint64 ListenClockMs() {
  // Counted from the system's start, so a time a few seconds back is never
  // taken for the "none yet" of -1.
  QElapsedTimer clock;
  clock.start();
  return clock.msecsSinceReference();
}

namespace {

void Tell(AppContext& app, const std::string& text) {
  app.platform.messages->ShowMessage(app.DialogParent(),
                                     UserMessage{.text = text, .title = "Pindaro", .icon = MessageIcon::Error});
}

// One link, from its start to its end; the link's handlers hold it.
class ListenRun {
 public:
  // The CaptureRun is made as a Listening run, labelled with the source text.
  ListenRun(AppContext& app, TlmWindows& windows, const std::string& path, const std::string& source)
      : app_(app),
        windows_(windows),
        path_(path),
        source_(source),
        run_(app, windows, path, Busy::Kind::Listening, QString::fromStdString(source)) {}

  // Notices are handled before the frames, so a Connected in this batch begins the run before the
  // same batch's frames are listed.
  void Batch(LiveBatch& batch) {
    for (const RecordNotice& n : batch.notices) {
      ListenState& state = windows_.listen;
      switch (n.kind) {
        case RecordNotice::Kind::AwaitingAnswer:
          state.link = QString::fromStdString(n.Text());
          state.retryAtMs = -1;
          break;
        // Only the first connection makes the pass the loaded data; after it, the notice sets the
        // link text as a reconnection does, and a reconnection keeps the frames already taken.
        case RecordNotice::Kind::Connected: Begin(); [[fallthrough]];
        case RecordNotice::Kind::ConnectedAgain:
          state.link = QString::fromStdString(n.Text());
          state.retryAtMs = -1;
          break;
        case RecordNotice::Kind::Retrying:
          state.link = QStringLiteral("link lost");
          state.reason = QString::fromStdString(n.reason);
          // E.g. a clock of 10000 ms and a pause of 4000 ms give 14000, which ListenStateText
          // counts down to.
          state.retryAtMs = ListenClockMs() + n.pauseMs;
          break;
        // The retry time is left as it stands here.
        case RecordNotice::Kind::FileMadeAgain:
          state.link = QStringLiteral("connected; ") + QString::fromStdString(n.Text());
          break;
      }
    }
    // Before the link has connected, frames and lines of the batch are dropped.
    if (!run_.begun()) return;
    run_.List(std::move(batch.lines));
    LoadedData& loaded = app_.state.loaded;
    // The count before the batch lets FramesChanged show the newest frame only while the newest
    // was on show.
    const std::int32_t before = loaded.gRecordCount();
    // The samples are read here because they are moved into the data batch below.
    for (std::size_t k = 0; k < batch.samples.size(); ++k)
      windows_.listen.newest.Take(app_.state.calibration, batch.samples[k]);
    // Read before the frames are moved out of the batch.
    const bool stored = !batch.frames.empty();
    DataBatch frames;
    frames.kind = DataBatch::Kind::PassFrames;
    frames.path = path_;
    frames.records = std::move(batch.frames);
    frames.sources = std::move(batch.sources);
    frames.received = std::move(batch.received);
    frames.samples = std::move(batch.samples);
    frames.heard = std::move(batch.heard);
    TakeBatch(loaded, std::move(frames));
    if (stored) emit app_.dataEvents.appended();
    // The counts run on from batch to batch, so a larger framesRead means a frame came in this
    // batch.
    if (batch.counts.framesRead > windows_.listen.counts.framesRead) windows_.listen.lastFrameMs = ListenClockMs();
    windows_.listen.counts = batch.counts;
    run_.SetStored(batch.counts.stored);
    run_.FramesChanged(before, /*follow=*/true);
    emit windows_.listenChanged();
  }

  // Clearing windows_.link first makes Listening false for everything Done triggers.
  void Done(RecordResult& result) {
    LiveLink* link = windows_.link;
    windows_.link = nullptr;
    // What keeps the pass beyond the loaded data hears that it is whole.
    if (run_.begun()) {
      DataBatch ended;
      ended.kind = DataBatch::Kind::PassEnded;
      ended.path = path_;
      TakeBatch(app_.state.loaded, std::move(ended));
    }
    run_.End();
    windows_.listen.retryAtMs = -1;
    // Nothing heard, however it ended: a file made for the pass goes again.
    if (link) link->RemoveFileIfUnused();
    // A link that never opened sets no "stopped" text, so the state reads "not connected".
    if (result.end == RecordEnd::OpenFailed) {
      windows_.listen.link = QStringLiteral("not connected");
      if (link) link->deleteLater();
      emit windows_.listenChanged();
      Tell(app_, "Cannot listen to " + source_ + ":\n" + result.reason + ".");
      return;
    }
    windows_.listen.link = result.end == RecordEnd::FileFailed
                               ? QStringLiteral("stopped: ") + QString::fromStdString(result.reason)
                               : QStringLiteral("stopped");
    if (link) link->deleteLater();
    emit windows_.listenChanged();
    if (result.end == RecordEnd::FileFailed)
      Tell(app_, "The capture file " + path_ + " failed:\n" + result.reason + ".");
  }

 private:
  // Connected: the pass's capture becomes the loaded data, empty so far.
  void Begin() {
    DataBatch begun;
    begun.kind = DataBatch::Kind::PassBegun;
    begun.path = path_;
    TakeBatch(app_.state.loaded, std::move(begun));
    emit app_.dataEvents.replaced();
    run_.Begin(/*loading=*/false);
  }

  AppContext& app_;
  TlmWindows& windows_;
  std::string path_;
  std::string source_;
  CaptureRun run_;
};

}  // namespace

void StartListening(AppContext& app, TlmWindows& windows, const std::string& source, const std::string& capture,
                    const RecordPacing& pacing, bool receiveTimes) {
  // Each refusal below returns before the windows or the listen state change.
  if (app.RefuseWhileLoading()) return;
  auto parsed = ParseKissSource(source);
  if (const std::string* reason = std::get_if<std::string>(&parsed))
    return Tell(app, "Cannot listen to " + source + ":\n" + *reason + ".");
  std::get<KissSource>(parsed).markReceiveTimes = receiveTimes;
  auto opened = CaptureSink::Open(capture);
  if (const CaptureOpenError* e = std::get_if<CaptureOpenError>(&opened))
    return Tell(app, "Cannot record into " + capture + ":\n" + e->reason + ".");

  ShowDebugScreen(windows);
  auto run = std::make_shared<ListenRun>(app, windows, capture, source);
  LiveLink::Handlers handlers{[run](LiveBatch& b) { run->Batch(b); }, [run](RecordResult& r) { run->Done(r); }};
  // The state is reset so counts and times of an earlier link do not carry over.
  windows.listen = ListenState{};
  windows.listen.source = QString::fromStdString(source);
  windows.listen.link = QStringLiteral("connecting");
  windows.link = new LiveLink(std::get<KissSource>(std::move(parsed)), std::get<CaptureSink>(std::move(opened)),
                              std::move(handlers), pacing, &windows);
  windows.link->Start();
  emit windows.listenChanged();
}

// The stop only reaches the link's thread; Done comes later through the handlers.
void StopListening(TlmWindows& windows) {
  if (windows.link) windows.link->Stop();
}

QString ListenStateText(const ListenState& state, bool listening, bool withReason) {
  QString link = state.link;
  if (listening && state.retryAtMs >= 0) {
    // Rounds up to whole seconds: 1500 ms left gives 2, 1 ms gives 1, and 0 or a past time gives
    // 0, which reads "connecting".
    const qint64 left = (state.retryAtMs - ListenClockMs() + 999) / 1000;
    if (withReason && !state.reason.isEmpty()) link += QStringLiteral(" (%1)").arg(state.reason);
    link = left > 0 ? link + QStringLiteral(", trying again in %1 s").arg(left) : QStringLiteral("connecting");
  }
  // "Stopped listening to X" says the stop once: only a reason follows it.
  if (!listening && link.startsWith(QStringLiteral("stopped"))) {
    // Drops "stopped" (7 characters), so "stopped: reason" becomes "reason" and a bare "stopped"
    // becomes empty, leaving no ": " after the source.
    link.remove(0, 7);
    if (link.startsWith(QStringLiteral(": "))) link.remove(0, 2);
  }
  QString text = (listening ? QStringLiteral("Listening to ") : QStringLiteral("Stopped listening to ")) +
                 state.source + (link.isEmpty() ? QString() : QStringLiteral(": ") + link) + QLatin1Char('\n') +
                 QString::number(state.counts.framesRead) + QStringLiteral(" frames, ") +
                 QString::number(state.counts.stored) + QStringLiteral(" stored, ") +
                 QString::number(state.counts.malformed) + QStringLiteral(" malformed");
  // Once the link has stopped, the time since the last frame would stand
  // still while the clock does not: it is said only while listening.
  if (listening && state.lastFrameMs >= 0)
    text += QStringLiteral(", last ") + QString::number((ListenClockMs() - state.lastFrameMs) / 1000) +
            QStringLiteral(" s ago");
  return text;
}

QString ListenLevelsText(const ListenState& state, const LimitsTable& limits) {
  // Without limits there is nothing to measure against, so no line.
  if (limits.empty()) return {};
  const NewestRudakValues::LevelCounts counts = state.newest.Count(limits);
  // Only the red count picks singular or plural; yellow follows it without a noun.
  return QStringLiteral("Newest values: %1 %2 at red, %3 at yellow")
      .arg(counts.red)
      .arg(counts.red == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
      .arg(counts.yellow);
}

// The QPointer turns null when the link is deleted, and Done clears it earlier still.
bool Listening(const TlmWindows& windows) { return !windows.link.isNull(); }

const ListenState& CurrentListenState(const TlmWindows& windows) { return windows.listen; }

}  // namespace pindaro
