/*
 * Keeps at most one parsed language file and one installed Qt translator, each in a function-local
 * static. Loading replaces both of them, and releasing removes the translator from the application
 * before destroying it. FromBytes decodes the bytes, splits them into lines, and keeps only the
 * last section of each name and the last key within it. The entries are stored sorted, so Find is
 * a binary search and ReadLangString stays cheap.
 */
#include "i18n/unitCVNLanguages.h"

#include "platform/CodePage.h"
#include "platform/Executable.h"
#include "platform/Locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTranslator>

#include <algorithm>
#include <utility>

namespace {

// A function-local static is constructed on its first call, so it can be used from any other
// static's initialiser.
std::unique_ptr<TLanguageFile>& LoadedFile() {
    static std::unique_ptr<TLanguageFile> file;
    return file;
}

std::unique_ptr<QTranslator>& QtTranslation() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void ReleaseQtTranslation() {
    // Emptying the static first means QtTranslation() is already null while the translator is
    // removed and then destroyed at the end of the function.
    std::unique_ptr<QTranslator> translator = std::move(QtTranslation());
    if (translator && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(translator.get());
}

bool StartsWith(const QByteArray& bytes, std::initializer_list<uchar> mark) {
    // Input shorter than the mark never matches; for example, bytes EF BB tested against the
    // three-byte mark give false.
    if (bytes.size() < static_cast<qsizetype>(mark.size()))
        return false;
    qsizetype i = 0;
    for (uchar b : mark)
        if (static_cast<uchar>(bytes[i++]) != b)
            return false;
    return true;
}

// The marks are tested in this order and skipped; without one the bytes are ANSI.
QString DecodeText(const QByteArray& bytes) {
    QString text;
    if (StartsWith(bytes, {0xFF, 0xFE})) {
        text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)
                   .decode(bytes.sliced(2));
    } else if (StartsWith(bytes, {0xFE, 0xFF})) {
        text = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)
                   .decode(bytes.sliced(2));
    } else if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        text = QString::fromUtf8(bytes.sliced(3));
    } else {
        const std::u16string wide =
            CodePageToWide(AnsiCodePage(), std::string_view(bytes.constData(), bytes.size()));
        text = QString::fromStdU16String(wide);
    }
    // Everything from the first NUL character on is dropped, so "a\0b" reads as "a".
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// Removes the characters 0 to 32 from both ends (QString::trimmed knows only white space).
QString Trim(QStringView text) {
    // Control characters count as well as spaces, so " \tab\r" becomes "ab".
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray(path.c_str()));
#endif
}

} // namespace

std::unique_ptr<TLanguageFile> TLanguageFile::FromBytes(const QByteArray& bytes) {
    if (bytes.size() > MaxLanguageFileSize)
        return nullptr;
    auto file = std::make_unique<TLanguageFile>();
    const QString text = DecodeText(bytes);
    // Returns offsets rather than views, because a view would dangle when FNames or FValues later
    // reallocates as it grows.
    const auto append = [](QString& store, const QString& part) {
        const TSpan span{static_cast<uint32_t>(store.size()), static_cast<uint32_t>(part.size())};
        store += part;
        return span;
    };
    // Every section as it comes, and every entry with the index of its section.
    std::vector<TSpan> sections;
    struct TRaw {
        uint32_t Section;
        TSpan Key, Value;
    };
    std::vector<TRaw> raw;
    qsizetype start = 0;
    // The test is <= so that a last line without a break is parsed; text ending in a break gives
    // one more empty line, which is then skipped.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = Trim(QStringView(text).sliced(start, end - start));
        // CR LF counts as one break, and a lone CR or LF counts as one break too.
        start =
            end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back(
                append(file->FNames, Trim(QStringView(line).sliced(1, line.size() - 2)).toUpper()));
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before the first section, or lines without '=', are dropped; the key ends at the
        // first '=', so "a=b=c" gives key A and value "b=c".
        if (sections.empty() || equals < 0)
            continue;
        raw.push_back({static_cast<uint32_t>(sections.size() - 1),
                       append(file->FNames, Trim(QStringView(line).first(equals)).toUpper()),
                       append(file->FValues, Trim(QStringView(line).sliced(equals + 1)))});
    }

    // A repeated section starts afresh: only the last one of a name is searched.
    std::vector<uint32_t> order(sections.size());
    // A stable sort by name keeps file order among equal names, so the last of each run is the
    // last in the file; for sections MAIN, FORM, MAIN only index 2 of MAIN is kept.
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return file->Name(sections[a]) < file->Name(sections[b]);
    });
    std::vector<bool> last(sections.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i)
        last[order[i]] = i + 1 == order.size() ||
                         file->Name(sections[order[i]]) != file->Name(sections[order[i + 1]]);
    // Swapping with an empty vector frees the index memory now rather than at the end of the
    // function.
    std::vector<uint32_t>().swap(order);

    std::erase_if(raw, [&](const TRaw& entry) { return !last[entry.Section]; });
    // Entries of one section sit together in file order; a repeated key replaces the earlier.
    std::stable_sort(raw.begin(), raw.end(), [&](const TRaw& a, const TRaw& b) {
        const QStringView sectionA = file->Name(sections[a.Section]);
        const QStringView sectionB = file->Name(sections[b.Section]);
        if (sectionA != sectionB)
            return sectionA < sectionB;
        return file->Name(a.Key) < file->Name(b.Key);
    });
    file->FEntries.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Entries with the same key are adjacent in file order after the stable sort, so only the
        // last of each run survives. Since earlier repeats of a section are already erased, equal
        // indices mean equal names.
        const bool replaced = i + 1 < raw.size() && raw[i].Section == raw[i + 1].Section &&
                              file->Name(raw[i].Key) == file->Name(raw[i + 1].Key);
        if (!replaced)
            file->FEntries.push_back({sections[raw[i].Section], raw[i].Key, raw[i].Value});
    }
    return file;
}

// Upper-cases both names so they compare with the stored names, and searches with the same
// ordering used by the sort. On a miss, value is left unchanged.
bool TLanguageFile::Find(const QString& section, const QString& key, QString& value) const {
    const QString sectionName = section.toUpper();
    const QString keyName = key.toUpper();
    const auto before = [this](const TEntry& entry, const std::pair<QStringView, QStringView>& at) {
        const QStringView entrySection = Name(entry.Section);
        if (entrySection != at.first)
            return entrySection < at.first;
        return Name(entry.Key) < at.second;
    };
    const std::pair<QStringView, QStringView> wanted{sectionName, keyName};
    const auto found = std::lower_bound(FEntries.begin(), FEntries.end(), wanted, before);
    if (found == FEntries.end() || Name(found->Section) != sectionName ||
        Name(found->Key) != keyName)
        return false;
    value = QStringView(FValues).sliced(found->Value.Start, found->Value.Length).toString();
    return true;
}

const TLanguageFile* LanguageFile() {
    return LoadedFile().get();
}

bool LoadLanguageFile(const QString& fileName) {
    ReleaseQtTranslation();
    LoadedFile().reset();
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    // The reported size is checked before reading; the read asks for one byte beyond the limit, so
    // a file that grows past its reported size yields too many bytes and FromBytes refuses it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxLanguageFileSize)
        return false;
    // One byte more than allowed tells a file that holds more than it reports.
    const QByteArray bytes = file.read(MaxLanguageFileSize + 1);
    // A file that cannot be read leaves every text untranslated rather than stopping the program.
    if (file.error() != QFileDevice::NoError)
        return false;
    LoadedFile() = TLanguageFile::FromBytes(bytes);
    return LoadedFile() != nullptr;
}

bool LoadLanguage(const QString& folder, uint32_t lcid) {
    if (!LoadLanguageFile(QDir(folder).filePath(LanguageFileName(lcid))))
        return false;
    const std::string localeName = LocaleNameOfLCID(lcid);
    // Without a locale name or an application object, the language file stays loaded and Qt's
    // texts stay untranslated, but the call still succeeds.
    if (localeName.empty() || QCoreApplication::instance() == nullptr)
        return true;
    const QLocale locale(QString::fromStdString(localeName));
    QStringList places;
    const std::filesystem::path programFolder = ExecutableDir();
    if (!programFolder.empty())
        places << QDir(PathText(programFolder)).filePath(QStringLiteral("translations"));
    places << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // The first folder where the translator loads wins. If none does, the translator is destroyed
    // at the end of the function and QtTranslation() stays empty, because LoadLanguageFile already
    // released it.
    for (const QString& place : places)
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), place)) {
            QCoreApplication::installTranslator(translator.get());
            QtTranslation() = std::move(translator);
            break;
        }
    return true;
}

void LoadLanguageFile() {
    const std::filesystem::path folder = ExecutableDir();
    // When there is no executable folder, anything loaded earlier is released, so no stale
    // translation stays loaded.
    if (folder.empty()) {
        ReleaseLanguageFile();
        return;
    }
    LoadLanguage(QDir(PathText(folder)).filePath(QStringLiteral("Languages")), UserDefaultLCID());
}

bool QtTranslationLoaded() {
    return QtTranslation() != nullptr;
}

void ReleaseLanguageFile() {
    ReleaseQtTranslation();
    // LanguageFile() already returns nullptr while the file is being destroyed.
    std::unique_ptr<TLanguageFile> file = std::move(LoadedFile());
    file.reset();
}

QString ReadLangString(const QString& section, const QString& key, const QString& defaultValue) {
    QString value = defaultValue;
    if (const TLanguageFile* file = LanguageFile())
        file->Find(section, key, value);
    if (value.size() > MaxLanguageValueLength) {
        value.truncate(MaxLanguageValueLength);
        // Drops a high surrogate left without its pair; a value whose 4096th character starts a
        // pair ends up 4095 characters long.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    // The replacement keeps the same length, so the cap still holds after it.
    return value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

QString LanguageFileName(uint32_t lcid) {
    // The lcid is right-aligned to four characters with zero fill: 0x407 gives "0407.txt", and
    // 0x10407 gives "10407.txt".
    return QStringLiteral("%1.txt").arg(QString::number(lcid, 16).toUpper(), 4, u'0');
}
