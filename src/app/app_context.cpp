/*
 * Gives dialogs the main window as their parent, and joins a folder and a file name with the
 * platform's separator.
 */
#include "app/app_context.h"

#include <QDir>

#include "app/frm_pindaro.h"

namespace pindaro {

QWidget* AppContext::DialogParent() const { return frmPindaro.data(); }

QString JoinPath(const QString& dir, const QString& name) {
  return dir + QDir::separator() + name;
}

}  // namespace pindaro
