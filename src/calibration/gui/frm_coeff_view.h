// The coefficient listing window.
#pragma once

#include <QMainWindow>

namespace pindaro {

struct AppContext;

class FrmCoeffView : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmCoeffView(AppContext& app);
};

// Shows the listing; while it is open this only brings it to the front.
FrmCoeffView* ShowCoeffView(AppContext& app);

}  // namespace pindaro
