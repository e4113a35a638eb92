// What happened to the loaded data, for the windows that show it: each
// follows these signals instead of being told by the command that loaded.
#pragma once

#include <QObject>
#include <QString>

namespace pindaro {

class DataEvents : public QObject {
  Q_OBJECT
 signals:
  // A load replaced the loaded data whole (or a link started a new capture);
  // the store's generation moved on.
  void replaced();
  // Frames from a link joined the loaded capture.
  void appended();
  // A file the user opened is loaded: a WOD file, a capture or a frame
  // archive (not a pass being heard).
  void fileOpened(const QString& path);
  // The channel limits were read again: what shows levels shows them anew.
  void limitsChanged();
  // A move of the WOD Data File window or the Rudak Telemetry Data window put
  // another record or frame on show (gCurrentRecord).
  void cursorMoved();
};

}  // namespace pindaro
