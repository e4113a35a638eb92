// The About box.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

namespace pindaro {

class FrmAbout : public QMainWindow {
  Q_OBJECT
 public:
  FrmAbout();
};

// Shows the About box: one box, brought to the front on every request.
FrmAbout* ShowAbout(QPointer<FrmAbout>& holder);

// The compiler's build date ("Dec 12 2026") as 2026-12-12.
QString BuildDateText(const char* compilerDate = __DATE__);

}  // namespace pindaro
