#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "hash/Algorithm.h"

#include <optional>

class QSettings;

// What the main window keeps between runs. Each value is read on its own: one that is missing,
// of the wrong kind or out of range gives its default, so a damaged file never stops a start.
struct TWindowSettings {
    int Algorithm = 4; // the item of the window's algorithm group
    // The algorithms ticked for extra Hash columns; kept by name, so that an unknown one (from
    // another version) is passed over.
    TAlgorithmSet Columns;
    int Case = 0;
    int Encoding = 0;
    int Page = 0;
    // The window's client area on the desktop, as last shown in its normal state.
    std::optional<QRect> Geometry;
    bool Maximized = false;
    // The folder the Add dialog last took files from; empty for the dialog's own choice.
    QString AddFolder;
};

TWindowSettings ReadWindowSettings(const QSettings& settings);
void WriteWindowSettings(QSettings& settings, const TWindowSettings& values);

// Where a window with saved client area `saved` goes: the saved place with its size kept between
// the minimum and the largest screen's available area, unless its top strip would not be on any
// of the screens' available areas; then the size alone is kept and the window is centred on
// `primary`. Runtime cost O(number of screens).
QRect PlacedGeometry(const QRect& saved, QSize minimum, const QList<QRect>& screens,
                     const QRect& primary);
