// The TLM subsystem's windows, and what they tell windows outside it: app/
// connects the announcements to them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

#include "tlm/gui/tlm_listen.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

class CaptureLoad;
class LiveLink;
class FrmDebug;
class FrmListen;
class FrmRudakPanel;
class FrmTLMData;

// What the Rudak Telemetry Data window shows of the capture in the store.
struct CaptureView {
  QString path;
  bool loading = false;
  std::int64_t stored = 0;  // frames stored so far
};

class TlmWindows : public QObject {
  Q_OBJECT
 public:
  QPointer<FrmDebug> frmDebug;
  QPointer<FrmListen> frmListen;
  QPointer<FrmTLMData> frmTLMData;
  // frmRudakA, frmRudakACanLan, frmRudakB, frmRudakBCanLan: kRudakPanels' order.
  std::array<QPointer<FrmRudakPanel>, kRudakPanels.size()> rudakPanels;
  // The capture load under way, if any; a child of this object, so the end of
  // the program stops it and waits for its thread.
  QPointer<CaptureLoad> load;
  // The live link, while one listens; also a child of this object.
  QPointer<LiveLink> link;
  ListenState listen;
  CaptureView capture;
  // Each unit's last frame up to the frame on show, for its panels.
  LastUnitFrame unitFrames;

  QPointer<FrmRudakPanel>& Panel(RudakPanel panel) { return rudakPanels[static_cast<std::size_t>(panel)]; }

 signals:
  // A live link started, brought frames, changed its state or ended.
  void listenChanged();
  // A RUDAK panel closes (its values go with it).
  void panelClosed(RudakPanel panel);
  // "Show Gauges" of the Rudak Telemetry Data window.
  void gaugesRequested();
  // "Graph, View Graph" of the Rudak Telemetry Data window.
  void graphRequested();
};

}  // namespace pindaro
