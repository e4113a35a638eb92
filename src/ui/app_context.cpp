#include "ui/app_context.h"

#include <QDir>
#include <QWidget>

namespace pindaro {

QWidget* AppContext::DialogParent() const { return frmPindaro.data(); }

void AppContext::RequestEnd() {
  endRequested = true;
  if (endProgram) endProgram();
}

bool AppContext::RefuseWhileLoading() const {
  if (!loadRunning) return false;
  platform.messages->ShowMessage(
      DialogParent(), UserMessage{.text = "A TLM data file is still being read. Try again when its frames are ready for viewing.",
                                  .title = "Pindaro"});
  return true;
}

QString JoinPath(const QString& dir, const QString& name) {
  return dir + QDir::separator() + name;
}

}  // namespace pindaro
