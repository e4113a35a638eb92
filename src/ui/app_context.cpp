#include "ui/app_context.h"

#include <QDir>
#include <QWidget>

namespace pindaro {

QWidget* AppContext::DialogParent() const { return frmPindaro.data(); }

QString JoinPath(const QString& dir, const QString& name) {
  return dir + QDir::separator() + name;
}

}  // namespace pindaro
