#pragma once

#include <QList>

class QWidget;

// Tab order by what the user sees rather than by when the widgets were made: the app builds and
// rebuilds parts of its cards long after the rest (details of a card scrolled to, a group opened),
// which Qt's focus chain would visit last. Main thread only.
namespace TabStops {

// Whether Tab may stop at `widget`: it takes Tab focus, is enabled, shown and not empty, and
// hands its focus to no proxy.
bool isStop(const QWidget *widget);

// Sorts `widgets` (descendants of `frame`) as they read: line by line from the top and, on a
// line, from the left. Two widgets share a line when the middle of one lies within the other's
// height, so controls of different heights centred on a row read left to right.
void sortInReadingOrder(QList<QWidget *> &widgets, const QWidget *frame);

// Gives the focus to `widget` for Tab (or Backtab) and scrolls every scroll area around it so it
// shows.
void focus(QWidget *widget, bool next);

} // namespace TabStops
