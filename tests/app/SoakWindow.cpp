// A soak run of the window, kept out of ctest: random user actions on a large folder for a given
// time (add, remove, Stop/Resume, algorithms, case, copy, save, verify, resize, select, clear),
// then every digest the list shows, and every line copied on the way, checked by coreutils
// (sha1sum, sha256sum, sha512sum, md5sum -c). Reports the actions done, the rows checked and the
// peak memory; exit status 1 when a check fails. `make soak` runs it under Xvfb.
//   usage: corvanth-soak [SECONDS [FOLDER]]    (SOAK_SEED=n another sequence, SOAK_FILES=n the
//                                               number of files made when no folder is given)
#include "app/frmCVNMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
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
#include <random>
#include <set>
#include <sys/resource.h>

namespace {

constexpr int DigestColumn = 4;
constexpr int MaxRows = 60000; // the list is cleared beyond, so that a long run stays in memory

// The coreutils checker of a digest of this many hexadecimal digits.
QString CheckerOf(qsizetype digits) {
    static const std::map<qsizetype, QString> tools{{32, QStringLiteral("md5sum")},
                                                    {40, QStringLiteral("sha1sum")},
                                                    {64, QStringLiteral("sha256sum")},
                                                    {128, QStringLiteral("sha512sum")}};
    const auto found = tools.find(digits);
    return found == tools.end() ? QString() : found->second;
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
            Choose(Form.AlgorithmGroup, Pick(5));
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
        for (int algorithm : {2, 4, 1, 3}) {
            Choose(Form.AlgorithmGroup, algorithm);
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
            const QString checked = Check(lines, QStringLiteral("final-%1.txt").arg(algorithm));
            std::printf("final check, algorithm %d: %d rows, %lld lines copied, %s\n", algorithm,
                        model->rowCount(), static_cast<long long>(count), qPrintable(checked));
            right = right && allDone() && count == model->rowCount() && checked == "all OK";
        }
        for (qsizetype digits : Copied) {
            QFile file(Work.filePath(QStringLiteral("copied-%1.txt").arg(digits)));
            const QString lines =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            const QString checked = Check(lines, QStringLiteral("copied-%1.txt").arg(digits));
            std::printf("lines copied during the run, %lld hex digits: %lld lines, %s\n",
                        static_cast<long long>(digits),
                        static_cast<long long>(lines.count(QLatin1Char('\n'))),
                        qPrintable(checked));
            right = right && (checked == "all OK" || checked == "no checker");
        }
        return right;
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

    // Kept on disk, by the digests' length, so that the run's own memory stays out of the
    // window's figures.
    // The checksum lines of the selected rows, once copied: a copy waits for the worker's look at
    // the rows' files.
    QString CopyLines() {
        const QString nothing = QStringLiteral("(nothing copied)");
        QGuiApplication::clipboard()->setText(nothing);
        Form.CopySumLinesItem->trigger();
        // A copy that never comes fails the caller's comparison.
        static_cast<void>(
            QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != nothing; }));
        return QGuiApplication::clipboard()->text();
    }

    void KeepCopied(const QString& lines) {
        for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "DIGEST  NAME" or, with an escaped name, "\DIGEST  NAME".
            const qsizetype digits = line.indexOf(QStringLiteral("  ")) - line.startsWith('\\');
            QFile kept(Work.filePath(QStringLiteral("copied-%1.txt").arg(digits)));
            if (kept.open(QIODevice::Append))
                kept.write((line + QLatin1Char('\n')).toUtf8());
            Copied.insert(digits);
        }
    }

    // The checker's verdict on the lines: "all OK", or what it said.
    QString Check(const QString& lines, const QString& fileName) {
        const qsizetype digits = lines.indexOf(QStringLiteral("  ")) - lines.startsWith('\\');
        const QString checker = CheckerOf(digits);
        if (lines.isEmpty())
            return QStringLiteral("all OK");
        if (checker.isEmpty())
            return QStringLiteral("no checker");
        QFile file(Work.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + file.fileName();
        file.write(lines.toUtf8());
        file.close();
        QProcess process;
        process.start(checker, {QStringLiteral("--quiet"), QStringLiteral("--strict"),
                                QStringLiteral("-c"), file.fileName()});
        process.waitForFinished(-1);
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return QStringLiteral("all OK");
        return checker + QStringLiteral(" says: ") +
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
    std::set<qsizetype> Copied; // the lengths of the digests copied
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
