/*
 * Asks a yes-or-no warning question in a named, modal message box titled with the parent's window
 * title.
 */
#include "app/FormAnswers.h"

#include <QMessageBox>

bool AskUser(QWidget* parent, const QString& name, const QString& text) {
    QMessageBox question(QMessageBox::Warning, parent->windowTitle(), text,
                         QMessageBox::Yes | QMessageBox::No, parent);
    question.setObjectName(name);
    question.setTextFormat(Qt::PlainText); // file names, never markup
    // No is the default, so Enter answers no; only Yes returns true, and closing the box counts as
    // no.
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}
