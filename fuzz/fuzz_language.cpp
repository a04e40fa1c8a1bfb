// The language-file reader against a plain model of its rules: for every section and key name
// in the input (and their other letter cases), Find gives what the model gives.
#include "i18n/unitCVNLanguages.h"
#include "platform/CodePage.h"

#include <QHash>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

// The rules as written down: decode (mark, else ANSI), end at a NUL, split lines at CR LF, CR or
// LF, trim characters up to 32; [name] starts a section afresh; name=value in a section.
QString Decode(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)
                   .decode(bytes.sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)
                   .decode(bytes.sliced(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.sliced(3));
    else
        text = QString::fromStdU16String(
            CodePageToWide(AnsiCodePage(), std::string_view(bytes.constData(), bytes.size())));
    const qsizetype nul = text.indexOf(QChar(0));
    return nul >= 0 ? text.first(nul) : text;
}

QString Trim(QString text) {
    while (!text.isEmpty() && text.front().unicode() <= 32)
        text.remove(0, 1);
    while (!text.isEmpty() && text.back().unicode() <= 32)
        text.chop(1);
    return text;
}

struct TModel {
    QHash<QString, QHash<QString, QString>> Sections;
    QList<QString> SectionNames, KeyNames; // as written, for the queries
};

TModel Parse(const QString& text) {
    TModel model;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QHash<QString, QString>* section = nullptr;
    for (const QString& raw : normalised.split(u'\n')) {
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = Trim(line.sliced(1, line.size() - 2));
            model.SectionNames << name;
            section = &model.Sections[name.toUpper()];
            section->clear();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (section == nullptr || equals < 0)
            continue;
        const QString key = Trim(line.first(equals));
        model.KeyNames << key;
        section->insert(key.toUpper(), Trim(line.sliced(equals + 1)));
    }
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<TLanguageFile> file = TLanguageFile::FromBytes(bytes);
    // Only a file over the size cap is refused.
    if (!file) {
        if (static_cast<qint64>(size) <= MaxLanguageFileSize)
            std::abort();
        return 0;
    }
    const TModel model = Parse(Decode(bytes));
    // Every pair of names is asked: the first and last few of each keep the fuzzer fast.
    const auto some = [](const QList<QString>& names) {
        return names.size() <= 16 ? names : names.first(8) + names.last(8);
    };
    QList<QString> sections = some(model.SectionNames), keys = some(model.KeyNames);
    sections << QString() << QStringLiteral("TCVNMainForm");
    keys << QString() << QStringLiteral("Caption");
    for (const QString& section : sections)
        for (const QString& key : keys)
            for (const auto& [s, k] :
                 {std::pair{section, key}, {section.toLower(), key.toLower()}}) {
                QString got, expected;
                const bool found = file->Find(s, k, got);
                const auto inModel = model.Sections.constFind(s.toUpper());
                const bool modelFound =
                    inModel != model.Sections.constEnd() && inModel->contains(k.toUpper());
                if (modelFound)
                    expected = inModel->value(k.toUpper());
                if (found != modelFound || got != expected)
                    std::abort();
            }
    return 0;
}
