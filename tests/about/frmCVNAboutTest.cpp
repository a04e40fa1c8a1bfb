/*
 * Tests the about dialog: its texts built in or from a language file, with and without an
 * executable version, its fixed size, fonts and icon, the links it hands to the replaceable
 * TCVNAboutForm::OpenLink, its link labels' hover colours, and the result each way of closing
 * returns. Each test builds its own form, and cleanup drops the language file and the version
 * override after every row, so each row starts from the built-in texts.
 */
#include "about/frmCVNAbout.h"
#include "i18n/unitCVNLanguages.h"
#include "platform/Executable.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>

class TAboutFormTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ReleaseLanguageFile();
        OverrideExecutableVersion(std::nullopt);
    }

    void texts_data() {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("expected");

        const QStringList plain = {"About...", "Author: Tovan Arlisk(tovan@corvanth.org)",
                                   "It's a freeware.", "&Ok"};
        const QStringList german = {"Über...", "Autorin: Tovan Arlisk(tovan@corvanth.org)",
                                    "Kostenlos.\r\nFür alle.", "&Gut"};
        QTest::newRow("built-in, with version")
            << false << "1.0.1.11" << (QStringList{"Version 1.0.1.11"} + plain);
        // An empty version hides the version label, so the first expected entry is empty rather
        // than a label text.
        QTest::newRow("built-in, without version") << false << "" << (QStringList{""} + plain);
        QTest::newRow("translated, with version")
            << true << "1.0.1.11" << (QStringList{"Fassung 1.0.1.11"} + german);
        QTest::newRow("translated, without version") << true << "" << (QStringList{""} + german);
    }

    // The version line first (empty when hidden), then the caption, author, comment and button.
    void texts() {
        QFETCH(bool, translated);
        QFETCH(QString, version);
        QFETCH(QStringList, expected);
        if (translated)
            QVERIFY(LoadLanguageFile(QStringLiteral(FIXTURES_DIR "/about-texts.txt")));
        OverrideExecutableVersion(version.toStdString());

        TCVNAboutForm form;
        // The version label shows exactly when a version is set.
        QCOMPARE(!form.VersionLabel->isHidden(), !version.isEmpty());
        // A hidden label's text is read as empty, so the one list compares both cases.
        const QStringList shown = {form.VersionLabel->isHidden() ? QString()
                                                                 : form.VersionLabel->text(),
                                   form.windowTitle(), form.AuthorLabel->text(),
                                   form.CommentLabel->text(), form.OKButton->text()};
        QCOMPARE(shown, expected);
        QCOMPARE(form.ProductLabel->text(), QStringLiteral("Corvanth"));
        QCOMPARE(form.SiteLabel->text(), QStringLiteral("https://corvanth.org/"));
        // Labels take the size of their text.
        QCOMPARE(form.AuthorLabel->size(), form.AuthorLabel->sizeHint());
    }

    void looks() {
        TCVNAboutForm form;
        QCOMPARE(form.minimumSize(), QSize(369, 203));
        QCOMPARE(form.maximumSize(), QSize(369, 203));
        QCOMPARE(form.OKButton->geometry(), QRect(280, 168, 75, 25));
        QVERIFY(!form.ProgramIcon->pixmap().isNull());
        const QFont product = form.ProductLabel->font();
        QCOMPARE(product.family(), QStringLiteral("Arial"));
        QVERIFY(product.bold());
        QCOMPARE(product.pointSize(), 18);
        QCOMPARE(form.AuthorLabel->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form.SiteLabel->cursor().shape(), Qt::PointingHandCursor);
    }

    void links() {
        // Stands in for the system: records the links that the dialog hands over.
        QStringList opened;
        const auto system = TCVNAboutForm::OpenLink;
        TCVNAboutForm::OpenLink = [&opened](const QString& link) { opened << link; };
        TCVNAboutForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTest::mouseClick(form.AuthorLabel, Qt::LeftButton);
        QTest::mouseClick(form.SiteLabel, Qt::LeftButton);
        // The expected list has only two links, so a click on the comment label must hand nothing
        // over.
        QTest::mouseClick(form.CommentLabel, Qt::LeftButton);
        // Restored before the comparison: a failing QCOMPARE returns from the slot, and it would
        // otherwise leave installed a lambda that holds a reference to this function's local list.
        TCVNAboutForm::OpenLink = system;
        QCOMPARE(opened, QStringList({"mailto:tovan@corvanth.org", form.SiteLabel->text()}));
    }

    void hoverColours() {
        TCVNAboutForm form;
        const QColor hot = form.palette().color(QPalette::Link);
        const QColor text = form.palette().color(QPalette::WindowText);
        // Distinct colours are needed, or the hover checks below would pass without any change.
        QVERIFY(hot != text);
        const auto colour = [](const QLabel* label) {
            return label->palette().color(QPalette::WindowText);
        };

        for (QLabel* link : {form.AuthorLabel, form.SiteLabel}) {
            // The other label must keep the plain colour while this one is hovered, so a hover
            // recolours only the label under the pointer.
            QLabel* other = link == form.AuthorLabel ? form.SiteLabel : form.AuthorLabel;
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(link, &enter);
            QCOMPARE(colour(link), hot);
            QCOMPARE(colour(other), text);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            // Leave restores the plain colour, so each pass of the loop starts with both labels
            // plain.
            QCOMPARE(colour(link), text);
        }
    }

    void closing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << TCVNBaseForm::mrOk;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << TCVNBaseForm::mrOk;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << TCVNBaseForm::mrOk;
        // 0 and -1 are not key codes: 0 marks a click on the OK button and -1 closing the window
        // directly, which alone gives mrCancel.
        QTest::newRow("OK button") << 0 << TCVNBaseForm::mrOk;
        QTest::newRow("close box") << -1 << TCVNBaseForm::mrCancel;
    }

    void closing() {
        QFETCH(int, key);
        QFETCH(int, result);
        TCVNAboutForm form;
        // Answers once the dialog shows; ShowModal returns after it closed.
        QTimer answer;
        connect(&answer, &QTimer::timeout, &form, [&] {
            // The timer ticks every 10 ms, including before ShowModal has shown the dialog; those
            // ticks do nothing.
            if (!form.isVisible())
                return;
            // Stopped first, so a later tick cannot answer a second time while the dialog is
            // closing.
            answer.stop();
            // Keys go to the focused child, as a user's would, and to the form itself when nothing
            // has focus.
            if (key > 0)
                QTest::keyClick(form.focusWidget() != nullptr ? form.focusWidget() : &form,
                                Qt::Key(key));
            else if (key == 0)
                QTest::mouseClick(form.OKButton, Qt::LeftButton);
            else
                form.close();
        });
        answer.start(10);
        // ShowModal runs its own event loop, so the timer's answer runs inside it and the call
        // returns only once the dialog has closed.
        QCOMPARE(form.ShowModal(), result);
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(TAboutFormTest)
#include "frmCVNAboutTest.moc"
