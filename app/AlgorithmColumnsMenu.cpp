/*
 * Keeps the user's ticks in FTicked and the Hash column's algorithm in FChosen, shown as a menu of
 * checkable actions. The constructor makes one action per algorithm that has a WindowItem;
 * toggling one updates FTicked and emits TickedChanged. SetTicked and SetChosen change the state
 * without the signal and call ShowTicks to redraw the checks.
 */
#include "app/AlgorithmColumnsMenu.h"

#include <QAction>

#include <algorithm>

TAlgorithmColumnsMenu::TAlgorithmColumnsMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("AlgorithmColumnsMenu"));
    std::vector<const TAlgorithmInfo*> offered;
    for (const TAlgorithmInfo& row : Algorithms())
        if (row.WindowItem)
            offered.push_back(&row);
    // The menu is ordered by WindowItem, while Shown keeps the order of Algorithms().
    std::sort(offered.begin(), offered.end(), [](const TAlgorithmInfo* a, const TAlgorithmInfo* b) {
        return *a->WindowItem < *b->WindowItem;
    });
    for (const TAlgorithmInfo* row : offered) {
        QAction* entry = addAction(QString::fromUtf8(row->Title));
        entry->setObjectName(QStringLiteral("AlgorithmColumn.") + QString::fromUtf8(row->Name));
        entry->setCheckable(true);
        // The id is captured by value, so each slot adds or removes exactly its own algorithm.
        const TAlgorithm algorithm = row->Id;
        connect(entry, &QAction::triggered, this, [this, algorithm](bool checked) {
            if (checked)
                FTicked.Add(algorithm);
            else
                FTicked.Remove(algorithm);
            emit TickedChanged();
        });
        FEntries[algorithm] = entry;
    }
    ShowTicks();
}

void TAlgorithmColumnsMenu::SetTicked(TAlgorithmSet algorithms) {
    FTicked = algorithms;
    ShowTicks();
}

void TAlgorithmColumnsMenu::SetChosen(TAlgorithm algorithm) {
    FChosen = algorithm;
    ShowTicks();
}

std::vector<TAlgorithm> TAlgorithmColumnsMenu::Shown() const {
    std::vector<TAlgorithm> shown;
    for (const TAlgorithmInfo& row : Algorithms())
        if (FTicked.Has(row.Id) && row.Id != FChosen && FEntries[row.Id] != nullptr)
            shown.push_back(row.Id);
    return shown;
}

QAction* TAlgorithmColumnsMenu::EntryOf(TAlgorithm algorithm) const {
    return FEntries[algorithm];
}

void TAlgorithmColumnsMenu::ShowTicks() {
    for (const TAlgorithmInfo& row : Algorithms())
        if (QAction* entry = FEntries[row.Id]) {
            // The chosen algorithm shows checked and disabled whatever FTicked holds, and FTicked
            // keeps the user's own tick for when another algorithm is chosen.
            entry->setChecked(FTicked.Has(row.Id) || row.Id == FChosen);
            entry->setEnabled(row.Id != FChosen);
        }
}
