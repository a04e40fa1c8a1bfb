#pragma once

#include "hash/Algorithm.h"

#include <QMenu>

#include <vector>

class QAction;

// The choice of extra Hash columns: one checkable entry per algorithm the window offers, titled
// and ordered as the algorithm group lists them. The list header's context menu shows it, and a
// View menu may hang it as a submenu (the same object, so every place shows one choice). The chosen
// algorithm is in the Hash column anyway: its entry is checked and disabled while it is chosen, and
// the user's tick for it is kept.
class TAlgorithmColumnsMenu : public QMenu {
    Q_OBJECT

public:
    explicit TAlgorithmColumnsMenu(QWidget* parent);

    // The ticked algorithms, the chosen one's tick included.
    TAlgorithmSet Ticked() const { return FTicked; }
    // Ticks these, without the signal.
    void SetTicked(TAlgorithmSet algorithms);
    // The algorithm of the Hash column.
    void SetChosen(TAlgorithm algorithm);
    // The algorithms the extra columns show: the ticked ones but the chosen, in the table's order.
    std::vector<TAlgorithm> Shown() const;
    QAction* EntryOf(TAlgorithm algorithm) const;

signals:
    // The user ticked or unticked an entry.
    void TickedChanged();

private:
    void ShowTicks();

    TAlgorithmMap<QAction*> FEntries;
    TAlgorithmSet FTicked;
    TAlgorithm FChosen = TAlgorithm::MD5;
};
