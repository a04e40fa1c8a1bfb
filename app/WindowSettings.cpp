/*
 * Reads and writes the main window's settings, and fits a saved window geometry onto the present
 * screens. Reading goes value by value: each number is parsed from text and checked against its
 * range, and a missing, malformed or out-of-range value keeps TWindowSettings' default instead of
 * failing the whole read. Writing stores the same keys, with the columns as one comma-joined text
 * of algorithm names in Algorithms() order. PlacedGeometry clamps the size between the minimum and
 * the largest screen, keeps the saved position if the strip along the top edge is on some screen,
 * and otherwise centres the window on the primary screen.
 */
#include "app/WindowSettings.h"

#include "hash/Algorithm.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// The part of a window that must be on a screen for the user to grab and move it.
constexpr int GripHeight = 24;
constexpr int GripWidth = 48;

std::optional<int> ReadInt(const QSettings& settings, const QString& key, int low, int high) {
    bool ok = false;
    // Going through toString accepts values stored either as numbers or as text.
    const int value = settings.value(key).toString().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

TWindowSettings ReadWindowSettings(const QSettings& settings) {
    TWindowSettings values;
    // An item no algorithm has gives the default, as a damaged value does.
    const std::optional<int> item = ReadInt(settings, QStringLiteral("Algorithm"), 0, INT_MAX);
    // The value is kept only when AlgorithmOfWindowItem knows the item.
    if (item && AlgorithmOfWindowItem(*item) != nullptr)
        values.Algorithm = *item;
    // Written as one text; an INI file edited by hand may hold the names unquoted, as a list.
    const QStringList columns =
        settings.value(QStringLiteral("Columns")).toStringList().join(u',').split(u',');
    for (const QString& name : columns)
        if (const TAlgorithmInfo* row = AlgorithmNamed(name.trimmed().toStdString());
            row != nullptr && row->WindowItem)
            values.Columns.Add(row->Id);
    values.Case = ReadInt(settings, QStringLiteral("Case"), 0, 1).value_or(0);
    values.Encoding = ReadInt(settings, QStringLiteral("Encoding"), 0, 2).value_or(0);
    values.Page = ReadInt(settings, QStringLiteral("Page"), 0, 1).value_or(0);

    // Far beyond any desktop, but small enough that no sum of them overflows.
    constexpr int Limit = 1 << 20;
    const auto left = ReadInt(settings, QStringLiteral("Window/Left"), -Limit, Limit);
    const auto top = ReadInt(settings, QStringLiteral("Window/Top"), -Limit, Limit);
    const auto width = ReadInt(settings, QStringLiteral("Window/Width"), 1, Limit);
    const auto height = ReadInt(settings, QStringLiteral("Window/Height"), 1, Limit);
    // Geometry stays empty unless all four parts are valid, so a partly stored rectangle is never
    // used.
    if (left && top && width && height)
        values.Geometry = QRect(*left, *top, *width, *height);
    values.Maximized = ReadInt(settings, QStringLiteral("Window/Maximized"), 0, 1).value_or(0) == 1;

    values.AddFolder = settings.value(QStringLiteral("AddFolder")).toString();
    return values;
}

void WriteWindowSettings(QSettings& settings, const TWindowSettings& values) {
    settings.setValue(QStringLiteral("Algorithm"), values.Algorithm);
    QStringList columns;
    for (const TAlgorithmInfo& row : Algorithms())
        if (values.Columns.Has(row.Id))
            columns << QString::fromUtf8(row.Name);
    settings.setValue(QStringLiteral("Columns"), columns.join(QLatin1Char(',')));
    settings.setValue(QStringLiteral("Case"), values.Case);
    settings.setValue(QStringLiteral("Encoding"), values.Encoding);
    settings.setValue(QStringLiteral("Page"), values.Page);
    // With no geometry, the four keys are left as they were, not removed.
    if (values.Geometry) {
        settings.setValue(QStringLiteral("Window/Left"), values.Geometry->x());
        settings.setValue(QStringLiteral("Window/Top"), values.Geometry->y());
        settings.setValue(QStringLiteral("Window/Width"), values.Geometry->width());
        settings.setValue(QStringLiteral("Window/Height"), values.Geometry->height());
    }
    settings.setValue(QStringLiteral("Window/Maximized"), values.Maximized ? 1 : 0);
    settings.setValue(QStringLiteral("AddFolder"), values.AddFolder);
}

QRect PlacedGeometry(const QRect& saved, QSize minimum, const QList<QRect>& screens,
                     const QRect& primary) {
    int widest = minimum.width();
    int tallest = minimum.height();
    for (const QRect& screen : screens) {
        widest = std::max(widest, screen.width());
        tallest = std::max(tallest, screen.height());
    }
    // For example, a saved window of 5000 by 200, with a 1920 by 1080 screen and a minimum of 400
    // by 300, becomes 1920 by 300.
    const QSize size(std::clamp(saved.width(), minimum.width(), widest),
                     std::clamp(saved.height(), minimum.height(), tallest));
    const QRect placed(saved.topLeft(), size);
    const QRect grip(placed.x(), placed.y(), placed.width(), GripHeight);
    for (const QRect& screen : screens) {
        const QRect seen = grip.intersected(screen);
        // A screen counts when it shows the full grip height and at least GripWidth pixels of its
        // width, or the whole width of a narrower window; a window showing 30 pixels of its top
        // edge is moved.
        if (seen.width() >= std::min(GripWidth, grip.width()) && seen.height() >= GripHeight)
            return placed;
    }
    QRect centred(QPoint(), size);
    centred.moveCenter(primary.center());
    // A window larger than the screen keeps its top-left corner on it.
    centred.moveTopLeft(
        QPoint(std::max(centred.left(), primary.left()), std::max(centred.top(), primary.top())));
    return centred;
}
