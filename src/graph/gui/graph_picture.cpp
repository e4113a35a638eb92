/*
 * Saves the graph window as a PNG, SVG or PDF picture. SaveGraphPicture asks the platform's file
 * dialog for a name. It picks the format from the name's extension or else from the dialog's
 * filter, then hands the work to WriteGraphPicture. WriteGraphPicture opens the target through
 * ExportFile, paints the whole picture into an in-memory buffer, then writes and commits those
 * bytes. Any failure comes back as a reason, which is shown in an error message.
 */
#include "graph/gui/graph_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cstring>
#include <string_view>

#include "export/export_file.h"
#include "graph/gui/frm_graph.h"
#include "ui/app_context.h"
#include "ui/regular_file.h"

namespace pindaro {
namespace {

// The order matches PictureFormat, since an index here is cast straight to that enum.
constexpr const char* kExtensions[] = {"png", "svg", "pdf"};

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The loop runs over all three entries of kExtensions.
  for (int i = 0; i < 3; ++i)
    if (suffix == QLatin1String(kExtensions[i])) return static_cast<PictureFormat>(i);
  return std::nullopt;
}

// The picture is made in memory first: a file that is refused is refused
// before anything is drawn, and one that is written is written whole.
std::optional<QString> WriteGraphPicture(FrmGraph& graph, const std::string& path, PictureFormat format, QSize size) {
  ExportFile file;
  if (!file.Open(path)) {
    // When opening fails, NotARegularFile may name what kind of thing the path is; otherwise a
    // general reason is used.
    const std::optional<std::string> kind = NotARegularFile(path);
    return QString::fromStdString(kind.value_or("cannot be written (not writable, or in a folder that is not)"));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QSize own = graph.PictureSize();
  if (size.isEmpty()) size = own;
  // Drawn at the window's size, scaled to the one asked for.
  const auto paint = [&](QPainter& painter) {
    // Scales the window-sized drawing to the requested size: an own size of 800x600 asked at
    // 1600x1200 scales by 2 in each direction.
    painter.scale(static_cast<double>(size.width()) / own.width(), static_cast<double>(size.height()) / own.height());
    graph.PaintPicture(painter);
    // The result of end() tells whether painting succeeded, and it becomes the value of drawn.
    return painter.end();
  };
  bool drawn = true;
  switch (format) {
    case PictureFormat::Png: {
      QImage picture;
      // At the window's own size the graph's ready image is used as it is, with no repaint.
      if (size == own) {
        picture = graph.Picture();
      } else {
        // RGB32 has no alpha channel, so the image is filled with white before painting.
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        drawn = paint(painter);
      }
      drawn = drawn && picture.save(&buffer, "PNG");
      break;
    }
    case PictureFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setTitle(graph.windowTitle());
      QPainter painter(&svg);
      drawn = paint(painter);
      break;
    }
    case PictureFormat::Pdf: {
      // One page the picture's size, at the screen's 96 dots per inch.
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      // The page is measured in inches at 96 dots each: a picture of 960x480 gets a page of 10x5
      // inches.
      pdf.setPageSize(QPageSize(QSizeF(size.width() / 96.0, size.height() / 96.0), QPageSize::Inch));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setTitle(graph.windowTitle());
      QPainter painter(&pdf);
      drawn = paint(painter);
      break;
    }
  }
  if (!drawn) return QStringLiteral("the picture could not be drawn");
  int err = file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // Commit runs only after a successful write; either error code is turned into text by strerror.
  if (err == 0) err = file.Commit();
  if (err != 0) return QString::fromLocal8Bit(std::strerror(err));
  return std::nullopt;
}

void SaveGraphPicture(AppContext& app, QWidget* parent, FileDialogSettings& dialog, FrmGraph& graph) {
  if (!app.platform.fileDialog->ShowSave(parent, dialog)) return;
  QString path = QString::fromStdString(dialog.fileName);
  std::optional<PictureFormat> format = PictureFormatOf(path);
  if (!format) {
    // A filter index outside 0 to 2 falls back to PNG.
    const int chosen = dialog.filterIndex >= 0 && dialog.filterIndex < 3 ? dialog.filterIndex : 0;
    format = static_cast<PictureFormat>(chosen);
    // Only a name with no extension gets one: "graph" under the PDF filter becomes "graph.pdf",
    // while an unknown extension is kept and the filter's format is used.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(kExtensions[chosen]);
  }
  // The dialog settings keep the final name, extension included.
  dialog.fileName = path.toStdString();
  if (const std::optional<QString> why = WriteGraphPicture(graph, dialog.fileName, *format))
    app.platform.messages->ShowMessage(
        parent, UserMessage{"Unable to save the image to " + dialog.fileName + ": " + why->toStdString(),
                            "Pindaro Graph", MessageIcon::Error});
}

}  // namespace pindaro
