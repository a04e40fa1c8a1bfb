#include "i18n/unitCVNLanguages.h"
#include "platform/Executable.h"
#include "platform/Locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

void WriteFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    file.write(bytes);
}

// Each test starts and ends with no language file loaded.
class LanguageFileTest : public testing::Test {
protected:
    void SetUp() override { ReleaseLanguageFile(); }
    void TearDown() override { ReleaseLanguageFile(); }

    void Load(const QByteArray& bytes) {
        const QString name = Folder.filePath(QStringLiteral("lang.txt"));
        WriteFile(name, bytes);
        ASSERT_TRUE(LoadLanguageFile(name));
    }

    QTemporaryDir Folder;
};

// Every reading and matching rule on one small file, with CR LF, lone LF and lone CR lines.
const QByteArray RulesFixture = "Stray=before any section\r\n"
                                "[TCVNMainForm]\r\n"
                                "OnlyInFirst=first\r\n"
                                "ExitButton.Caption=from the first section\r\n"
                                "[ tcvnmainform ]\n"
                                "; AboutButton.Caption=commented out\n"
                                "  aboutbutton.CAPTION   =   &About it   \t\r\n"
                                "\x01"
                                "Ctrl=\tvalue\x02\r"
                                "Twice=one\r"
                                "Twice=two\n"
                                "Formula=a = b=c\n"
                                "Quoted=\"quoted value\"\n"
                                "Empty=\n"
                                "Spaces=   \n"
                                "Lines=one\\ntwo\n"
                                "Path=C:\\new\\Names\n"
                                "UpperN=A\\Nb\\tc\n"
                                "NoEquals\n"
                                "[TCVNAboutForm]\n"
                                "Caption=Info";

TEST_F(LanguageFileTest, ReadingAndMatchingRules) {
    Load(RulesFixture);
    const struct {
        const char* Section;
        const char* Key;
        const char* Default;
        const char* Expected;
    } cases[] = {
        {"TCVNMainForm", "Stray", "default", "default"},
        // Only the last section of a name is searched.
        {"TCVNMainForm", "OnlyInFirst", "default", "default"},
        {"TCVNMainForm", "ExitButton.Caption", "E&xit", "E&xit"},
        {"TCVNMainForm", "AboutButton.Caption", "&About...", "&About it"},
        {"tcvnMAINform", "ABOUTBUTTON.caption", "&About...", "&About it"},
        {"TCVNMainForm", "Ctrl", "default", "value"},
        {"TCVNMainForm", "Twice", "default", "two"},
        {"TCVNMainForm", "Formula", "default", "a = b=c"},
        {"TCVNMainForm", "Quoted", "default", "\"quoted value\""},
        {"TCVNMainForm", "Empty", "default", ""},
        {"TCVNMainForm", "Spaces", "default", ""},
        {"TCVNMainForm", "Lines", "default", "one\r\ntwo"},
        {"TCVNMainForm", "Path", "default", "C:\r\new\\Names"},
        {"TCVNMainForm", "UpperN", "default", "A\\Nb\\tc"},
        {"TCVNMainForm", "NoEquals", "default", "default"},
        {"TCVNAboutForm", "Caption", "About...", "Info"},
        {"TCVNAboutForm", "AboutButton.Caption", "default", "default"},
        {"Missing", "Caption", "default", "default"},
        // The line-break rule applies to defaults as well.
        {"Missing", "Caption", "a\\nb\\Nc", "a\r\nb\\Nc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLangString(c.Section, c.Key, c.Default), QString::fromUtf8(c.Expected))
            << c.Section << " / " << c.Key;
}

// Sections of one name interleaved with others: the last of each name holds, and in it the last
// entry of each key; earlier sections of the name count for nothing, empty ones included.
TEST_F(LanguageFileTest, InterleavedRepeatsKeepTheLastSectionAndKey) {
    Load("[A]\nk=1\nonly=a1\n[B]\nk=2\n[a]\nj=3\n[C]\n[b]\nk=4\nK=5\n[c]\n[Stra\xDF"
         "e]\nx=7\n");
    const struct {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"A", "k", "d"}, {"A", "only", "d"}, {"a", "J", "3"},       {"B", "k", "5"},
        {"C", "k", "d"}, {"", "k", "d"},     {"STRASSE", "X", "7"}, {"stra\u00DFe", "x", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLangString(QString::fromUtf8(c.Section), c.Key, "d"), c.Expected)
            << c.Section << " / " << c.Key;
}

// A file over the size cap translates nothing, as an unreadable one; one at the cap still does.
TEST_F(LanguageFileTest, FilesOverTheSizeCapAreNotRead) {
    const QByteArray head = "[S]\r\nA=1\r\n;";
    QByteArray atCap = head + QByteArray(MaxLanguageFileSize - head.size(), 'x');
    const QString name = Folder.filePath(QStringLiteral("big.txt"));
    WriteFile(name, atCap);
    ASSERT_TRUE(LoadLanguageFile(name));
    EXPECT_EQ(ReadLangString("S", "A", "d"), "1");

    atCap += 'x';
    WriteFile(name, atCap);
    EXPECT_FALSE(LoadLanguageFile(name));
    EXPECT_EQ(LanguageFile(), nullptr);
    EXPECT_EQ(ReadLangString("S", "A", "d"), "d");
    EXPECT_EQ(TLanguageFile::FromBytes(atCap), nullptr);
}

// Values no caption needs are cut, whole escapes and characters kept: millions of "\n" (under the
// size cap) would take seconds and hundreds of megabytes to lay out as lines.
TEST_F(LanguageFileTest, LongValuesAreCut) {
    const QByteArray escapes = QByteArray("\\n").repeated(2090000);
    Load("\xEF\xBB\xBF[S]\r\nLines=" + escapes +
         "\r\nPair=" + QByteArray(MaxLanguageValueLength - 1, 'x') +
         "\xF0\x9F\x98\x80\r\nFits=" + QByteArray(MaxLanguageValueLength, 'y') + "\r\n");
    EXPECT_EQ(ReadLangString("S", "Lines", "d"),
              QStringLiteral("\r\n").repeated(MaxLanguageValueLength / 2));
    // A character in two UTF-16 units is not cut in half.
    EXPECT_EQ(ReadLangString("S", "Pair", "d"), QString(MaxLanguageValueLength - 1, u'x'));
    EXPECT_EQ(ReadLangString("S", "Fits", "d"), QString(MaxLanguageValueLength, u'y'));
}

QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding) {
    return QStringEncoder(encoding, QStringConverter::Flag::Stateless).encode(text);
}

// The same texts saved in each encoding read back the same.
TEST_F(LanguageFileTest, EncodingsAndByteOrderMarks) {
    const QString text = QStringLiteral("[TCVNMainForm]\r\nExitButton.Caption=&Beenden\r\n"
                                        "AboutButton.Caption=\u00DCber \u20AC...\r\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"ANSI", QByteArray("[TCVNMainForm]\r\nExitButton.Caption=&Beenden\r\n"
                            "AboutButton.Caption=\xDC"
                            "ber \x80...\r\n")},
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE") + Utf16(text, QStringConverter::Utf16LE)},
        {"UTF-16BE", QByteArray("\xFE\xFF") + Utf16(text, QStringConverter::Utf16BE)},
    };
    for (const auto& file : files) {
        Load(file.Bytes);
        EXPECT_EQ(ReadLangString("TCVNMainForm", "ExitButton.Caption", "E&xit"), "&Beenden")
            << file.Name;
        EXPECT_EQ(ReadLangString("TCVNMainForm", "AboutButton.Caption", "&About..."),
                  QStringLiteral("\u00DCber \u20AC..."))
            << file.Name;
    }
}

// Without a mark the bytes are ANSI, so a UTF-16 file ends at its first NUL and translates nothing;
// a NUL ends the text in any encoding.
TEST_F(LanguageFileTest, NulEndsTheText) {
    const QString text = QStringLiteral("[TCVNMainForm]\r\nExitButton.Caption=&Beenden\r\n");
    Load(Utf16(text, QStringConverter::Utf16LE));
    EXPECT_EQ(ReadLangString("TCVNMainForm", "ExitButton.Caption", "E&xit"), "E&xit");

    Load(QByteArray("\xEF\xBB\xBF[S]\nA=1\n\0B=2\n", 17));
    EXPECT_EQ(ReadLangString("S", "A", "d"), "1");
    EXPECT_EQ(ReadLangString("S", "B", "d"), "d");
}

TEST_F(LanguageFileTest, ReleaseReturnsToDefaults) {
    Load("[S]\nA=1\n");
    EXPECT_NE(LanguageFile(), nullptr);
    ReleaseLanguageFile();
    EXPECT_EQ(LanguageFile(), nullptr);
    EXPECT_EQ(ReadLangString("S", "A", "d"), "d");
}

TEST(LanguageFileNameTest, UpperCaseHexWithAtLeastFourDigits) {
    const struct {
        uint32_t LCID;
        const char* Name;
    } cases[] = {
        {0x0407, "0407.txt"}, {0x0409, "0409.txt"},   {0x0C0A, "0C0A.txt"},
        {0x7, "0007.txt"},    {0x10407, "10407.txt"}, {0xFFFFFFFF, "FFFFFFFF.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFileName(c.LCID), c.Name);
}

// Sets LC_ALL for the test's lifetime.
class TLocale {
public:
    explicit TLocale(const char* name) : Old(qgetenv("LC_ALL")) { qputenv("LC_ALL", name); }
    ~TLocale() { qputenv("LC_ALL", Old); }

private:
    QByteArray Old;
};

// The file beside the executable is chosen by the user's locale; one that exists but cannot be
// read leaves the texts untranslated instead of stopping the program.
TEST_F(LanguageFileTest, LoadsTheUsersFileBesideTheExecutable) {
    const QString exeDir = QString::fromStdString(ExecutableDir().string());
    QDir languages(exeDir + QStringLiteral("/Languages"));
    languages.removeRecursively(); // left over from an interrupted run
    ASSERT_TRUE(languages.mkpath(QStringLiteral(".")));
    struct TRemove {
        QDir& Folder;
        ~TRemove() { Folder.removeRecursively(); }
    } remove{languages};

    WriteFile(languages.filePath("0407.txt"), "[TCVNMainForm]\nExitButton.Caption=&Beenden\n");
    WriteFile(languages.filePath("0409.txt"), "[TCVNMainForm]\nExitButton.Caption=E&xit now\n");

    // Qt's own texts follow the language file: French has Qt's translation but no file of ours,
    // so Qt stays English with the rest of the window.
    const struct {
        const char* Locale;
        const char* Expected;
        const char* QtCancel;
    } cases[] = {
        {"de_DE.UTF-8", "&Beenden", "Abbrechen"},
        {"en_US.UTF-8", "E&xit now", "Cancel"},
        {"fr_FR.UTF-8", "E&xit", "Cancel"},
        {"de_AT.UTF-8", "E&xit", "Cancel"},
    };
    for (const auto& c : cases) {
        TLocale locale(c.Locale);
#ifdef _WIN32
        // The user's locale is the system's, fixed for the process: each locale's case runs in a
        // program started in it.
        if (UserDefaultLCID() != LCIDOfLocaleName(c.Locale))
            continue;
#endif
        LoadLanguageFile();
        EXPECT_EQ(ReadLangString("TCVNMainForm", "ExitButton.Caption", "E&xit"), c.Expected)
            << c.Locale;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.QtCancel) << c.Locale;
    }
    ReleaseLanguageFile();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

    // A folder of the file's name, and a file whose reading fails even for root.
    TLocale german("de_DE.UTF-8");
    const QString own = languages.filePath(LanguageFileName(UserDefaultLCID()));
    QFile::remove(own);
    ASSERT_TRUE(languages.mkdir(own));
    LoadLanguageFile();
    EXPECT_EQ(LanguageFile(), nullptr);
    ASSERT_TRUE(languages.rmdir(own));
#ifdef _WIN32
    // Held by a program that shares no access to it.
    WriteFile(own, "[TCVNMainForm]\nExitButton.Caption=&Beenden\n");
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(own.utf16()), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    LoadLanguageFile();
    CloseHandle(held);
#else
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), own));
    LoadLanguageFile();
#endif
    EXPECT_EQ(LanguageFile(), nullptr);
    EXPECT_EQ(ReadLangString("TCVNMainForm", "ExitButton.Caption", "E&xit"), "E&xit");
}

} // namespace
