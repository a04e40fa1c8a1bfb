/*
 * Gathers a group box's direct radio buttons into an exclusive QButtonGroup, with ids in child
 * order, and lays them out column by column whenever the box is resized or its font changes.
 * ReserveBottom shrinks the area used, and ClearChoice leaves the group with no checked button.
 */
#include "app/RadioGroup.h"

#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QGroupBox* box, int columns)
    : QObject(box), Buttons(new QButtonGroup(this)), Box(box), Columns(columns) {
    int id = 0;
    // The ids follow findChildren's order of direct children, so radio buttons nested deeper are
    // not part of the group.
    for (QRadioButton* item : box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        Buttons->addButton(item, id++);
    box->installEventFilter(this);
    ArrangeItems();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Box && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        ArrangeItems();
    return QObject::eventFilter(watched, event);
}

void TRadioGroup::ReserveBottom(int pixels) {
    FReservedBottom = pixels;
    ArrangeItems();
}

void TRadioGroup::ClearChoice() {
    if (QAbstractButton* checked = Buttons->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted for this one call.
        Buttons->setExclusive(false);
        checked->setChecked(false);
        Buttons->setExclusive(true);
    }
}

void TRadioGroup::ArrangeItems() {
    const int count = Count();
    if (count == 0)
        return;
    // Column by column, the items share the height inside the frame evenly.
    const QRect inside = Box->contentsRect().adjusted(0, 0, 0, -FReservedBottom);
    // This rounds up; for example, 5 items in 2 columns gives 3 per column, with items 0 to 2 in
    // the first column and 3 and 4 in the second.
    const int perColumn = (count + Columns - 1) / Columns;
    const int itemWidth = (Box->width() - 10) / Columns;
    const int itemHeight = inside.height() / perColumn;
    // The height left over by the integer division is split above and below, which centres the
    // items vertically.
    const int top = inside.top() + inside.height() % perColumn / 2;
    for (int i = 0; i < count; ++i)
        Item(i)->setGeometry(i / perColumn * itemWidth + 8, i % perColumn * itemHeight + top,
                             itemWidth, itemHeight);
}
