// Every window of the program, held by the subsystem it belongs to, and the
// links between windows of different subsystems, which only the top knows:
// a WOD load clears the capture's window, a closing RUDAK panel clears its box
// in the WOD Data File window, and that window's "View Graph" and Exit reach
// the graph and the RUDAK panels.
#pragma once

#include <QPointer>

#include "app/frm_about.h"
#include "calibration/gui/frm_coeff_view.h"
#include "gauge/gui/frm_gauges.h"
#include "graph/gui/frm_graph.h"
#include "history/gui/history_windows.h"
#include "tlm/gui/tlm_windows.h"
#include "wod/gui/wod_windows.h"

namespace pindaro {

struct AppContext;

struct ProgramWindows {
  // Connects the subsystems' announcements; `app` outlives the windows.
  explicit ProgramWindows(AppContext& app);
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  QPointer<FrmAbout> frmAbout;
  CalibrationWindows calibration;
  WodWindows wod;
  GraphWindows graph;
  TlmWindows tlm;
  GaugeWindows gauges;
  HistoryWindows history;
};

}  // namespace pindaro
