// The coefficient listing window.
#pragma once

#include <QMainWindow>
#include <QPointer>

namespace pindaro {

struct AppContext;

class FrmCoeffView : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmCoeffView(AppContext& app);
};

// The calibration subsystem's windows.
struct CalibrationWindows {
  QPointer<FrmCoeffView> frmCoeffView;
};

// Shows the listing; while it is open this only brings it to the front.
FrmCoeffView* ShowCoeffView(AppContext& app, CalibrationWindows& windows);

}  // namespace pindaro
