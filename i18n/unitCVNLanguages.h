#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Language files larger than this are not read: the window stays untranslated, as with a file
// that cannot be read. Some hundred times the size of a full translation.
inline constexpr qint64 MaxLanguageFileSize = qint64{4} << 20;

// A loaded language file: INI-like sections of name=value entries, built once and only read.
// Its memory is its names and values plus 24 bytes per entry; empty sections cost nothing.
class TLanguageFile {
public:
    // Decodes (byte-order mark, else the ANSI code page) and parses the file's bytes; nullptr
    // for more than MaxLanguageFileSize bytes. Runtime cost O(n + e log e) for e entries.
    static std::unique_ptr<TLanguageFile> FromBytes(const QByteArray& bytes);

    // The value of a key in the last section of that name; names match in any letter case.
    // Runtime cost O(log e).
    bool Find(const QString& section, const QString& key, QString& value) const;

private:
    struct TSpan {
        uint32_t Start = 0;
        uint32_t Length = 0;
    };
    struct TEntry {
        TSpan Section, Key, Value; // upper-cased names in FNames, the value in FValues
    };

    QStringView Name(TSpan span) const {
        return QStringView(FNames).sliced(span.Start, span.Length);
    }

    QString FNames;
    QString FValues;
    // Sorted by section and key: the last section of each name, its last entry of each key.
    std::vector<TEntry> FEntries;
};

// The loaded language file, or nullptr.
const TLanguageFile* LanguageFile();

// Loads the named file in place of any loaded one (and of Qt's translation). False, with no file
// loaded, when the name is not a file, the file cannot be read or it holds more than
// MaxLanguageFileSize bytes.
bool LoadLanguageFile(const QString& fileName);

// Loads <folder>/<LanguageFileName(lcid)> and, once it is loaded, Qt's own translation for the
// same locale (Qt's dialogs and standard buttons), so that the windows are never half one language
// and half the other. Qt's translation is looked for in "translations" beside the executable, then
// in Qt's own folder; without it Qt's texts stay English. False, with nothing loaded, when the
// language file cannot be loaded. Needs the application object for Qt's translation.
bool LoadLanguage(const QString& folder, uint32_t lcid);

// LoadLanguage with Languages/ beside the executable and the user's locale.
void LoadLanguageFile();

// Whether Qt's own translation is loaded and installed.
bool QtTranslationLoaded();

// Releases the language file and removes Qt's translation.
void ReleaseLanguageFile();

// The most characters of a value that ReadLangString hands out. No text of the windows comes
// near it (a full translation's longest is some hundred), and a caption of millions of characters
// or lines would take seconds and hundreds of megabytes to lay out.
inline constexpr qsizetype MaxLanguageValueLength = 4096;

// The translated text, or the default; "\n" becomes CR LF in either. A value is cut to its first
// MaxLanguageValueLength characters first. Runtime cost O(value length).
QString ReadLangString(const QString& section, const QString& key, const QString& defaultValue);

// "0407.txt": the locale identifier in upper-case hex, at least four digits.
QString LanguageFileName(uint32_t lcid);
