#include "app/program_windows.h"

#include "app/kept_open.h"
#include "graph/wod_graph_feed.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/rudak_graph_feed.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "wod/gui/frm_wod_file.h"

namespace pindaro {

ProgramWindows::ProgramWindows(AppContext& app) {
  history.openArchive = OpenArchiveForReading;
  QObject::connect(&history, &HistoryWindows::openRequested, &history,
                   [this, &app](const KeptItem& item) { OpenKeptItem(app, *this, item); });
  QObject::connect(&wod, &WodWindows::graphRequested, &wod, [this, &app] {
    ShowGraph(app, graph, GraphKind::Wod, [&app] { return MakeWodGraphFeed(app.state); });
  });
  QObject::connect(&tlm, &TlmWindows::graphRequested, &tlm, [this, &app] {
    ShowGraph(app, graph, GraphKind::Capture, [&app] { return MakeRudakGraphFeed(app.state); });
  });
  QObject::connect(&wod, &WodWindows::gaugesRequested, &wod, [this, &app] { ShowGauges(app, gauges); });
  QObject::connect(&tlm, &TlmWindows::gaugesRequested, &tlm, [this, &app] { ShowGauges(app, gauges); });
  QObject::connect(&wod, &WodWindows::exitRequested, &wod, [this] {
    // Closing the RUDAK A panel clears "Telemetry View", which hides the Echo
    // TLM panel.
    for (QPointer<FrmRudakPanel>& panel : tlm.rudakPanels) CloseWindow(panel);
    CloseWindow(graph.frmGraph);
  });
  QObject::connect(&wod, &WodWindows::closing, &wod, [this] {
    for (const QPointer<FrmRudakPanel>& panel : tlm.rudakPanels)
      if (panel) panel->hide();
  });
  // The capture's frames are gone from the store; its window lets go of them.
  QObject::connect(&wod, &WodWindows::wodLoaded, &wod, [this] {
    if (tlm.frmTLMData) tlm.frmTLMData->ShowNoCapture();
  });
  // A WOD window that does not exist has every box clear already.
  QObject::connect(&tlm, &TlmWindows::panelClosed, &tlm, [this](RudakPanel panel) {
    if (wod.frmWODFile) wod.frmWODFile->ClearPanelBox(static_cast<int>(panel));
  });
}

}  // namespace pindaro
