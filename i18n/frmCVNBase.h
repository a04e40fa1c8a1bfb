#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

class QEventLoop;
class QLabel;

// The common base of the program's windows: the system's message font, and translated texts
// looked up under the window's own class name.
class TCVNBaseForm : public QWidget {
    Q_OBJECT

public:
    // Modal results, as the modal windows report them.
    static constexpr int mrNone = 0;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Always a top-level window; pass Qt::Dialog for a dialog owned by `parent`.
    explicit TCVNBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TCVNBaseForm() override;

    // ReadLangString under the most derived class's name.
    QString Translate(const QString& key, const QString& defaultValue) const;

    // Shows the window application-modal and returns its modal result once it closes
    // (mrCancel when it is closed without one).
    int ShowModal();

    int ModalResult() const { return FModalResult; }
    // Sets the result and closes a modal window.
    void SetModalResult(int result);

protected:
    // Makes every label of the window show its text as written: markup that a language file
    // puts in a caption is not interpreted, so it can neither stall the start (nested markup
    // costs exponential time to lay out) nor change the window's look. Labels that show markup
    // of their own, with translated parts escaped, are named in except.
    void ShowLabelsAsPlainText(std::initializer_list<const QLabel*> except = {});

    void hideEvent(QHideEvent* event) override;

private:
    int FModalResult = mrNone;
    QEventLoop* FModalLoop = nullptr;
};
