// A soak run of the window, kept out of ctest: random user actions on a large folder for a given
// time (add, remove, Stop/Resume, algorithms, case, copy, save, verify, resize, select, clear),
// then every digest the list shows, and every line copied on the way, checked by other tools
// (coreutils' *sum -c, b2sum, b3sum, xxhsum, Python's hashlib and zlib) for every algorithm the
// window offers that one of them knows. Reports the actions done, the rows checked and the peak
// memory; exit status 1 when a check fails. `make soak` runs it under Xvfb.
//   usage: corvanth-soak [SECONDS [FOLDER]]    (SOAK_SEED=n another sequence, SOAK_FILES=n the
//                                               number of files made when no folder is given)
#include "app/frmCVNMain.h"
#include "filelist/FileListModel.h"
#include "hash/Algorithm.h"
#include "sums/SumAlgorithms.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sys/resource.h>

namespace {

constexpr int FileNameColumn = TFileListModel::FileNameColumn;
constexpr int StatusColumn = TFileListModel::StatusColumn;
constexpr int DigestColumn = TFileListModel::DigestColumn;
constexpr int MaxRows = 60000; // the list is cleared beyond, so that a long run stays in memory

// Checks lines of the algorithm named first ("xxh3", "sha3-256", "crc32-iso"), tagged or plain,
// escaped names included, with Python's digests: for the algorithms that no coreutils tool checks
// (xxhsum does not read escaped names).
constexpr char PythonChecker[] = R"(
import hashlib, re, sys, xxhash, zlib
def digest(algorithm, data):
    if algorithm == 'crc32-iso':
        return '%08x' % zlib.crc32(data)
    if algorithm.startswith('xxh'):
        return {'xxh32': xxhash.xxh32, 'xxh64': xxhash.xxh64, 'xxh3': xxhash.xxh3_64,
                'xxh128': xxhash.xxh3_128}[algorithm](data).hexdigest()
    return hashlib.new(algorithm.replace('-', '_'), data).hexdigest()
bad = 0
for line in open(sys.argv[2], encoding='utf-8').read().split('\n'):
    if not line:
        continue
    tagged = re.fullmatch(r'(\\?)\S+ \((.*)\) = ([0-9a-fA-F]+)', line)
    if tagged:
        escaped, name, value = tagged.groups()
    else:
        escaped, value, name = re.fullmatch(r'(\\?)([0-9a-fA-F]+) [ *](.*)', line).groups()
    if escaped:
        name = re.sub(r'\\(.)', lambda m: {'n': '\n', 'r': '\r'}.get(m[1], m[1]), name)
    if digest(sys.argv[1], open(name, 'rb').read()) != value.lower():
        print(name + ': FAILED')
        bad += 1
sys.exit(1 if bad else 0)
)";

std::string TitleOf(TAlgorithm algorithm) {
    return std::string(InfoOf(algorithm).Title);
}

// The command that checks a copy of this algorithm's lines, and whether it wants them plain
// ("DIGEST  NAME"); none for an algorithm no other tool knows.
struct TChecker {
    QString Program;
    QStringList Arguments;
    bool Plain = false;
};

std::optional<TChecker> CheckerOf(TAlgorithm algorithm) {
    const QStringList strict{QStringLiteral("--quiet"), QStringLiteral("--strict"),
                             QStringLiteral("-c")};
    const auto coreutils = [&](const char* program) {
        return TChecker{QString::fromLatin1(program), strict};
    };
    // Debian's, whose module path holds python3-xxhash.
    const TChecker python{QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromLatin1(PythonChecker),
                           QString::fromUtf8(InfoOf(algorithm).Name)}};
    switch (algorithm) {
    case TAlgorithm::MD5:
        return coreutils("md5sum");
    case TAlgorithm::SHA1:
        return coreutils("sha1sum");
    case TAlgorithm::SHA224:
        return coreutils("sha224sum");
    case TAlgorithm::SHA256:
        return coreutils("sha256sum");
    case TAlgorithm::SHA384:
        return coreutils("sha384sum");
    case TAlgorithm::SHA512:
        return coreutils("sha512sum");
    case TAlgorithm::BLAKE2b:
        return coreutils("b2sum");
    case TAlgorithm::BLAKE3:
        // It reads plain lines only.
        return TChecker{
            QStringLiteral("b3sum"), {QStringLiteral("--quiet"), QStringLiteral("--check")}, true};
    case TAlgorithm::XXH32:
    case TAlgorithm::XXH64:
    case TAlgorithm::XXH3:
    case TAlgorithm::XXH128:
    case TAlgorithm::SHA3_224:
    case TAlgorithm::SHA3_256:
    case TAlgorithm::SHA3_384:
    case TAlgorithm::SHA3_512:
    case TAlgorithm::CRC32ISO:
        return python;
    default:
        return std::nullopt;
    }
}

// "TAG (NAME) = DIGEST" as "DIGEST  NAME", the digest in lower case, the escaping kept: the
// escape mark leads both forms.
QString PlainLines(const QString& lines) {
    static const QRegularExpression tagged(QStringLiteral("^(\\\\?)\\S+ \\((.*)\\) = (\\w+)$"));
    QString plain;
    for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = tagged.match(line);
        plain += match.hasMatch() ? match.captured(1) + match.captured(3).toLower() +
                                        QStringLiteral("  ") + match.captured(2)
                                  : line;
        plain += u'\n';
    }
    return plain;
}

long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A folder of small files in subfolders, some names with blanks, quotes, backslashes and
// letters outside ASCII, and a few larger files that take long enough to be stopped.
void MakeFolder(const QString& root, int count, std::mt19937& random) {
    std::vector<char> bytes(4 << 20);
    for (char& c : bytes)
        c = static_cast<char>(random());
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 200);
        QDir().mkpath(folder);
        static const char* const forms[] = {"f%1", "file %1 é", "it's %1", "back\\slash %1"};
        const QString name = QString::fromUtf8(forms[i % 4]).arg(i);
        const std::size_t size = i % 1000 == 0 ? bytes.size() : random() % 16384;
        std::ofstream(QFile::encodeName(folder + QLatin1Char('/') + name).toStdString(),
                      std::ios::binary)
            .write(bytes.data() + random() % 1024,
                   std::streamsize(std::min(size, bytes.size() - 1024)));
    }
}

class TSoak {
public:
    TSoak(TCVNMainForm& form, QString folder, unsigned seed)
        : Form(form), Folder(std::move(folder)), Random(seed) {
        for (QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            Files << it.next();
        std::sort(Files.begin(), Files.end());
    }

    // Answers whatever dialog is up, as a user would.
    void AnswerDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->close();
        const auto answer = [](QFileDialog* dialog, const QString& name) {
            if (!dialog->isVisible())
                return;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            QDialog* plain = dialog;
            plain->accept();
            if (plain->isVisible())
                plain->reject();
        };
        answer(Form.SaveDialog, Work.filePath(QStringLiteral("list-%1.txt").arg(++Saves)));
        answer(Form.VerifyDialog, Saved.isEmpty() ? QString() : Saved[Pick(Saved.size())]);
    }

    // One random action; none while a modal dialog waits for its answer.
    void Act() {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && qobject_cast<const QProgressDialog*>(modal) == nullptr)
            return;
        QAbstractItemModel* model = Form.FileListView->model();
        const int rows = model->rowCount();
        static const char* const names[] = {"add files", "add folder", "remove", "stop/resume",
                                            "algorithm", "case",       "copy",   "save",
                                            "verify",    "resize",     "select", "clear"};
        int action = Pick(100);
        action = action < 14   ? 0
                 : action < 16 ? 1
                 : action < 28 ? 2
                 : action < 40 ? 3
                 : action < 50 ? 4
                 : action < 54 ? 5
                 : action < 66 ? 6
                 : action < 70 ? 7
                 : action < 74 ? 8
                 : action < 80 ? 9
                 : action < 99 ? 10
                               : 11;
        if (action == 1 && rows > MaxRows / 2)
            action = 0;
        if (rows > MaxRows)
            action = 11;
        ++Done[names[action]];
        switch (action) {
        case 0: {
            QStringList chosen;
            const int first = Pick(Files.size()), count = 1 + Pick(300);
            for (int i = first; i < std::min<int>(first + count, Files.size()); ++i)
                chosen << Files[i];
            Form.AddPaths(chosen);
            break;
        }
        case 1:
            Form.AddPaths({Folder});
            break;
        case 2:
            SelectSome();
            Form.RemoveItem->trigger();
            break;
        case 3:
            Form.StopAction->trigger();
            break;
        case 4:
            ChooseAlgorithm(WindowAlgorithms[Pick(qsizetype(WindowAlgorithms.size()))]);
            break;
        case 5:
            Choose(Form.CaseGroup, Pick(2));
            break;
        case 6:
            SelectSome();
            KeepCopied(CopyLines());
            break;
        case 7:
            SelectSome();
            Form.SaveChecksumsItem->trigger();
            break;
        case 8:
            if (!Saved.isEmpty())
                Form.VerifyItem->trigger();
            break;
        case 9:
            Form.resize(400 + Pick(900), 336 + Pick(500));
            break;
        case 10:
            if (rows > 0)
                Form.FileListView->setCurrentIndex(model->index(Pick(rows), 2));
            break;
        case 11:
            Form.CleanUpButton->click();
            break;
        }
        for (QDirIterator it(Work.path(), {QStringLiteral("list-*.txt")}, QDir::Files);
             it.hasNext();) {
            const QString name = it.next();
            if (!Saved.contains(name))
                Saved << name;
        }
        PeakSampleKiB = std::max(PeakSampleKiB, ResidentKiB());
    }

    // Every row hashed with each checkable algorithm, copied and checked; then the lines copied
    // during the run. Whether all were right.
    bool CheckAll() {
        AnswerDialogs();
        if (Form.StopAction->text().contains(QStringLiteral("Resume")))
            Form.StopAction->trigger();
        bool right = true;
        QAbstractItemModel* model = Form.FileListView->model();
        // The run may end on a short list: the last checks cover a part of the folder and a
        // saved list verified, whatever the run left.
        Form.AddPaths(Files.mid(0, 2000));
        if (!Saved.isEmpty()) {
            Form.VerifyItem->trigger();
            AnswerDialogs();
        }
        for (const TAlgorithm algorithm : WindowAlgorithms) {
            if (!CheckerOf(algorithm))
                continue;
            ChooseAlgorithm(algorithm);
            QElapsedTimer waited;
            waited.start();
            const auto allDone = [&] {
                for (int row = 0; row < model->rowCount(); ++row)
                    if (model->index(row, DigestColumn).data().toString().isEmpty())
                        return false;
                return true;
            };
            while (!allDone() && waited.elapsed() < 600000) {
                AnswerDialogs();
                QTest::qWait(200);
            }
            Form.FileListView->selectAll();
            const QString lines = CopyLines();
            const qsizetype count = lines.count(QLatin1Char('\n'));
            const QString checked = Check(algorithm, lines, QStringLiteral("final.txt"));
            std::printf("final check, %s: %d rows, %lld lines copied, %s\n",
                        TitleOf(algorithm).c_str(), model->rowCount(),
                        static_cast<long long>(count), qPrintable(checked));
            right = right && allDone() && count == model->rowCount() && checked == "all OK";
        }
        right = CheckVerdicts() && right;
        for (const TAlgorithm algorithm : Copied) {
            QFile file(CopiedFile(algorithm));
            const QString lines =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            const QString checked = Check(algorithm, lines, QStringLiteral("copied.txt"));
            std::printf(
                "lines copied during the run, %s: %lld lines, %s\n", TitleOf(algorithm).c_str(),
                static_cast<long long>(lines.count(QLatin1Char('\n'))), qPrintable(checked));
            right = right && (checked == "all OK" || checked == "no checker");
        }
        return right && !Unreadable;
    }

    // No file of the folder changes or goes, so every row verified from a saved list is OK.
    bool CheckVerdicts() const {
        QAbstractItemModel* model = Form.FileListView->model();
        int verified = 0, wrong = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString status = model->index(row, StatusColumn).data().toString();
            verified += status == QStringLiteral("OK");
            if (status.startsWith(QStringLiteral("Mismatch")) ||
                status.startsWith(QStringLiteral("Missing"))) {
                ++wrong;
                std::printf("wrong verdict: %s: %s\n",
                            qPrintable(model->index(row, FileNameColumn).data().toString()),
                            qPrintable(status));
            }
        }
        std::printf("verdicts: %d rows OK, %d wrong\n", verified, wrong);
        return wrong == 0;
    }

    void Report(double seconds) const {
        std::printf("soak: %.0f s, %lld files in the folder\nactions:", seconds,
                    static_cast<long long>(Files.size()));
        for (const auto& [name, count] : Done)
            std::printf(" %s %d,", name.c_str(), count);
        std::printf("\nlists saved: %lld\n", static_cast<long long>(Saved.size()));
    }

    long PeakSampleKiB = 0;

private:
    int Pick(qsizetype below) {
        return below <= 0 ? 0 : static_cast<int>(Random() % static_cast<unsigned>(below));
    }

    void SelectSome() {
        QAbstractItemModel* model = Form.FileListView->model();
        const int rows = model->rowCount();
        QItemSelectionModel* selection = Form.FileListView->selectionModel();
        selection->clearSelection();
        if (rows == 0)
            return;
        const int first = Pick(rows);
        const int last = std::min(rows - 1, first + Pick(Pick(2) ? 20 : rows));
        selection->select(QItemSelection(model->index(first, 0), model->index(last, 0)),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static void Choose(QGroupBox* group, int index) {
        const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
        if (index < items.size())
            items[index]->click();
    }

    // A button for the first algorithms, else the entry of the list below them, as a user picks.
    void ChooseAlgorithm(TAlgorithm algorithm) {
        const int item = *InfoOf(algorithm).WindowItem;
        auto* more =
            Form.AlgorithmGroup->findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"));
        const int entry = more->findData(item);
        if (entry <= 0) {
            Choose(Form.AlgorithmGroup, item);
        } else {
            more->setCurrentIndex(entry);
            emit more->activated(entry);
        }
    }

    QString CopiedFile(TAlgorithm algorithm) const {
        return Work.filePath(
            QStringLiteral("copied-%1.txt").arg(QString::fromUtf8(InfoOf(algorithm).Name)));
    }

    // The checksum lines of the selected rows, once copied: a copy waits for the worker's look at
    // the rows' files.
    QString CopyLines() {
        const QString nothing = QStringLiteral("(nothing copied)");
        QGuiApplication::clipboard()->setText(nothing);
        Form.CopySumLinesItem->trigger();
        // A copy that never comes is nothing, which fails the final comparison.
        static_cast<void>(
            QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != nothing; }));
        const QString copied = QGuiApplication::clipboard()->text();
        return copied == nothing ? QString() : copied;
    }

    // Kept on disk, by the algorithm each line reads back as (its tag, else its digest's
    // length), so that the run's own memory stays out of the window's figures and a copy that
    // came late is still checked as what it is.
    void KeepCopied(const QString& lines) {
        for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
            const std::string text = line.toStdString();
            const std::string_view rest = std::string_view(text).substr(text.starts_with('\\'));
            std::optional<TAlgorithm> algorithm;
            if (const std::optional<TTagMatch> tag = TagAtStart(rest))
                algorithm = tag->Algorithm;
            else
                algorithm = AlgorithmOfDigestLength(rest.find(' '));
            if (!algorithm) {
                std::printf("copied line of no algorithm: %s\n", text.c_str());
                Unreadable = true;
                continue;
            }
            QFile kept(CopiedFile(*algorithm));
            if (kept.open(QIODevice::Append))
                kept.write((line + u'\n').toUtf8());
            Copied.insert(*algorithm);
        }
    }

    // The checker's verdict on the lines: "all OK", "no checker", or what it said.
    QString Check(TAlgorithm algorithm, const QString& lines, const QString& fileName) {
        const std::optional<TChecker> checker = CheckerOf(algorithm);
        if (lines.isEmpty())
            return QStringLiteral("all OK");
        if (!checker)
            return QStringLiteral("no checker");
        QFile file(Work.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + file.fileName();
        file.write((checker->Plain ? PlainLines(lines) : lines).toUtf8());
        file.close();
        QProcess process;
        process.start(checker->Program, checker->Arguments + QStringList{file.fileName()});
        process.waitForFinished(-1);
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return QStringLiteral("all OK");
        return checker->Program + QStringLiteral(" says: ") +
               QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
                   .left(2000);
    }

    TCVNMainForm& Form;
    QString Folder;
    QStringList Files;
    std::mt19937 Random;
    QTemporaryDir Work; // saved lists and copied lines
    int Saves = 0;
    QStringList Saved;
    std::map<std::string, int> Done;
    std::set<TAlgorithm> Copied;
    bool Unreadable = false; // a copied line read back as no algorithm
    // Every algorithm the window offers, in its order.
    std::vector<TAlgorithm> WindowAlgorithms = [] {
        std::vector<std::pair<int, TAlgorithm>> items;
        for (const TAlgorithmInfo& row : Algorithms())
            if (row.WindowItem)
                items.emplace_back(*row.WindowItem, row.Id);
        std::sort(items.begin(), items.end());
        std::vector<TAlgorithm> ordered;
        for (const auto& [item, algorithm] : items)
            ordered.push_back(algorithm);
        return ordered;
    }();
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The window's settings go to a folder of the run's own, not to the user's.
    const QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const unsigned seed = std::getenv("SOAK_SEED") ? unsigned(std::atol(std::getenv("SOAK_SEED")))
                                                   : std::random_device()();
    QTemporaryDir made;
    QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (folder.isEmpty()) {
        const int files = std::getenv("SOAK_FILES") ? std::atoi(std::getenv("SOAK_FILES")) : 20000;
        std::mt19937 random(seed);
        MakeFolder(made.path(), files, random);
        folder = made.path();
    }
    std::printf("soak: seed %u, folder %s\n", seed, qPrintable(folder));
    std::fflush(stdout);

    TCVNMainForm form;
    form.show();
    TSoak soak(form, folder, seed);
    QTimer dialogs, actions, progress;
    QObject::connect(&dialogs, &QTimer::timeout, [&] { soak.AnswerDialogs(); });
    QObject::connect(&actions, &QTimer::timeout, [&] { soak.Act(); });
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::printf("%4lld s: %d rows, %ld MiB resident\n", clock.elapsed() / 1000,
                    form.FileListView->model()->rowCount(), ResidentKiB() / 1024);
        std::fflush(stdout);
    });
    dialogs.start(10);
    actions.start(25);
    progress.start(30000);
    QTimer::singleShot(seconds * 1000, &application, [&] {
        actions.stop();
        progress.stop();
        const double took = clock.elapsed() / 1000.0;
        const bool right = soak.CheckAll();
        dialogs.stop();
        soak.Report(took);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak memory: %.1f MiB (resident at most %.1f MiB while acting)\n%s\n",
                    usage.ru_maxrss / 1024.0, soak.PeakSampleKiB / 1024.0,
                    right ? "every digest right" : "SOME DIGESTS WRONG OR MISSING");
        QCoreApplication::exit(right ? 0 : 1);
    });
    return QApplication::exec();
}
