// "Save Image As..." of the graph: PNG, SVG or PDF, as the file's extension
// says, else as the dialog's filter chose; a name without an extension gets
// the filter's. Written whole or not at all.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace pindaro {

struct AppContext;
struct FileDialogSettings;
class FrmGraph;

enum class PictureFormat { Png, Svg, Pdf };

// The format `path` names by its extension (any case); none for another one.
std::optional<PictureFormat> PictureFormatOf(const QString& path);

// Writes the graph's picture to `path` in `format`, drawn to `size` when one
// is given (the window's own otherwise); the reason on failure.
std::optional<QString> WriteGraphPicture(FrmGraph& graph, const QString& path, PictureFormat format, QSize size = {});

void SaveGraphPicture(AppContext& app, QWidget* parent, FileDialogSettings& dialog, FrmGraph& graph);

}  // namespace pindaro
