#include "ui/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace pindaro {

QIcon ProgramIcon(IconKind kind) {
  const QString file =
      kind == IconKind::EchoPanel ? QStringLiteral(":/icons/echo-tlm.svg") : QStringLiteral(":/icons/pindaro.svg");
  // Rendered here rather than through Qt's SVG icon plugin, which an installed
  // Qt may lack: the icon must never silently go missing.
  QSvgRenderer renderer(file);
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void InstallProgramIcon() { QGuiApplication::setWindowIcon(ProgramIcon(IconKind::Program)); }

}  // namespace pindaro
