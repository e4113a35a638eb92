// The WOD subsystem's windows, and what they ask of windows outside it. The
// WOD side knows neither the graph nor the RUDAK panels nor the capture's
// window: it announces, and app/ connects the announcements to them.
#pragma once

#include <QObject>
#include <QPointer>

namespace pindaro {

class FrmTLM;
class FrmTidyExport;
class FrmWODFile;
class WodLoad;

class WodWindows : public QObject {
  Q_OBJECT
 public:
  QPointer<FrmWODFile> frmWODFile;
  QPointer<FrmTLM> frmTLM;
  QPointer<FrmTidyExport> frmTidyExport;
  // The WOD load under way, if any; a child of this object, so the end of
  // the program waits for its read.
  QPointer<WodLoad> load;

 signals:
  // "View Graph" of the WOD Data File window.
  void graphRequested();
  // "Show Gauges" of the Echo TLM panel.
  void gaugesRequested();
  // The WOD Data File window's Exit, before the window closes: the RUDAK
  // panels and the graph close with it.
  void exitRequested();
  // The WOD Data File window closes: the RUDAK panels go out of sight with
  // their values kept.
  void closing();
  // A WOD load has put its records in the store, where they replace the frames
  // of any capture.
  void wodLoaded();
};

}  // namespace pindaro
