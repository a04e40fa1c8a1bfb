/*
 * Qt Test suite that drives the main window through its controls and checks what it shows. Each
 * test builds its own window: init gives every test a fresh settings sandbox, and cleanup releases
 * any loaded language file before dropping that sandbox. Helpers find children by object name and
 * abort the run when one is missing. Another helper reads the match picture by its colours, and a
 * third gathers every translated caption in one fixed order, so a window's whole language can be
 * compared as one list. Data-driven slots pair with their _data rows through QFETCH, and window
 * placement is also checked directly on invented screens.
 */
#include "app/frmCVNMain.h"
#include "RefereeDigest.h"
#include "SettingsSandbox.h"
#include "about/frmCVNAbout.h"
#include "app/AlgorithmColumnsMenu.h"
#include "app/HelpWindow.h"
#include "app/WindowSettings.h"
#include "filelist/FileListModel.h"
#include "hash/Algorithm.h"
#include "i18n/unitCVNLanguages.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

// Looks a child up by object name; findChild searches the whole subtree. A missing control ends
// the whole run through qFatal instead of returning null, so every caller may dereference the
// result without a check.
template <class T>
T* Child(QObject* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    if (child == nullptr)
        qFatal("no control named %s", qPrintable(name));
    return child;
}

// Shorthand for Child with a C-string name.
QLineEdit* Edit(QObject* root, const char* name) {
    return Child<QLineEdit>(root, QLatin1String(name));
}

// Builds the item's object name from the group name, the word Item and the index: group
// "CaseGroup" with index 1 gives "CaseGroupItem1".
QRadioButton* Item(QObject* root, const char* group, int index) {
    return Child<QRadioButton>(root,
                               QStringLiteral("%1Item%2").arg(QLatin1String(group)).arg(index));
}

// The values travel through the data tables as int(Tick) and come back as TIndicator(expected), so
// the int columns hold these enumerator values.
enum TIndicator { Hidden, Tick, Cross };

// Hidden, or which picture shows: the tick is green, the cross red, and the magenta background
// must not show at all.
TIndicator IndicatorState(const QLabel* image) {
    // A hidden label counts as Hidden before any pixel is read.
    if (image->isHidden())
        return Hidden;
    // Converting to ARGB32 makes pixelColor report alpha, which the loop uses to skip transparent
    // pixels.
    const QImage picture = image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int green = 0;
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Fully transparent pixels are outside the drawn shape and count for neither side.
            if (c.alpha() == 0)
                continue;
            if (c == QColor(255, 0, 255))
                qFatal("the indicator shows its magenta background");
            // A pixel is green when its green exceeds its red by more than 60: (30, 180, 40)
            // counts, a grey (128, 128, 128) does not.
            green += c.green() > c.red() + 60 ? 1 : 0;
            // Red also needs blue below 128, so a pinkish pixel such as (220, 60, 200) counts for
            // neither; (200, 40, 30) counts as red.
            red += c.red() > c.green() + 60 && c.blue() < 128 ? 1 : 0;
        }
    // A tie, including no coloured pixels at all, means the picture is neither, and the run stops.
    if (green == red)
        qFatal("the indicator shows neither tick nor cross");
    return green > red ? Tick : Cross;
}

// Every text that FormCreate translates, in its order.
QStringList Texts(const TCVNMainForm& form) {
    // Collects the captions in the order the window translates them; startState and
    // translatedTexts compare the result element by element, so this order and their lists must
    // change together.
    QStringList texts;
    // Reads the "text" property, which both labels and buttons have. Child takes a non-const
    // QObject*, hence the const_cast of the const form.
    const auto caption = [&](const char* name) {
        QObject* control = Child<QWidget>(const_cast<TCVNMainForm*>(&form), QLatin1String(name));
        texts << control->property("text").toString();
    };
    // Adds a group's title followed by the text of each of its first count items.
    const auto group = [&](const char* name, int count) {
        texts << Child<QGroupBox>(const_cast<TCVNMainForm*>(&form), QLatin1String(name))->title();
        for (int i = 0; i < count; ++i)
            texts << Item(const_cast<TCVNMainForm*>(&form), name, i)->text();
    };
    caption("AboutButton");
    caption("ExitButton");
    // The two page tabs: the file page first, then the text page.
    texts << form.PageControl->tabText(0) << form.PageControl->tabText(1);
    group("AlgorithmGroup", 5);
    group("CaseGroup", 2);
    texts << form.AddButton->toolTip() << form.DeleteButton->toolTip()
          << form.CleanUpButton->toolTip();
    caption("FileComparisonLabel");
    caption("FileLabel");
    // Header columns 1 to 4 only; column 0 is the hidden one with an empty title.
    for (int column = 1; column <= 4; ++column)
        texts << form.FileListView->model()->headerData(column, Qt::Horizontal).toString();
    caption("FileResultLabel");
    group("EncodingGroup", 3);
    caption("TextComparisonLabel");
    caption("TextLabel");
    caption("TextResultLabel");
    // Separators carry no caption, so they are left out.
    for (const QAction* item : form.FileListMenu->actions())
        if (!item->isSeparator())
            texts << item->text();
    // Menu titles of the bar, then the four bar commands that are not in the context menu.
    for (const QMenu* menu : {form.FileMenu, form.EditMenu, form.ViewMenu, form.HelpMenu})
        texts << menu->title();
    for (const QAction* item : {form.ExitItem, form.ClearListItem, form.HelpItem, form.AboutItem})
        texts << item->text();
    return texts;
}

// The result the default algorithm item (index 4) gives for the text "abc", in upper case; tests
// that need lower case call toLower on it.
const QString DigestOfAbc = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");

} // namespace

// QtTest runs the private slots in declaration order and calls init before and cleanup after each
// one, so every test starts with an empty settings store and no language loaded.
class TMainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TSettingsSandbox> FSettings;

private slots:
    // A fresh sandbox per test, so what one window saves on closing is never read by the next
    // test.
    void init() { FSettings = std::make_unique<TSettingsSandbox>(); }
    // A language file loaded by translatedTexts, accessibleNames, hostileCaptions, menuBar or
    // germanFileDialog is released here, so the next test starts in English.
    void cleanup() {
        ReleaseLanguageFile();
        FSettings.reset();
    }

    // The default state a window has with no saved settings and no language file.
    void startState() {
        TCVNMainForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Corvanth"));
        QVERIFY(!form.windowIcon().isNull());
        // The menu bar is added above the specified client area, which keeps its minimum.
        const int bar = form.MainMenu->height();
        QVERIFY(bar > 0);
        // The minimum is the client area plus the menu bar: with a 22-pixel bar it is 400 × 358.
        QCOMPARE(form.minimumSize(), QSize(400, 336 + bar));
        QVERIFY(form.width() >= 610 && form.height() >= 336 + bar);
        QCOMPARE(form.MainMenu->geometry(), QRect(0, 0, form.width(), bar));
        QCOMPARE(form.PageControl->currentWidget(), form.FileTabSheet);
        QVERIFY(Item(&form, "AlgorithmGroup", 4)->isChecked());
        QVERIFY(Item(&form, "CaseGroup", 0)->isChecked());
        QVERIFY(Item(&form, "EncodingGroup", 0)->isChecked());
        for (const char* name : {"FileResultEdit", "FileComparisonEdit", "TextEdit",
                                 "TextResultEdit", "TextComparisonEdit"}) {
            QVERIFY2(Edit(&form, name)->text().isEmpty(), name);
            // INT_MAX means no length cap. QLineEdit's default of 32767 would cut the textHash row
            // of 40000 characters.
            QCOMPARE(Edit(&form, name)->maxLength(), INT_MAX);
        }
        QVERIFY(form.FileResultEdit->isReadOnly() && form.TextResultEdit->isReadOnly());
        QVERIFY(form.FileImage->isHidden() && form.TextImage->isHidden());
        QVERIFY(form.AddButton->isEnabled());
        QVERIFY(!form.DeleteButton->isEnabled());
        QVERIFY(!form.CleanUpButton->isEnabled());
        QVERIFY(form.acceptDrops());
        // The English captions, in the order Texts collects them.
        QCOMPARE(Texts(form), QStringList({"&About...",
                                           "E&xit",
                                           "&File",
                                           "&Text",
                                           "Hash algorithms",
                                           "CRC32",
                                           "SHA-1",
                                           "SHA-256",
                                           "SHA-512",
                                           "MD5",
                                           "Result case",
                                           "Upper",
                                           "Lower",
                                           "Add",
                                           "Delete",
                                           "Clean up",
                                           "Result comparison:",
                                           "Files to hash:",
                                           "#",
                                           "Filename",
                                           "Status",
                                           "Hash",
                                           "Hash result:",
                                           "Encoding",
                                           "ANSI",
                                           "Unicode",
                                           "UTF8",
                                           "Result comparison:",
                                           "Text to hash:",
                                           "Hash result:",
                                           "&Add files...",
                                           "Add fo&lder...",
                                           "&Verify checksum file...",
                                           "&Copy as checksum lines",
                                           "Copy &digests",
                                           "Open containing &folder",
                                           "&Save checksums...",
                                           "Hash c&olumns",
                                           "&Hash again",
                                           "&Remove",
                                           "Stop",
                                           "F&ile",
                                           "&Edit",
                                           "&View",
                                           "&Help",
                                           "E&xit",
                                           "C&lear list",
                                           "&Help",
                                           "&About..."}));

        const QAbstractItemModel* list = form.FileListView->model();
        QCOMPARE(list->rowCount(), 0);
        // Five columns: the hidden one, number, name, status and digest.
        QCOMPARE(list->columnCount(), 5);
        QVERIFY(list->headerData(0, Qt::Horizontal).toString().isEmpty());
        // Only the horizontal bits of the alignment are compared, so a vertical flag in the role's
        // value does not matter.
        QCOMPARE(list->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        // Several rows can be chosen at once, whole rows are selected, and no cell can be edited.
        QCOMPARE(form.FileListView->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.FileListView->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.FileListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Builds 2 samples × 3 encodings × 5 algorithms = 30 rows, then 5 special rows, 35 in all; a
    // row name reads like "abc UTF8 MD5".
    void textHash_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("expected");

        const char* encodings[] = {"ANSI", "Unicode", "UTF8"};
        const char* algorithms[] = {"CRC32", "SHA-1", "SHA-256", "SHA-512", "MD5"};
        // For each sample text, its bytes and its CRC32 text under each encoding, in the order of
        // the EncodingGroup items.
        struct TSample {
            QString text;
            QByteArray bytes[3];
            const char* crc[3];
        };
        // For "abc" the ANSI and UTF8 bytes are identical, so both expect the same CRC, 55129B27.
        const TSample samples[] = {
            {QStringLiteral("é"),
             {QByteArray("\xE9"), QByteArray("\xE9\x00", 2), QByteArray("\xC3\xA9")},
             {"810C755D", "71111B49", "D49F5DCA"}},
            {QStringLiteral("abc"),
             {QByteArray("abc"), QByteArray("a\0b\0c\0", 6), QByteArray("abc")},
             {"55129B27", "0778199F", "55129B27"}},
        };
        // Algorithm 0 takes its literal CRC text, and every other algorithm takes RefereeDigest of
        // the sample's bytes under that encoding.
        for (const TSample& sample : samples)
            for (int encoding = 0; encoding < 3; ++encoding)
                for (int algorithm = 0; algorithm < 5; ++algorithm)
                    QTest::addRow("%s %s %s", qPrintable(sample.text), encodings[encoding],
                                  algorithms[algorithm])
                        << sample.text << encoding << algorithm
                        << (algorithm == 0 ? QString::fromLatin1(sample.crc[encoding])
                                           : RefereeDigest(algorithm, sample.bytes[encoding]));

        // The plain digits under ANSI with CRC32.
        QTest::newRow("check digits") << "123456789" << 0 << 0 << "7DC08C09";
        // An eight-digit result that starts with zeros; textHash also checks its length, so zeros
        // may not be dropped.
        QTest::newRow("CRC32 with leading zeros") << "5" << 2 << 0 << "0039C88C";
        // A character outside Latin-1 that ANSI still carries as one byte, hashed with MD5.
        QTest::newRow("euro sign in code page 1252") << "€" << 0 << 4 << RefereeDigest(4, "\x80");
        // A character beyond U+FFFF takes two UTF-16 units, and all four bytes are hashed.
        QTest::newRow("surrogate pair")
            << "\U0001F600" << 1 << 1 << RefereeDigest(1, QByteArray("\x3D\xD8\x00\xDE", 4));
        // 40000 characters, more than QLineEdit's default limit of 32767; toLatin1 gives the same
        // bytes as UTF-8 for 'x'.
        const QString longText(40000, QLatin1Char('x'));
        QTest::newRow("beyond 32767 characters")
            << longText << 2 << 2 << RefereeDigest(2, longText.toLatin1());
    }

    // The text is entered first, so the encoding and algorithm clicks must hash it again.
    void textHash() {
        // QFETCH pulls the current row's values by column name and type.
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(int, algorithm);
        QFETCH(QString, expected);
        // Hex digits per algorithm index: 32, 160, 256 and 512 bits divided by 4, and 32 for index
        // 4.
        const int digestLength[] = {8, 40, 64, 128, 32};

        TCVNMainForm form;
        form.TextEdit->setText(text);
        // Clicking an already checked radio button still emits clicked, so encoding 0 and
        // algorithm 4 also pass through the click path.
        Item(&form, "EncodingGroup", encoding)->click();
        Item(&form, "AlgorithmGroup", algorithm)->click();
        QCOMPARE(form.TextResultEdit->text(), expected);
        // The length check also catches a CRC whose leading zeros were dropped.
        QCOMPARE(form.TextResultEdit->text().size(), digestLength[algorithm]);
    }

    // Every row of the algorithm table that the window offers is chosen by its item, which
    // shows its digest; the items and the rows offered are the same.
    void everyOfferedAlgorithmIsReachable() {
        // Every algorithm row that has a WindowItem must be selectable in the window and must
        // produce DigestOfBuffer's digest of "abc".
        TCVNMainForm form;
        form.TextEdit->setText(QStringLiteral("abc"));
        int offered = 0;
        // Rows without a WindowItem are not offered by the window and are skipped.
        for (const TAlgorithmInfo& row : Algorithms()) {
            if (!row.WindowItem)
                continue;
            ++offered;
            // Items 0 to 4 are the radio buttons; higher items are entries of MoreAlgorithmsBox,
            // whose item data holds the WindowItem.
            if (*row.WindowItem < 5) {
                Item(&form, "AlgorithmGroup", *row.WindowItem)->click();
            } else {
                // An entry of the list below the buttons, chosen with the keyboard.
                auto* more = form.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"));
                more->setFocus();
                // Moves down one entry per key press, the way a user picks an entry, until the
                // entry's data is the row's item.
                while (more->currentData().toInt() != *row.WindowItem)
                    QTest::keyClick(more, Qt::Key_Down);
                // A choice from the list unchecks every one of the five buttons.
                QVERIFY(form.AlgorithmGroup->findChildren<QRadioButton*>().size() == 5);
                for (QRadioButton* button : form.AlgorithmGroup->findChildren<QRadioButton*>())
                    QVERIFY(!button->isChecked());
            }
            // Compared directly with the shown result, so every offered algorithm must give
            // DigestOfBuffer's text in the window's current case.
            QCOMPARE(form.TextResultEdit->text(),
                     QString::fromStdString(DigestOfBuffer(row.Id, "abc", 3)));
        }
        auto* more = form.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"));
        // The list has one entry that is no algorithm (index 0, the one a button click restores
        // below). Five buttons and a list of four entries give 5 + 4 − 1 = 8 offered rows.
        QCOMPARE(form.AlgorithmGroup->findChildren<QRadioButton*>().size() + more->count() - 1,
                 offered);
        // A button chosen again clears the list's choice.
        Item(&form, "AlgorithmGroup", 1)->click();
        // Clicking a button returns the list to that non-algorithm entry.
        QCOMPARE(more->currentIndex(), 0);
    }

    // Characters the encoding cannot carry are hashed as it carries them, and named beside the
    // result; the hint goes when they do.
    void textHintNamesWhatTheEncodingCannotCarry() {
        // Shown and exposed, because the hint's isVisible, eliding and geometry only make sense on
        // a laid-out window.
        TCVNMainForm form;
        form.show();
        form.PageControl->setCurrentWidget(form.TextTabSheet);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.TextHintLabel->isHidden());

        // Two characters cannot be carried, and one of them occurs twice; é can be carried.
        form.TextEdit->setText(QStringLiteral("a\u6F22\u0416\u6F22\u00E9?"));
        // Each character that cannot be carried is hashed as one '?' byte.
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(4, "a???\xE9?"));
        QVERIFY(form.TextHintLabel->isVisible());
        // Each character is named once, in order of first appearance, with its code point.
        const QString hint =
            QStringLiteral("Code page 1252 cannot represent: \u6F22 (U+6F22), \u0416 (U+0416)");
        QCOMPARE(form.TextHintLabel->accessibleName(), hint);
        QCOMPARE(form.TextHintLabel->toolTip(), hint);
        // Shown whole where there is room, else cut with an ellipsis.
        form.resize(1200, form.height());
        // QTRY waits, because the hint is elided again only after the resize has been laid out.
        QTRY_COMPARE(form.TextHintLabel->text(), hint);
        form.resize(400, form.height());
        // Too narrow for the whole hint, the text ends in U+2026, the ellipsis.
        QTRY_VERIFY(form.TextHintLabel->text().endsWith(QChar(0x2026)));
        // The hint's start, as much as the label's font fits.
        const QString shown = form.TextHintLabel->text();
        // chopped(1) drops the ellipsis; what remains must be a prefix of the full hint.
        QVERIFY2(shown.size() > 1 && hint.startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY(form.TextHintLabel->fontMetrics().horizontalAdvance(shown) <=
                form.TextHintLabel->width());
        // On the result label's line, after it, within the result's width.
        const QRect label = form.TextResultLabel->geometry();
        const QRect box = form.TextHintLabel->geometry();
        // The hint starts right of the result label and ends within the result edit's right edge.
        QVERIFY(box.left() > label.right() &&
                box.right() <= form.TextResultEdit->geometry().right());
        // The hint's box spans the label's vertical centre, so both sit on one line.
        QVERIFY(box.top() <= label.center().y() && box.bottom() >= label.center().y());

        Item(&form, "EncodingGroup", 2)->click(); // UTF-8 carries them
        QVERIFY(form.TextHintLabel->isHidden());
        // A lone high surrogate has no UTF-8 form, so the hint appears again even under UTF-8.
        form.TextEdit->setText(QString(QChar(0xD800)) + QStringLiteral("x")); // but no lone half
        QVERIFY(form.TextHintLabel->isVisible());
        // The lone half is named only by its code point, with no glyph before it.
        QCOMPARE(form.TextHintLabel->accessibleName(),
                 QStringLiteral("Code page 65001 cannot represent: (U+D800)"));
        Item(&form, "EncodingGroup", 1)->click(); // UTF-16 carries every unit
        QVERIFY(form.TextHintLabel->isHidden());
        Item(&form, "EncodingGroup", 0)->click();
        // Both characters exist in code page 1252, so ANSI needs no hint.
        form.TextEdit->setText(QStringLiteral("\u00E9\u20AC"));
        QVERIFY(form.TextHintLabel->isHidden());
    }

    // Each keystroke, the deletion and the paste must each give a new result without any button
    // press.
    void typingPastingAndDeletingRehash() {
        TCVNMainForm form;
        QTest::keyClicks(form.TextEdit, QStringLiteral("abc"));
        QCOMPARE(form.TextResultEdit->text(), DigestOfAbc);
        QTest::keyClick(form.TextEdit, Qt::Key_Backspace);
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(4, "ab"));

        form.TextEdit->clear();
        // An empty text gives an empty result, not the digest of zero bytes.
        QVERIFY(form.TextResultEdit->text().isEmpty());
        Item(&form, "AlgorithmGroup", 1)->click();
        // Changing the algorithm keeps an empty result for an empty text.
        QVERIFY(form.TextResultEdit->text().isEmpty());

        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        form.TextEdit->paste();
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(1, "abc"));
    }

    // A case change rewrites both results in place and never recomputes a comparison.
    void caseSwitch() {
        TCVNMainForm form;
        Item(&form, "AlgorithmGroup", 1)->click();
        form.TextEdit->setText(QStringLiteral("abc"));
        const QString upper = RefereeDigest(1, "abc");
        QCOMPARE(form.TextResultEdit->text(), upper);

        // The file side's comparison is made against another result; the new one then arrives
        // without a new comparison, which a change of case must not make either.
        form.FileResultEdit->setText(QStringLiteral("0"));
        form.FileComparisonEdit->setText(QStringLiteral("abcdef-Ä"));
        form.FileResultEdit->setText(QStringLiteral("ABCDEF-Ä"));
        // Although the two texts now differ only in case, no comparison ran, so the indicator
        // keeps Cross.
        QCOMPARE(IndicatorState(form.FileImage), Cross);

        Item(&form, "CaseGroup", 1)->click();
        QCOMPARE(form.TextResultEdit->text(), upper.toLower());
        // Only ASCII letters change case: "ABCDEF-Ä" becomes "abcdef-Ä", and the Ä stays as it is.
        QCOMPARE(form.FileResultEdit->text(), QStringLiteral("abcdef-Ä"));
        QCOMPARE(IndicatorState(form.FileImage), Cross);

        form.TextEdit->setText(QStringLiteral("abcd"));
        // After the switch, new results arrive already in lower case.
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(1, "abcd").toLower());

        Item(&form, "CaseGroup", 0)->click();
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(1, "abcd"));
        // Back to upper case restores the file result, with the Ä untouched both ways.
        QCOMPARE(form.FileResultEdit->text(), QStringLiteral("ABCDEF-Ä"));
    }

    // expected is the text page's indicator and fileExpected the file page's, both as TIndicator
    // ints.
    void matchIndicator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("fileExpected");

        const QString abc = QStringLiteral("abc");
        QTest::newRow("same text") << abc << DigestOfAbc << int(Tick) << int(Tick);
        QTest::newRow("lower-case comparison")
            << abc << DigestOfAbc.toLower() << int(Tick) << int(Tick);
        // Blanks around a pasted value, or the whole checksum line it came in, do not count.
        QTest::newRow("leading space") << abc << " " + DigestOfAbc << int(Tick) << int(Tick);
        QTest::newRow("trailing line end") << abc << DigestOfAbc + "\r\n" << int(Tick) << int(Tick);
        QTest::newRow("checksum line") << abc << DigestOfAbc.toLower() + "  abc.txt\n"
                                       << int(Tick) << int(Tick);
        QTest::newRow("tagged line")
            << abc << "MD5 (abc.txt) = " + DigestOfAbc << int(Tick) << int(Tick);
        QTest::newRow("space inside")
            << abc << DigestOfAbc.left(16) + " " + DigestOfAbc.mid(16) << int(Cross) << int(Cross);
        QTest::newRow("one digit off")
            << abc << DigestOfAbc.left(31) + "3" << int(Cross) << int(Cross);
        // 31 of 32 digits: a prefix is not a match.
        QTest::newRow("shorter") << abc << DigestOfAbc.left(31) << int(Cross) << int(Cross);
        // With nothing to compare against, both pictures stay hidden.
        QTest::newRow("empty comparison") << abc << QString() << int(Hidden) << int(Hidden);
        // An empty text has its result, empty; a file without its digest has none yet.
        QTest::newRow("empty result") << QString() << DigestOfAbc << int(Cross) << int(Hidden);
    }

    // Both pages follow the same rule, but for a missing file digest; the file side's result is
    // put in directly.
    void matchIndicator() {
        // The same comparison is run on the text page and then on the file page.
        QFETCH(QString, text);
        QFETCH(QString, comparison);
        QFETCH(int, expected);
        QFETCH(int, fileExpected);

        TCVNMainForm form;
        form.TextEdit->setText(text);
        form.TextComparisonEdit->setText(comparison);
        // The verdict is read from the picture's colours, not from a flag.
        QCOMPARE(IndicatorState(form.TextImage), TIndicator(expected));
        // A screen reader hears the verdict.
        if (expected != Hidden)
            QCOMPARE(form.TextImage->accessibleName(),
                     expected == Tick ? QStringLiteral("Match") : QStringLiteral("No match"));

        // Copies the text page's result into the file page, so both pages compare the same digest;
        // in the "empty result" row it copies an empty text, and the file side stays hidden.
        form.FileResultEdit->setText(form.TextResultEdit->text());
        form.FileComparisonEdit->setText(comparison);
        QCOMPARE(IndicatorState(form.FileImage), TIndicator(fileExpected));
        if (fileExpected != Hidden)
            QCOMPARE(form.FileImage->accessibleName(),
                     fileExpected == Tick ? QStringLiteral("Match") : QStringLiteral("No match"));
    }

    // A pasted value of another algorithm's length says which, and one click chooses it.
    void pastedValueFindsItsAlgorithm() {
        // Shown, because the hint's isVisible checks need a visible parent.
        TCVNMainForm form;
        form.show();
        QLabel* hint = form.findChild<QLabel*>(QStringLiteral("FileAlgorithmHint"));
        QVERIFY(hint != nullptr);
        // 64 hex characters, the length of a SHA-256 digest, followed by a checksum file's file
        // name.
        const QString sha256 = QString(64, QLatin1Char('a'));
        form.FileComparisonEdit->setText(sha256 + QStringLiteral("  some.iso"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->accessibleName(), QStringLiteral("This is a SHA-256 value"));
        // The link's text is the WindowItem to choose: "2" is the SHA-256 button.
        emit hint->linkActivated(QStringLiteral("2"));
        QVERIFY(Item(&form, "AlgorithmGroup", 2)->isChecked());
        // Once the named algorithm is chosen, the hint goes away.
        QVERIFY(!hint->isVisible());
        // Eight digits, named CRC32 here, while SHA-256 is the chosen algorithm.
        form.FileComparisonEdit->setText(QStringLiteral("7dc08c09"));
        QCOMPARE(hint->accessibleName(), QStringLiteral("This is a CRC32 value"));
        // The standard CRC-32 of other tools is among the list's algorithms.
        form.FileComparisonEdit->setText(QStringLiteral("CRC32 (x) = CBF43926"));
        // This eight-digit value is named CRC-32, the list's algorithm, so the length alone does
        // not decide the name.
        QCOMPARE(hint->accessibleName(), QStringLiteral("This is a CRC-32 value"));
        // Link "5" chooses an entry of MoreAlgorithmsBox instead of a button.
        emit hint->linkActivated(QStringLiteral("5"));
        QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"))->currentText(),
                 QStringLiteral("CRC-32"));
        QVERIFY(!hint->isVisible());
        form.FileComparisonEdit->setText(QStringLiteral("not a digest"));
        // Text that is no digest value hides the hint.
        QVERIFY(!hint->isVisible());
    }

    // The indicator is recomputed whenever the result changes, with the comparison kept as it was.
    void indicatorFollowsResult() {
        TCVNMainForm form;
        form.TextComparisonEdit->setText(DigestOfAbc.toLower());
        // With no text yet the result is empty, which shows as a mismatch (Cross), not as Hidden.
        QCOMPARE(IndicatorState(form.TextImage), Cross);
        form.TextEdit->setText(QStringLiteral("abc"));
        QCOMPARE(IndicatorState(form.TextImage), Tick);
        Item(&form, "EncodingGroup", 1)->click();
        // UTF-16 gives "abc" other bytes, so the digest no longer matches.
        QCOMPARE(IndicatorState(form.TextImage), Cross);
        Item(&form, "EncodingGroup", 2)->click();
        // UTF-8 gives the same bytes as ANSI for "abc", so the match returns.
        QCOMPARE(IndicatorState(form.TextImage), Tick);
        form.TextEdit->clear();
        QCOMPARE(IndicatorState(form.TextImage), Cross);
        form.TextComparisonEdit->clear();
        // Only an empty comparison hides the picture.
        QCOMPARE(IndicatorState(form.TextImage), Hidden);
    }

    void translatedTexts() {
        // FIXTURES_DIR is a string-literal macro, joined with the file name at compile time.
        QVERIFY(LoadLanguageFile(QStringLiteral(FIXTURES_DIR "/window-texts.txt")));
        TCVNMainForm form;
        // Each caption comes from the fixture, in the order Texts collects them.
        QCOMPARE(Texts(form),
                 QStringList({"Ü&ber",
                              "&Ende",
                              "&Dateien",
                              "Te&xt",
                              "Verfahren",
                              "V1",
                              "V2",
                              "V3",
                              "V4",
                              "V5",
                              "Schreibung",
                              "Groß",
                              "Klein",
                              "Dazu",
                              "Weg",
                              "Leeren",
                              "Datei-Vergleich:",
                              "Eine recht lange Überschrift über der Liste der Dateien:",
                              "Nr.",
                              "Name",
                              "Zustand",
                              "Prüfwert",
                              "Datei-Ergebnis:",
                              "Kodierung",
                              "K1",
                              "K2",
                              "K3",
                              "Text-Vergleich:",
                              "Text:",
                              "Text-Ergebnis:",
                              "&Dazu...",
                              "&Ordner dazu...",
                              "&Prüfen...",
                              "Als &Zeilen kopieren",
                              "&Werte kopieren",
                              "&Ordner zeigen",
                              "Prüfsummen s&ichern",
                              "&Spalten",
                              "Neu &rechnen",
                              "Ent&fernen",
                              "Halt",
                              "&Akten",
                              "Ä&ndern",
                              "An&sicht",
                              "&Rat",
                              "Sch&luss",
                              "Alles &weg",
                              "&Rat",
                              "Ü&ber..."}));
        // Never looked up: the hidden column and the window's own title.
        QVERIFY(form.FileListView->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
        // The window title is never translated.
        QCOMPARE(form.windowTitle(), QStringLiteral("Corvanth"));
        QVERIFY(Item(&form, "AlgorithmGroup", 4)->isChecked());
        // A label takes the size of its new text.
        QCOMPARE(form.FileLabel->size(), form.FileLabel->sizeHint());
        QCOMPARE(form.FileLabel->pos(), QPoint(16, 16));
    }

    // Captions of a hostile language file (under the size cap) are shown as written, not as
    // markup: nested tables cost exponential time to lay out (a second at 12, for good at 20).
    // A caption of millions of lines is cut, as it took seconds and hundreds of megabytes to
    // lay out. The About box takes its texts the same way.
    void hostileCaptions() {
        // Builds twelve nested tables around a single "x".
        QString tables;
        for (int i = 0; i < 12; ++i)
            tables += QStringLiteral("<table><tr><td>");
        tables += QLatin1Char('x');
        for (int i = 0; i < 12; ++i)
            tables += QStringLiteral("</td></tr></table>");
        const QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("hostile.txt"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has one section per form, Name.Caption keys and CRLF line ends. The second
        // caption repeats the two-character escape \n 2,090,000 times, 4,180,000 bytes in all.
        file.write("[TCVNMainForm]\r\nFileLabel.Caption=" + tables.toLatin1() +
                   "\r\nFileResultLabel.Caption=" + QByteArray("\\n").repeated(2090000) +
                   "\r\n[TCVNAboutForm]\r\nCommentLabel.Caption=" + tables.toLatin1() + "\r\n");
        file.close();
        // The file must still load, so the file as a whole stays under the loader's size cap.
        QVERIFY(LoadLanguageFile(name));

        TCVNMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Shown exactly as written, markup and all.
        QCOMPARE(form.FileLabel->text(), tables);
        // Each escape becomes a line break, and the caption is cut to MaxLanguageValueLength
        // characters, which is half as many line breaks.
        QCOMPARE(form.FileResultLabel->text(),
                 QStringLiteral("\r\n").repeated(MaxLanguageValueLength / 2));
        // FileAlgorithmHint is the one exception, because it carries a clickable link (see
        // pastedValueFindsItsAlgorithm).
        for (const QLabel* label : form.findChildren<QLabel*>())
            if (label != form.FileAlgorithmHint)
                QCOMPARE(label->textFormat(), Qt::PlainText);
        // The About box reads its captions from the same loaded file.
        TCVNAboutForm about(&form);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.CommentLabel->text(), tables);
        QCOMPARE(about.CommentLabel->textFormat(), Qt::PlainText);
    }

    // Picture buttons are named by their hints, edit boxes and the list by their labels, in the
    // window's language.
    void accessibleNames() {
        // The names come from the translated captions, so the fixture's German texts are expected.
        QVERIFY(LoadLanguageFile(QStringLiteral(FIXTURES_DIR "/window-texts.txt")));
        TCVNMainForm form;
        const QList<std::pair<QWidget*, QString>> names = {
            {form.AddButton, "Dazu"},
            {form.DeleteButton, "Weg"},
            {form.CleanUpButton, "Leeren"},
            {form.StopButton, "Halt"},
            {form.FileListView, "Eine recht lange Überschrift über der Liste der Dateien:"},
            {form.FileResultEdit, "Datei-Ergebnis:"},
            {form.FileComparisonEdit, "Datei-Vergleich:"},
            {form.TextEdit, "Text:"},
            {form.TextResultEdit, "Text-Ergebnis:"},
            {form.TextComparisonEdit, "Text-Vergleich:"}};
        // Each control's accessible name must equal the caption of its hint or label.
        for (const auto& [control, name] : names)
            QCOMPARE(control->accessibleName(), name);
        // The tooltip adds the key in brackets after the translated caption.
        QCOMPARE(form.StopButton->toolTip(), QStringLiteral("Halt (Esc)"));
    }

    // At its first start the window shows ten rows and a whole SHA-256 digest beside the
    // names, and the keyboard starts on the first control of the tab order, not on Exit.
    void firstStart() {
        // A window with no saved settings, shown and made active, so that keyboard focus is set.
        TCVNMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(QApplication::focusWidget() != nullptr);
        // Focus sits somewhere inside the page control, not on the Exit or About button.
        QVERIFY(form.PageControl->isAncestorOf(QApplication::focusWidget()));
        // Its frame shows, as after a Tab key.
        QVERIFY(form.testAttribute(Qt::WA_KeyboardFocusChange));
        // SHA-256, whose 64 digits are the widest of the five buttons after SHA-512.
        Item(&form, "AlgorithmGroup", 2)->click();
        const QTemporaryDir folder;
        QStringList paths;
        // Twelve empty files, two more than the ten rows that must fit.
        for (int i = 0; i < 12; ++i) {
            QFile file(folder.filePath(QStringLiteral("file %1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            paths << file.fileName();
        }
        form.AddPaths(paths);
        const QAbstractItemModel* list = form.FileListView->model();
        // QTRY waits until the first row's digest has been computed and shown.
        QTRY_COMPARE(list->index(0, 4).data().toString().size(), 64);
        // Row index 9, the tenth row, must lie wholly inside the viewport.
        const QRect tenth = form.FileListView->visualRect(list->index(9, 2));
        QVERIFY(tenth.isValid() && tenth.bottom() < form.FileListView->viewport()->height());
        // The digest column is wider than the digest's text, so no digit is cut.
        QVERIFY(form.FileListView->header()->sectionSize(4) >
                form.FileListView->fontMetrics().horizontalAdvance(
                    list->index(0, 4).data().toString()));
        QVERIFY(form.FileListView->header()->sectionSize(2) >= 200);
    }

    // Every command of the context menu is in the menu bar too, with its shortcut; Help shows
    // the page shipped with the program, in the window's language.
    void menuBar_data() {
        // Each row names a language file (empty for English) and a heading that the help page must
        // contain.
        QTest::addColumn<QString>("languageFile");
        QTest::addColumn<QString>("heading");
        QTest::newRow("English") << QString() << "Checking one download";
        // The directory macro and the file name are joined as string literals.
        QTest::newRow("German") << CORVANTH_LANGUAGES_DIR "/0407.txt"
                                << "Einen Download prüfen";
    }

    // The menu bar holds every context menu command, F1 opens a single help window, and the page
    // follows the language.
    void menuBar() {
        QFETCH(QString, languageFile);
        QFETCH(QString, heading);
        if (!languageFile.isEmpty())
            QVERIFY(LoadLanguageFile(languageFile));
        TCVNMainForm form;
        QList<QAction*> inBar;
        for (const QMenu* menu : {form.FileMenu, form.EditMenu, form.ViewMenu, form.HelpMenu}) {
            // Each menu must hang on the menu bar itself.
            QVERIFY(form.MainMenu->actions().contains(menu->menuAction()));
            inBar << menu->actions();
        }
        // contains compares QAction pointers, so the bar must share the same action object; a copy
        // with the same text would fail.
        for (QAction* item : form.FileListMenu->actions())
            QVERIFY2(item->isSeparator() || inBar.contains(item), qPrintable(item->text()));
        QCOMPARE(form.HelpItem->shortcut(), QKeySequence(Qt::Key_F1));

        form.HelpItem->trigger();
        // The help window is a child of the main window, which findChild relies on.
        auto* help = form.findChild<TCVNHelpForm*>();
        QVERIFY(help != nullptr && help->isVisible());
        QVERIFY2(help->PageBrowser->toPlainText().contains(heading),
                 qPrintable(help->PageBrowser->toPlainText().left(200)));
        // Asked again, the one window comes forward.
        form.HelpItem->trigger();
        // Triggering again reuses the existing window instead of making a second one.
        QCOMPARE(form.findChildren<TCVNHelpForm*>().size(), 1);
    }

    // Requested sizes; an invalid QSize means keep the first size.
    void layout_data() {
        QTest::addColumn<QSize>("requested");

        QTest::newRow("as created") << QSize();
        // Grows to the minimum: with a 22-pixel bar, 300 × 200 becomes 400 × 358.
        QTest::newRow("below the minimum") << QSize(300, 200);
        QTest::newRow("narrow and tall") << QSize(300, 450);
        QTest::newRow("wider") << QSize(800, 336);
        QTest::newRow("taller") << QSize(610, 500);
    }

    // The buttons keep to the bottom-right corner, the groups to the right edge, the pages fill
    // the rest; all below the menu bar.
    void layout() {
        // Checks every control's geometry against the client size for each requested size.
        QFETCH(QSize, requested);

        TCVNMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int bar = form.MainMenu->height();
        // The expected size: the request raised to the minimum, or the window's own size when none
        // is requested.
        const QSize client =
            requested.isValid() ? requested.expandedTo(QSize(400, 336 + bar)) : form.size();
        if (requested.isValid())
            form.resize(requested);
        QTRY_COMPARE(form.size(), client);
        // The About button is anchored to the bottom-right: a 610 × 358 client puts it at (489,
        // 317), and Exit 33 pixels above at (489, 284).
        const QPoint about(client.width() - 121, client.height() - 41);
        QTRY_COMPARE(form.AboutButton->pos(), about);
        QCOMPARE(form.ExitButton->pos(), QPoint(about.x(), about.y() - 33));
        QCOMPARE(form.MainMenu->geometry(), QRect(0, 0, client.width(), bar));
        // The algorithm group holds the list of further algorithms below its buttons.
        QCOMPARE(form.AlgorithmGroup->geometry(), QRect(about.x(), 16 + bar, 105, 167));
        QCOMPARE(form.CaseGroup->geometry(), QRect(about.x(), 186 + bar, 105, 65));
        // The page control takes what the right column leaves: 610 − 153 = 457 pixels wide for a
        // 610-wide client.
        QCOMPARE(form.PageControl->geometry(),
                 QRect(16, 16 + bar, client.width() - 153, client.height() - 32 - bar));

        // The pages' own sizes come from the tab control's frame and tabs.
        const int w = form.FileTabSheet->width();
        const int h = form.FileTabSheet->height();
        // Bottom-up from the page's foot: on a page 300 high the comparison edit sits at y 263,
        // its label at 239, the result edit at 202 and its label at 178.
        QTRY_COMPARE(form.FileComparisonEdit->geometry(), QRect(16, h - 37, w - 32, 21));
        QCOMPARE(form.FileComparisonLabel->pos(), QPoint(16, h - 61));
        QCOMPARE(form.FileImage->geometry(), QRect(w - 32, h - 61, 16, 16));
        QCOMPARE(form.FileResultEdit->geometry(), QRect(16, h - 98, w - 32, 21));
        QCOMPARE(form.FileResultLabel->pos(), QPoint(16, h - 122));
        // The list fills from y 40 down to 138 above the page's bottom.
        QCOMPARE(form.FileListView->geometry(), QRect(16, 40, w - 32, h - 178));
        QCOMPARE(form.FileLabel->pos(), QPoint(16, 16));
        // Thirty-pixel buttons from the right edge leftwards; Stop ends at w − 116, leaving 10
        // pixels before Add at w − 106.
        QCOMPARE(form.CleanUpButton->geometry(), QRect(w - 46, 8, 30, 30));
        QCOMPARE(form.DeleteButton->geometry(), QRect(w - 76, 8, 30, 30));
        QCOMPARE(form.AddButton->geometry(), QRect(w - 106, 8, 30, 30));
        QCOMPARE(form.StopButton->geometry(), QRect(w - 146, 8, 30, 30));
        const QHeaderView* header = form.FileListView->header();
        // The fixed columns take 1 + 40 + 100 = 141 pixels, hence the 141 subtracted below.
        QCOMPARE(header->sectionSize(0), 1);
        QCOMPARE(header->sectionSize(1), 40);
        QCOMPARE(header->sectionSize(3), 100);
        // The name and the digest share what the others leave: the digest has the width of an
        // MD5 digest unless the names would keep less than half of it, or 200 pixels.
        const int shared = form.FileListView->viewport()->width() - 141;
        QTRY_COMPARE(header->sectionSize(2) + header->sectionSize(4), shared);
        // A 500-pixel viewport leaves 359 to share; the names keep at least min(179, 200) = 179.
        const int forNames = std::min(shared / 2, 200);
        QVERIFY(header->sectionSize(2) >= forNames);
        // Either the names sit exactly at their floor, or the digest column is at least as wide as
        // 32 'D' characters.
        QVERIFY(header->sectionSize(2) == forNames ||
                header->sectionSize(4) >=
                    form.FileListView->fontMetrics().horizontalAdvance(QString(32, u'D')));

        form.PageControl->setCurrentWidget(form.TextTabSheet);
        // The text page's controls have fixed positions from the top, with widths that follow the
        // page.
        QTRY_COMPARE(form.TextEdit->geometry(), QRect(16, 40, w - 32, 21));
        QCOMPARE(form.EncodingGroup->geometry(), QRect(16, 80, w - 32, 49));
        QCOMPARE(form.TextResultEdit->geometry(), QRect(16, 176, w - 32, 21));
        QCOMPARE(form.TextComparisonEdit->geometry(), QRect(16, 240, w - 32, 21));
        QCOMPARE(form.TextImage->geometry(), QRect(w - 32, 216, 16, 16));
        for (QLabel* label : {form.TextLabel, form.TextResultLabel, form.TextComparisonLabel})
            QCOMPARE(label->x(), 16);
        QCOMPARE(form.TextComparisonLabel->y(), 216);
        // The encoding items spread over the group's width, in three columns.
        QVERIFY(Item(&form, "EncodingGroup", 2)->geometry().right() <= w - 32);
        // The third item begins past the middle of the group's width, which holds only when the
        // items spread across it.
        QVERIFY(Item(&form, "EncodingGroup", 2)->x() > (w - 32) / 2);
    }

    // What a screen reader says for each control, both windows: the picture buttons their hint,
    // the edit boxes and the list their label's text, a picture what it shows.
    void everyControlHasAName() {
        // Every control a user can reach, and every picture, must give a screen reader a non-empty
        // name, in both windows.
        TCVNMainForm form;
        TCVNAboutForm about(&form);
        for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&about)}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            for (QWidget* control : window->findChildren<QWidget*>()) {
                const auto* label = qobject_cast<QLabel*>(control);
                // A label that shows a pixmap is a picture, and it is checked even though it takes
                // no focus.
                const bool picture = label != nullptr && !label->pixmap().isNull();
                // A container that hands its focus on (the page control to its tabs) is read
                // through the control it hands it to.
                if ((control->focusPolicy() == Qt::NoFocus && !picture) ||
                    control->focusProxy() != nullptr)
                    continue;
                // Hidden controls and Qt's own inner widgets, named with the "qt_" prefix, are
                // left out.
                if (!control->isVisibleTo(window) || control->objectName().startsWith("qt_"))
                    continue;
                QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
                QVERIFY(reader != nullptr);
                QVERIFY2(!reader->text(QAccessible::Name).trimmed().isEmpty(),
                         qPrintable(control->objectName() + QStringLiteral(" (") +
                                    control->metaObject()->className() + QStringLiteral(")")));
            }
            // Hidden again before the next window is shown.
            window->hide();
        }
        // The edit's accessible name is its label's English text.
        QCOMPARE(
            QAccessible::queryAccessibleInterface(form.FileResultEdit)->text(QAccessible::Name),
            QStringLiteral("Hash result:"));
    }

    // About opens a modal box parented to the window; Exit hides the window.
    void aboutAndExit() {
        TCVNMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Answers the modal dialog once it shows; AboutButtonClick returns after it closed.
        bool answered = false;
        // click() does not return while the modal box runs its own event loop; the timer fires
        // inside that loop every 10 ms and answers the box.
        QTimer answer;
        connect(&answer, &QTimer::timeout, &form, [&] {
            for (TCVNAboutForm* about : form.findChildren<TCVNAboutForm*>())
                if (about->isVisible()) {
                    answer.stop();
                    // Passes only when the box is parented to the main window and modal.
                    answered = about->parentWidget() == &form && about->isModal();
                    about->OKButton->click();
                }
        });
        answer.start(10);
        form.AboutButton->click();
        QVERIFY(answered);
        // After closing, the box no longer exists as a child, so it was deleted and not only
        // hidden.
        QVERIFY(form.findChildren<TCVNAboutForm*>().isEmpty());

        form.ExitButton->click();
        // Exit leaves the window hidden.
        QVERIFY(!form.isVisible());
    }

    // With the German language file, Qt's own dialog speaks German too.
    void germanFileDialog() {
        // Loads by directory and language id, and this language also switches Qt's own texts.
        QVERIFY(LoadLanguage(QStringLiteral(CORVANTH_LANGUAGES_DIR), 0x0407));
        TCVNMainForm form;
        QCOMPARE(form.ExitButton->text(), QStringLiteral("&Beenden"));
        QString fileNameLabel;
        QStringList buttons;
        QTimer look;
        // Polls like aboutAndExit, because the dialog blocks inside AddButton's click.
        connect(&look, &QTimer::timeout, &form, [&] {
            if (!form.OpenDialog->isVisible())
                return;
            look.stop();
            // These object names exist only inside Qt's widget-based file dialog; with no such
            // child, Child ends the run.
            fileNameLabel = Child<QLabel>(form.OpenDialog, QStringLiteral("fileNameLabel"))->text();
            for (const QAbstractButton* button :
                 Child<QDialogButtonBox>(form.OpenDialog, QStringLiteral("buttonBox"))->buttons())
                buttons << button->text();
            // Rejecting ends the dialog's loop, so click() returns.
            form.OpenDialog->reject();
        });
        look.start(10);
        form.AddButton->click();
        QCOMPARE(fileNameLabel, QStringLiteral("Datei&name:"));
        QVERIFY2(buttons.contains(QStringLiteral("Abbrechen")), qPrintable(buttons.join(u'|')));
        QVERIFY2(buttons.contains(QStringLiteral("&Öffnen")), qPrintable(buttons.join(u'|')));
    }

    // Choices and geometry are saved when a window is destroyed and read back by the next one in
    // the same sandbox.
    void settingsKept() {
        const QRect place(40, 50, 700, 420);
        {
            // The block's end destroys the window, which saves what was chosen.
            TCVNMainForm form;
            Item(&form, "AlgorithmGroup", 3)->click();
            Item(&form, "CaseGroup", 1)->click();
            Item(&form, "EncodingGroup", 2)->click();
            form.PageControl->setCurrentWidget(form.TextTabSheet);
            form.setGeometry(place);
        }
        TCVNMainForm form;
        QVERIFY(Item(&form, "AlgorithmGroup", 3)->isChecked());
        QVERIFY(Item(&form, "CaseGroup", 1)->isChecked());
        QVERIFY(Item(&form, "EncodingGroup", 2)->isChecked());
        QCOMPARE(form.PageControl->currentWidget(), form.TextTabSheet);
        // An algorithm of the list is kept too.
        {
            TCVNMainForm listed;
            auto* more = listed.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"));
            // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
            // choice would send it, and the window then keeps the choice.
            more->setCurrentIndex(more->findData(*InfoOf(TAlgorithm::BLAKE3).WindowItem));
            emit more->activated(more->currentIndex());
        }
        {
            TCVNMainForm listed;
            QCOMPARE(
                listed.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"))->currentText(),
                QStringLiteral("BLAKE3"));
            // The restored list choice leaves every button unchecked, including item 3, which an
            // earlier window had saved.
            QVERIFY(!Item(&listed, "AlgorithmGroup", 3)->isChecked());
        }
        // The outer window read the settings before the BLAKE3 windows ran, so it still holds
        // SHA-512 (item 3), lower case and this geometry.
        QCOMPARE(form.geometry(), place);
        // The restored choices act as chosen ones.
        form.TextEdit->setText(QStringLiteral("abc"));
        // The restored SHA-512 and lower case act at once; UTF-8 gives the same bytes for "abc".
        QCOMPARE(form.TextResultEdit->text(), RefereeDigest(3, "abc").toLower());
    }

    // With extra Hash columns the digest columns share what the names leave: the list needs no
    // scrolling, the names keep their part, and a digest cut short of its whole width is never
    // narrower than another digest column.
    void extraColumnsShareTheRoom_data() {
        // An invalid size keeps the first size.
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize();
        QTest::newRow("wide") << QSize(1400, 500);
    }

    void extraColumnsShareTheRoom() {
        QFETCH(QSize, size);
        TCVNMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (size.isValid())
            form.resize(size);
        Item(&form, "AlgorithmGroup", 2)->click();
        // Adds three extra digest columns besides the main one.
        for (TAlgorithm algorithm : {TAlgorithm::SHA1, TAlgorithm::MD5, TAlgorithm::SHA512})
            form.AlgorithmColumnsMenu->EntryOf(algorithm)->trigger();
        const QHeaderView* header = form.FileListView->header();
        QCOMPARE(header->count(), TFileListModel::ColumnCount + 3);
        const int viewport = form.FileListView->viewport()->width();
        // The header's total length equals the viewport, so no horizontal scrolling is needed.
        QTRY_COMPARE(header->length(), viewport);
        const int shared = viewport - 141;
        // The names keep the same floor as in layout: half of what the fixed columns leave, at
        // most 200.
        QVERIFY(header->sectionSize(TFileListModel::FileNameColumn) >= std::min(shared / 2, 200));
        const auto whole = [&](int column) {
            const auto algorithm =
                form.FileListView->model()->headerData(column, Qt::Horizontal).toString();
            // The main column's title is not an algorithm name, so it gets 64 digits, the SHA-256
            // chosen above.
            const int digits = algorithm == QLatin1String("SHA-1")     ? 40
                               : algorithm == QLatin1String("MD5")     ? 32
                               : algorithm == QLatin1String("SHA-512") ? 128
                                                                       : 64;
            return form.FileListView->fontMetrics().horizontalAdvance(QString(digits, u'D'));
        };
        // A column narrower than its whole digest may be at most 1 pixel narrower than any other
        // digest column, which allows for rounding.
        for (int cut = TFileListModel::DigestColumn; cut < header->count(); ++cut) {
            if (header->sectionSize(cut) >= whole(cut))
                continue;
            for (int other = TFileListModel::DigestColumn; other < header->count(); ++other)
                QVERIFY2(header->sectionSize(cut) >= header->sectionSize(other) - 1,
                         qPrintable(QStringLiteral("%1 < %2").arg(cut).arg(other)));
        }
    }

    // File contents, the expected size (invalid means the first size), and the extra column titles
    // expected back.
    void damagedSettings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("size");
        // The extra Hash columns' titles.
        QTest::addColumn<QStringList>("columns");

        const QSize created; // the first size
        QTest::newRow("missing") << QByteArray() << created << QStringList();
        // sizeof − 1 keeps the embedded NULs and drops only the terminator.
        const char notText[] = "\x00\xFF[Gen\x01\x7F=\n\xC3\x28=[]]\x00";
        QTest::newRow("not text") << QByteArray(notText, sizeof notText - 1) << created
                                  << QStringList();
        // Every value here is unusable except one Columns entry; only the SHA-1 column is expected
        // to come back.
        QTest::newRow("values of the wrong kind or range")
            << QByteArray("[General]\nAlgorithm=SHA-512\nCase=7\nEncoding=-1\nPage=2\n"
                          "AddFolder=/no/such/folder\n"
                          "Columns=nonsense,, Sha-1 ,md5,sha1x\n"
                          "[Window]\nLeft=x\nTop=10\nWidth=700\nHeight=1e3\nMaximized=3\n")
            << created << QStringList{"SHA-1"};
        // A number that no algorithm row has as its WindowItem falls back to the default item.
        QTest::newRow("an algorithm item no algorithm has")
            << QByteArray("[General]\nAlgorithm=99\n") << created << QStringList();
        // A usable size is kept even when the saved place lies on no screen.
        QTest::newRow("off every screen")
            << QByteArray("[Window]\nLeft=100000\nTop=-5000\nWidth=700\nHeight=400\n")
            << QSize(700, 400) << QStringList();
        QTest::newRow("below the screen's top edge")
            << QByteArray("[Window]\nLeft=10\nTop=-30\nWidth=700\nHeight=400\n") << QSize(700, 400)
            << QStringList();
        // 400 × 336 grows further to the window's minimum in damagedSettings.
        QTest::newRow("smaller than the minimum, beyond every screen")
            << QByteArray("[Window]\nLeft=-1000\nTop=10\nWidth=20\nHeight=5\n") << QSize(400, 336)
            << QStringList();
        // Numbers at and beyond the int range fall back to the first size.
        QTest::newRow("overflowing numbers")
            << QByteArray("[Window]\nLeft=2147483647\nTop=2147483647\nWidth=2147483647\n"
                          "Height=99999999999999\n")
            << created << QStringList();
    }

    // Defaults, and a window centred on the screen, whatever the file holds; never a crash.
    void damagedSettings() {
        QFETCH(QByteArray, content);
        QFETCH(QSize, size);
        QFETCH(QStringList, columns);

        // A temporary window gives the first size; its destruction saves settings, which the next
        // line removes.
        const QSize first = TCVNMainForm().size();
        const QString fileName = TSettingsSandbox::FileName();
        QFile::remove(fileName); // what that window saved
        // An empty content row leaves no file at all.
        if (!content.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(fileName).path()));
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TCVNMainForm form;
        QVERIFY(Item(&form, "AlgorithmGroup", 4)->isChecked());
        QVERIFY(Item(&form, "CaseGroup", 0)->isChecked());
        QVERIFY(Item(&form, "EncodingGroup", 0)->isChecked());
        QCOMPARE(form.PageControl->currentWidget(), form.FileTabSheet);
        QVERIFY(!form.isMaximized());
        QStringList titles;
        for (int column = TFileListModel::ColumnCount;
             column < form.FileListView->model()->columnCount(); ++column)
            titles << form.FileListView->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, columns);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The saved size is bounded by the screen, then raised to the minimum: 700 × 400 stays 700
        // × 400 on a 1920 × 1040 area.
        const QSize expected =
            size.isValid() ? size.boundedTo(screen.size()).expandedTo(form.minimumSize()) : first;
        QCOMPARE(form.size(), expected);
        // Centred within 1 pixel of rounding.
        QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
        // Vertically it is either centred or placed at the screen's top edge.
        QVERIFY(qAbs(form.geometry().center().y() - screen.center().y()) <= 1 ||
                form.y() == screen.y());
    }

    // A settings file that cannot be read or written: defaults, and closing saves nothing.
    void unreadableSettings() {
        // A directory where the settings file should be, so it can be neither read nor written as
        // a file.
        const QString fileName = TSettingsSandbox::FileName();
        QVERIFY(QDir().mkpath(fileName));
        {
            TCVNMainForm form;
            QVERIFY(Item(&form, "AlgorithmGroup", 4)->isChecked());
            Item(&form, "AlgorithmGroup", 1)->click();
        }
        // Closing wrote nothing over the directory.
        QVERIFY(QFileInfo(fileName).isDir());
        TCVNMainForm form;
        // The click on item 1 was not saved.
        QVERIFY(Item(&form, "AlgorithmGroup", 4)->isChecked());
    }

    // Saved rectangles and where PlacedGeometry should put them on the two screens given in
    // placement.
    void placement_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");

        // Two screens side by side, the second one lower; the first is the primary.
        QTest::newRow("on the first screen")
            << QRect(100, 100, 610, 336) << QRect(100, 100, 610, 336);
        QTest::newRow("on the second screen")
            << QRect(1500, 300, 610, 336) << QRect(1500, 300, 610, 336);
        QTest::newRow("straddling both")
            << QRect(1000, 250, 610, 336) << QRect(1000, 250, 610, 336);
        // Its top edge lies in the gap above the second screen, so the window is centred on the
        // primary: ((1280 − 610) / 2, (800 − 336) / 2) = (335, 232).
        QTest::newRow("top strip in the gap above the second screen")
            << QRect(1500, 100, 610, 336) << QRect(335, 232, 610, 336);
        // The second screen ends at x 3200, leaving 30 pixels visible, which is too few, so the
        // window is re-centred.
        QTest::newRow("only a sliver on the right edge")
            << QRect(3170, 300, 610, 336) << QRect(335, 232, 610, 336);
        // 100 pixels visible is enough, and the window stays.
        QTest::newRow("a usable corner on the right edge")
            << QRect(3100, 300, 610, 336) << QRect(3100, 300, 610, 336);
        QTest::newRow("left of every screen")
            << QRect(-700, 100, 610, 336) << QRect(335, 232, 610, 336);
        // The size grows to the 400 × 336 minimum, and the place is kept.
        QTest::newRow("below the minimum") << QRect(100, 100, 10, 10) << QRect(100, 100, 400, 336);
        // A window larger than every screen is cut to 1920 × 1200 at the origin.
        QTest::newRow("larger than every screen")
            << QRect(0, 0, 5000, 5000) << QRect(0, 0, 1920, 1200);
    }

    void placement() {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 200, 1920, 1200)};
        // Placement is checked without a window, on invented screens with the first as primary.
        QCOMPARE(PlacedGeometry(saved, QSize(400, 336), screens, screens[0]), expected);
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TMainFormTest)
#include "frmCVNMainTest.moc"
