#include "app/file_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/handed_file.h"
#include "ui/window_places.h"

namespace pindaro {
namespace {

// Over a window of ours, or over one of its controls.
bool OverProgramWindow(const QObject* object) {
  return object->isWidgetType() && IsProgramWindow(static_cast<const QWidget*>(object)->window());
}

}  // namespace

QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

FileDrops::FileDrops(AppContext& app, ProgramWindows& windows, QObject* parent)
    : QObject(parent), app_(app), windows_(windows) {}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A window takes drags only when it says so; each of ours says so as it
  // first shows, and its controls pass the drag up to it.
  if (type == QEvent::Show && IsProgramWindow(watched)) {
    static_cast<QWidget*>(watched)->setAcceptDrops(true);
    return false;
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  if (!OverProgramWindow(watched)) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QStringList files = DroppedFiles(drop->mimeData());
  // Text goes where it always went; files wait for a modal dialog to end.
  if (files.isEmpty() || QApplication::activeModalWidget() != nullptr) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    // Opened once the drop has ended: a message box shown inside it would
    // hold the file manager the file came from until it is closed.
    QTimer::singleShot(0, this, [this, files] { OpenHandedFiles(app_, windows_, files); });
  }
  return true;
}

}  // namespace pindaro
