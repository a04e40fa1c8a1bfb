/*
 * Checks the pictures and the German language file shipped with the program, using Qt Test slots,
 * some of them fed by a matching _data slot that supplies one row per resource. Pictures loads
 * each bitmap or icon and checks its size. Bitmaps must sit on a magenta ground with no pinkish
 * fringe left from blending, and icons must use their alpha channel. ButtonStrips compares the
 * three 24-pixel frames of each 72×24 strip pixel by pixel. The two language tests each call
 * LoadLanguageFile before any ReadLangString and ReleaseLanguageFile afterwards, so neither leaves
 * the file loaded for the other.
 */
#include "i18n/unitCVNLanguages.h"

#include <QColor>
#include <QImage>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// The key colour of the bitmaps: every pixel of this colour counts as empty ground.
const QRgb Background = qRgb(255, 0, 255);

bool IsBackground(QRgb pixel) {
    // Masking with 0xFFFFFF compares only the red, green and blue bits, so the alpha byte of
    // either value plays no part.
    return (pixel & 0xFFFFFF) == (Background & 0xFFFFFF);
}

// A colour that edge blending toward the magenta background would leave behind.
bool IsPinkish(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    // Both red and blue must be high and green well below both. For (230, 120, 220), 120 + 60 =
    // 180 < 220, so it is pinkish. For a grey (200, 200, 200), 260 is not below 200, so it is not.
    return r > 150 && b > 150 && g + 60 < std::min(r, b);
}

} // namespace

class TResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void Pictures_data();
    void Pictures();
    void ButtonStrips_data();
    void ButtonStrips();
    void GermanTexts();
    void GermanMnemonicsDiffer();
};

void TResourcesTest::Pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The 72×24 bitmaps are button strips of three 24×24 frames, which ButtonStrips takes apart.
    QTest::newRow("tick") << ":/bitmaps/OKBITMAP.bmp" << 16 << 16;
    QTest::newRow("cross") << ":/bitmaps/ERRORBITMAP.bmp" << 16 << 16;
    QTest::newRow("add") << ":/bitmaps/AddButton.bmp" << 72 << 24;
    QTest::newRow("delete") << ":/bitmaps/DeleteButton.bmp" << 72 << 24;
    QTest::newRow("clean up") << ":/bitmaps/CleanUpButton.bmp" << 72 << 24;
    QTest::newRow("icon 16") << ":/icons/MAINICON-16.png" << 16 << 16;
    QTest::newRow("icon 32") << ":/icons/MAINICON-32.png" << 32 << 32;
    QTest::newRow("icon 48") << ":/icons/MAINICON-48.png" << 48 << 48;
}

void TResourcesTest::Pictures() {
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    const QImage image(name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), QSize(width, height));

    int drawn = 0;
    if (name.endsWith(".bmp")) {
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        // The top-left corner must show the ground, so a bitmap drawn on some other background
        // colour fails here.
        QVERIFY(IsBackground(image.pixel(0, 0)));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Only drawn pixels are tested, because the ground itself passes IsPinkish.
                QVERIFY2(IsBackground(pixel) || !IsPinkish(pixel),
                         qPrintable(QString("pink fringe at %1,%2").arg(x).arg(y)));
                drawn += IsBackground(pixel) ? 0 : 1;
            }
    } else {
        QVERIFY(image.hasAlphaChannel());
        // For icons, the top-right corner must be fully transparent.
        QCOMPARE(qAlpha(image.pixel(width - 1, 0)), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                drawn += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    }
    // More than an eighth of the area must be drawn: a 16×16 picture needs at least 33 of its 256
    // pixels, and a 72×24 strip needs at least 217.
    QVERIFY2(drawn > width * height / 8, "the picture is almost empty");
}

void TResourcesTest::ButtonStrips_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("add") << ":/bitmaps/AddButton.bmp";
    QTest::newRow("delete") << ":/bitmaps/DeleteButton.bmp";
    QTest::newRow("clean up") << ":/bitmaps/CleanUpButton.bmp";
}

// Normal, disabled and pressed frames show the same shape; disabled is grey, pressed darker.
void TResourcesTest::ButtonStrips() {
    QFETCH(QString, name);
    const QImage strip(name);
    QCOMPARE(strip.size(), QSize(72, 24));
    bool coloured = false;
    int normalLight = 0, pressedLight = 0;
    // x runs over the first frame only; x + 24 and x + 48 pick the same spot in the disabled and
    // pressed frames.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb normal = strip.pixel(x, y);
            const QRgb disabled = strip.pixel(x + 24, y);
            const QRgb pressed = strip.pixel(x + 48, y);
            QCOMPARE(IsBackground(disabled), IsBackground(normal));
            QCOMPARE(IsBackground(pressed), IsBackground(normal));
            if (IsBackground(normal))
                continue;
            // A single drawn pixel whose channels differ is enough to show that the normal frame
            // is not plain grey.
            coloured = coloured || qRed(normal) != qBlue(normal) || qGreen(normal) != qBlue(normal);
            // A disabled pixel is grey only when all three channels are equal.
            QVERIFY(qRed(disabled) == qGreen(disabled) && qGreen(disabled) == qBlue(disabled));
            QVERIFY(qRed(pressed) <= qRed(normal) && qGreen(pressed) <= qGreen(normal) &&
                    qBlue(pressed) <= qBlue(normal));
            // qGray weights the channels, so these sums track how light each frame looks rather
            // than its raw channel totals.
            normalLight += qGray(normal);
            pressedLight += qGray(pressed);
        }
    QVERIFY(coloured);
    // The pressed frame must be at least a tenth darker overall. With a normal sum of 10000, the
    // pressed sum must stay below 9000. Even at 576 pixels of 255, times 9 stays far inside int.
    QVERIFY(pressedLight < normalLight * 9 / 10);
}

// Every text both windows look up has a non-empty German translation in the shipped file.
void TResourcesTest::GermanTexts() {
    // The macro is a string literal, so it joins with "/0407.txt" at compile time.
    QVERIFY(LoadLanguageFile(CORVANTH_LANGUAGES_DIR "/0407.txt"));
    QStringList mainKeys = {"AboutButton.Caption",    "ExitButton.Caption",
                            "AlgorithmGroup.Caption", "CaseGroup.Caption",
                            "AddButton.Hint",         "DeleteButton.Hint",
                            "CleanUpButton.Hint",     "FileComparisonLabel.Caption",
                            "FileLabel.Caption",      "FileResultLabel.Caption",
                            "EncodingGroup.Caption",  "TextComparisonLabel.Caption",
                            "TextLabel.Caption",      "TextResultLabel.Caption",
                            "TextHintLabel.Caption",  "StatusWaiting",
                            "StatusCalculating",      "StatusDone",
                            "StatusFailed",           "StatusProgress",
                            "StopButton.Hint",        "StopButton.ResumeHint",
                            "AlgorithmColumnsMenu",   "SaveOneList",
                            "SaveListPerAlgorithm",   "SameLengthHint"};
    // Numbered keys start at 1: this adds Page#1, Page#2, CaseGroup.Item#1 and CaseGroup.Item#2,
    // and the loops below add the three- and five-item groups.
    for (int i = 1; i <= 2; ++i)
        mainKeys << QString("Page#%1.Caption").arg(i) << QString("CaseGroup.Item#%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        mainKeys << QString("EncodingGroup.Item#%1").arg(i)
                 << QString("FileListView.Column#%1").arg(i);
    for (int i = 1; i <= 5; ++i)
        mainKeys << QString("AlgorithmGroup.Item#%1").arg(i);
    const QStringList aboutKeys = {"VersionLabel.Caption", "Caption", "AuthorLabel.Caption",
                                   "CommentLabel.Caption", "OKButton.Caption"};

    // The default that ReadLangString returns for an absent key starts with a control character,
    // so no real translation can equal it, and an absent key is told apart from an empty one.
    const QString missing = "\x01missing";
    // The braced list holds pairs, so mainKeys is copied once into its pair.
    for (const auto& [section, keys] : {std::pair{QString("TCVNMainForm"), mainKeys},
                                        std::pair{QString("TCVNAboutForm"), aboutKeys}})
        for (const QString& key : keys) {
            const QString text = ReadLangString(section, key, missing);
            QVERIFY2(text != missing && !text.isEmpty(), qPrintable(section + " " + key));
        }
    // The value holds a non-ASCII letter, so this spot check also fails when the file's text is
    // decoded wrongly.
    QCOMPARE(ReadLangString("TCVNMainForm", "AddButton.Hint", missing), QString("Hinzufügen"));
    ReleaseLanguageFile();
}

// The main window's mnemonics must not clash, or Alt+letter only moves the focus between them.
void TResourcesTest::GermanMnemonicsDiffer() {
    QVERIFY(LoadLanguageFile(CORVANTH_LANGUAGES_DIR "/0407.txt"));
    QSet<QChar> letters;
    for (const char* key :
         {"AboutButton.Caption", "ExitButton.Caption", "Page#1.Caption", "Page#2.Caption"}) {
        // An empty default makes a missing caption give indexOf of -1, which the next check
        // rejects.
        const QString caption = ReadLangString("TCVNMainForm", key, QString());
        const qsizetype amp = caption.indexOf('&');
        // A trailing '&' with no letter after it fails too.
        QVERIFY2(amp >= 0 && amp + 1 < caption.size(), key);
        // Upper-casing makes "&d" and "&D" count as the same letter.
        const QChar letter = caption.at(amp + 1).toUpper();
        QVERIFY2(!letters.contains(letter), key);
        letters.insert(letter);
    }
    ReleaseLanguageFile();
}

QTEST_GUILESS_MAIN(TResourcesTest)
#include "ResourcesTest.moc"
