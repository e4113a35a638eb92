// Where each window was left: its client area's place and size are kept when
// it goes out of sight and given back the first time a window of its name is
// shown again, on this run or the next.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

namespace pindaro {

// A window's frame at `frame` as it may stand on screens with these free
// areas (the primary first): left where it is while enough of its title bar
// lies on one of them to take hold of and it is no larger than all of them
// together, else moved wholly onto the screen it overlaps most, or the
// nearest, and made smaller when that is too small.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& areas);

// A window of the program's own, every one named "frm…"; not a message box
// or a file dialog.
bool IsProgramWindow(const QObject* object);

// True once a window has been given back a place it was left at, so that a
// window which places itself on its first show lets it stand.
bool HasRestoredPlace(const QWidget* window);

// Watches every window of the program for the whole application: installed once on the application object.
class WindowPlaces : public QObject {
 public:
  using QObject::QObject;

  // The settings key under which a window of this name is kept.
  static QString Key(const QString& windowName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pindaro
