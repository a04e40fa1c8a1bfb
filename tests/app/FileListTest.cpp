#include "filelist/FileList.h"
#include "FileChanges.h"
#include "RefereeDigest.h"
#include "SettingsSandbox.h"
#include "TestContent.h"
#include "TestKeyring.h"
#include "app/AlgorithmColumnsMenu.h"
#include "app/frmCVNMain.h"
#include "filelist/CVNInfo.h"
#include "filelist/FileListModel.h"
#include "filelist/FileNameBytes.h"
#include "filelist/SystemNames.h"
#include "i18n/unitCVNLanguages.h"
#include "signature/ListSignature.h"
#include "worker/FileWork.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The big files are sparse: reading one through would take minutes, so a test that finishes
// shows that its digest was given up at once.
constexpr qint64 LargeFileSize = qint64{64} << 30;

const char* const AlgorithmNames[] = {"crc32", "sha1", "sha256", "sha512", "md5"};

// The compute step under the test's eye: it keeps a log of the calls, fails for the files it is
// told to, and holds every call for a file on its hold list inside the digest until the test
// releases the file. Shared with the worker, which may still be inside a call when a test ends.
class TComputeProbe : public std::enable_shared_from_this<TComputeProbe> {
public:
    struct TCall {
        QString FileName;
        int Algorithm;
        bool operator==(const TCall&) const = default;
    };
    enum TOutcome { Running, Returned, Abandoned, Failed };

    // The worker's setup with this probe as its compute step, for every row: one row at a time.
    TFileWorkSetup Setup(std::chrono::milliseconds retryDelay = std::chrono::seconds(5)) {
        TFileWorkSetup setup;
        setup.ComputeBatch = {};
        setup.Compute = EachAlone(
            [self = shared_from_this()](TAlgorithm algorithm, const std::filesystem::path& path,
                                        const std::atomic<bool>* abandon, TProgressSink* progress) {
                return self->Compute(algorithm, path, abandon, progress);
            });
        setup.Retry.FirstDelay = retryDelay;
        return setup;
    }

    // A held call ends when the file is released or its digest abandoned. A held file's
    // digest is computed without the abandon flag when asked to: it then arrives as if the
    // removal had come too late to stop it.
    void Hold(const QString& fileName, bool ignoreAbandon = false) {
        const std::lock_guard lock(FLock);
        FHeld[fileName] = ignoreAbandon;
    }
    void Release(const QString& fileName) {
        const std::lock_guard lock(FLock);
        FHeld.erase(fileName);
        FChanged.notify_all();
    }
    void ReleaseAll() {
        const std::lock_guard lock(FLock);
        FHeld.clear();
        FChanged.notify_all();
    }
    void Deny(const QString& fileName, bool denied) {
        const std::lock_guard lock(FLock);
        if (denied)
            FDenied.insert(fileName);
        else
            FDenied.erase(fileName);
    }

    QList<TCall> Calls() const {
        const std::lock_guard lock(FLock);
        return FCalls;
    }
    int CallsFor(const QString& fileName) const {
        const std::lock_guard lock(FLock);
        return static_cast<int>(std::count_if(
            FCalls.begin(), FCalls.end(), [&](const TCall& c) { return c.FileName == fileName; }));
    }
    // Whether a call for the file is waiting to be released.
    bool Waiting(const QString& fileName) const {
        const std::lock_guard lock(FLock);
        return FWaiting.contains(fileName);
    }
    // The outcome of the latest call for the file.
    TOutcome LastOutcome(const QString& fileName) const {
        const std::lock_guard lock(FLock);
        const auto found = FOutcomes.find(fileName);
        return found == FOutcomes.end() ? Running : found->second;
    }

private:
    std::string Compute(TAlgorithm algorithm, const std::filesystem::path& path,
                        const std::atomic<bool>* abandon, TProgressSink* progress) {
        const QString fileName = QString::fromStdString(path.string());
        bool ignoreAbandon = false;
        bool denied = false;
        {
            std::unique_lock lock(FLock);
            FCalls.append({fileName, static_cast<int>(algorithm)});
            FOutcomes[fileName] = Running;
            const auto held = FHeld.find(fileName);
            if (held != FHeld.end()) {
                ignoreAbandon = held->second;
                FWaiting.insert(fileName);
                // The abandon flag cannot wake the wait, so it is looked at now and then.
                while (FHeld.contains(fileName) && !*abandon)
                    FChanged.wait_for(lock, std::chrono::milliseconds(5));
                FWaiting.erase(fileName);
            }
            denied = FDenied.contains(fileName);
        }
        TOutcome outcome = Returned;
        std::string digest;
        try {
            if (denied)
                throw std::runtime_error("Permission denied");
            digest = DigestOfFile(algorithm, path, ignoreAbandon ? nullptr : abandon, progress);
        } catch (const EDigestAbandoned&) {
            outcome = Abandoned;
        } catch (...) {
            outcome = Failed;
        }
        {
            const std::lock_guard lock(FLock);
            FOutcomes[fileName] = outcome;
        }
        if (outcome == Abandoned)
            throw EDigestAbandoned();
        if (outcome != Returned)
            throw std::runtime_error("no digest");
        return digest;
    }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::map<QString, bool> FHeld;
    std::set<QString> FDenied;
    std::set<QString> FWaiting;
    QList<TCall> FCalls;
    std::map<QString, TOutcome> FOutcomes;
};

// A test's probe; whatever it still holds goes free when the test ends.
class TProbe {
public:
    ~TProbe() { FProbe->ReleaseAll(); }
    TComputeProbe* operator->() const { return FProbe.get(); }

private:
    std::shared_ptr<TComputeProbe> FProbe = std::make_shared<TComputeProbe>();
};

TFileListModel* List(const TCVNMainForm& form) {
    return static_cast<TFileListModel*>(form.FileListView->model());
}

// Whether the checksum files given to the window are read whole (they are read off its thread).
bool ListsRead(const TCVNMainForm& form) {
    return !form.findChild<TFileList*>()->Reading();
}

QStringList Column(const TCVNMainForm& form, int column) {
    QStringList texts;
    const TFileListModel* list = List(form);
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->index(row, column).data().toString();
    return texts;
}

QStringList Statuses(const TCVNMainForm& form) {
    return Column(form, TFileListModel::StatusColumn);
}

QStringList Repeated(const QString& text, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << text;
    return texts;
}

QList<int> SelectedRows(const TCVNMainForm& form) {
    QList<int> rows;
    for (int row = 0; row < List(form)->rowCount(); ++row)
        if (form.FileListView->selectionModel()->isRowSelected(row))
            rows << row;
    return rows;
}

// Clears the selection first: a row that stays selected while others are deselected would leave
// the result box empty.
void SelectOnly(TCVNMainForm& form, const QList<int>& rows) {
    form.FileListView->clearSelection();
    QItemSelection selection;
    for (int row : rows)
        selection.select(List(form)->index(row, 0),
                         List(form)->index(row, TFileListModel::ColumnCount - 1));
    form.FileListView->selectionModel()->select(selection, QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
}

// As a plain click on the row would: the row alone selected, and current.
void MakeCurrent(TCVNMainForm& form, int row) {
    form.FileListView->setCurrentIndex(List(form)->index(row, 0));
}

void ClickRow(TCVNMainForm& form, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QRect cell =
        form.FileListView->visualRect(List(form)->index(row, TFileListModel::FileNameColumn));
    QTest::mouseClick(form.FileListView->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void DropUrls(TCVNMainForm& form, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint point(8, 8);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
}

void Drop(TCVNMainForm& form, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    DropUrls(form, urls);
}

void ChooseAlgorithm(TCVNMainForm& form, int index) {
    form.findChild<QRadioButton*>(QStringLiteral("AlgorithmGroupItem%1").arg(index))->click();
}

void ChooseCase(TCVNMainForm& form, int index) {
    form.findChild<QRadioButton*>(QStringLiteral("CaseGroupItem%1").arg(index))->click();
}

// Triggers a copy command and returns what it copied, once it did: a copy waits for the worker's
// look at the rows' files.
QString Copied(QAction* item) {
    const QString nothing = QStringLiteral("(nothing copied)");
    QGuiApplication::clipboard()->setText(nothing);
    item->trigger();
    // A copy that never comes fails the caller's comparison.
    static_cast<void>(
        QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != nothing; }));
    return QGuiApplication::clipboard()->text();
}

// The command line's digests of the files, in their order.
QStringList CommandLineDigests(int algorithm, const QStringList& paths) {
    QProcess sum;
    sum.start(QStringLiteral(CORVANTH_SUM_PATH),
              QStringList{QStringLiteral("-u"), QStringLiteral("-a"),
                          QLatin1String(AlgorithmNames[algorithm])} +
                  paths);
    if (!sum.waitForFinished(60000) || sum.exitCode() != 0)
        qFatal("corvanth-sum failed");
    QStringList digests;
    for (const QByteArray& line : sum.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            digests << QString::fromLatin1(line.left(line.indexOf(' ')));
    return digests;
}

} // namespace

// Takes the URLs the program asks the desktop to open, in place of the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT

public:
    explicit TUrlCatcher(const QString& scheme) : FScheme(scheme) {
        QDesktopServices::setUrlHandler(FScheme, this, "Open");
    }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(FScheme); }
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& url) { Urls << url; }

private:
    QString FScheme;
};

// Checks a saved list as a user reads it back: with the coreutils tool where there is one,
// with corvanth-sum -c on Windows, which has no coreutils. The number of files found OK, or -1
// when the checker failed.
int CheckedLines(const QString& tool, const QString& folder, const QStringList& arguments) {
    QProcess check;
    check.setWorkingDirectory(folder);
#ifdef Q_OS_WIN
    static_cast<void>(tool);
    check.start(QStringLiteral(CORVANTH_SUM_PATH), QStringList{QStringLiteral("-c")} + arguments);
#else
    check.start(tool, QStringList{QStringLiteral("-c")} + arguments);
#endif
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit ||
        check.exitCode() != 0)
        return -1;
    // corvanth-sum ends its lines with CR LF on Windows.
    return static_cast<int>(check.readAllStandardOutput().replace("\r\n", "\n").count(": OK\n"));
}

// What corvanth-sum says of a file it cannot read: the text after "corvanth-sum: NAME: ".
QString CommandLineReason(const QString& path) {
    QProcess sum;
    sum.start(QStringLiteral(CORVANTH_SUM_PATH),
              {QStringLiteral("-a"), QStringLiteral("md5"), path});
    if (!sum.waitForFinished(60000))
        qFatal("corvanth-sum hangs");
    const QString said = QString::fromUtf8(sum.readAllStandardError()).trimmed();
    return said.mid(said.lastIndexOf(QStringLiteral(": ")) + 2);
}

class TFileListTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::unique_ptr<TSettingsSandbox> FSettings;

    QString PathOf(const QString& name) const { return FDir.filePath(name); }

    QString MakeFile(const QString& name, const QByteArray& content) const {
        QFile file(PathOf(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

    QString MakeSparseFile(const QString& name, qint64 size) const {
        QFile file(PathOf(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot make %s", qPrintable(name));
        return file.fileName();
    }

    // Does what opens one of the window's file dialogs and answers it: the folder shown, the
    // file type picked (its index, if any), the text typed into its name box as the user would,
    // then accepted or refused. Whether the dialog showed.
    bool AnswerFileDialog(TCVNMainForm& form, QFileDialog* TCVNMainForm::*which,
                          const QString& folder, const QString& typed, bool accept,
                          const std::function<void()>& open, int nameFilter = -1) {
        bool answered = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, &form, [&] {
            QFileDialog* fileDialog = form.*which;
            if (!fileDialog->isVisible())
                return;
            answer.stop();
            answered = true;
            fileDialog->setDirectory(folder);
            if (nameFilter >= 0)
                fileDialog->selectNameFilter(fileDialog->nameFilters().value(nameFilter));
            fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // accept() is public on QDialog only.
            QDialog* dialog = fileDialog;
            if (accept)
                dialog->accept();
            // Closed in any case, so that a refused choice fails the test instead of hanging it.
            if (dialog->isVisible())
                dialog->reject();
        });
        answer.start(10);
        open();
        return answered;
    }

    // Answers the Add dialog with the files "chosen1" and "chosen2" of the test's folder.
    bool AnswerAddDialog(TCVNMainForm& form, bool accept, const std::function<void()>& open) {
        return AnswerFileDialog(form, &TCVNMainForm::OpenDialog, FDir.path(),
                                QStringLiteral("\"chosen1\" \"chosen2\""), accept, open);
    }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }
    void init() { FSettings = std::make_unique<TSettingsSandbox>(); }
    void cleanup() { FSettings.reset(); }

    void addingFiles() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        QStringList paths;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
            paths << MakeFile(QLatin1String(name), name);
            probe->Hold(paths.back());
        }

        Drop(form, paths.mid(0, 2));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"a.txt", "b.txt"}));
        QCOMPARE(SelectedRows(form), QList<int>({0, 1}));
        QVERIFY(form.DeleteButton->isEnabled() && form.CleanUpButton->isEnabled());
        QTRY_VERIFY(probe->Waiting(paths[0]));
        QTRY_COMPARE(Statuses(form), QStringList({"Calculating...", "Waiting..."}));

        SelectOnly(form, {0});
        Drop(form, paths.mid(2));
        QCOMPARE(Column(form, TFileListModel::NumberColumn),
                 QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn),
                 QStringList({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
        QCOMPARE(SelectedRows(form), QList<int>({0, 2, 3, 4}));
        QCOMPARE(Statuses(form).mid(1), Repeated(QStringLiteral("Waiting..."), 4));
        // The first selected row has no digest yet.
        QVERIFY(form.FileResultEdit->text().isEmpty());
        QCOMPARE(List(form)->Info(4)->FileName, paths[4]);
        QVERIFY(List(form)->Info(4)->Wanted.Has(TAlgorithm::MD5) &&
                !List(form)->Info(4)->Wanted.Has(TAlgorithm::SHA1));
    }

    // A dropped folder lists the files below it in the order of their paths' bytes, as one
    // insert after the walk; special files and links to folders are passed over and told.
    void droppingAFolder() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        const QString tree = PathOf(QStringLiteral("tree"));
        QDir(FDir.path()).mkpath(QStringLiteral("tree/a/deep"));
        QStringList expected;
        for (const char* name : {"tree/B", "tree/a.txt", "tree/a/deep/x", "tree/a/y"}) {
            MakeFile(QLatin1String(name), name);
            expected << QString::fromLatin1(name).mid(5);
        }
        const QString loose = MakeFile(QStringLiteral("loose"), "loose");
#ifndef Q_OS_WIN
        QVERIFY(QFile::link(tree, tree + QStringLiteral("/a/up")));
        QVERIFY(mkfifo(QFile::encodeName(tree + QStringLiteral("/fifo")).constData(), 0600) == 0);
#endif

        Drop(form, {loose, tree});
        QTRY_COMPARE(List(form)->Count(), 5);
        QStringList names;
        for (int row = 1; row < 5; ++row)
            names << List(form)->Info(row)->FileName.mid(tree.size() + 1);
        QCOMPARE(List(form)->Info(0)->FileName, loose);
        QCOMPARE(names, expected);
#ifndef Q_OS_WIN
        auto* note = form.findChild<QMessageBox*>(QStringLiteral("FolderNote"));
        QVERIFY(note != nullptr && note->isVisible());
        QVERIFY(note->text().startsWith(QStringLiteral("2 special files")));
#endif
    }

    // The digests of the chosen algorithm go to a checksum file that sha256sum -c accepts, names
    // relative to its folder; written once the digests are all known.
    void savingChecksums() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        QDir(FDir.path()).mkpath(QStringLiteral("save/sub"));
        const QStringList paths = {MakeFile(QStringLiteral("save/one"), "one"),
                                   MakeFile(QStringLiteral("save/sub/two words"), "two"),
                                   MakeFile(QStringLiteral("outside"), "outside")};
        probe->Hold(paths[0]);
        ChooseAlgorithm(form, 2);
        Drop(form, paths);
        QTRY_VERIFY(probe->Waiting(paths[0]));
        QVERIFY(form.SaveChecksumsItem->isEnabled());

        const QString list = PathOf(QStringLiteral("save/SHA256SUMS"));
        QVERIFY(AnswerFileDialog(form, &TCVNMainForm::SaveDialog, PathOf(QStringLiteral("save")),
                                 QStringLiteral("SHA256SUMS"), true,
                                 [&] { form.SaveChecksumsItem->trigger(); }));
        // Written once the digests are known: the held one blocks the rows below it.
        QTRY_VERIFY(form.SaveProgress != nullptr && form.SaveProgress->isVisible());
        QCOMPARE(form.SaveProgress->labelText(), QStringLiteral("Waiting for 3 of 3 checksums..."));
        QVERIFY(!QFile::exists(list));
        probe->Release(paths[0]);
        QTRY_VERIFY(QFile::exists(list));
        QVERIFY(form.SaveProgress == nullptr);

        QFile saved(list);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString outside = QFileInfo(paths[2]).absoluteFilePath();
        QCOMPARE(QString::fromUtf8(saved.readAll()),
                 RefereeDigest(2, "one").toLower() + "  one\n" + RefereeDigest(2, "two").toLower() +
                     "  sub/two words\n" + RefereeDigest(2, "outside").toLower() + "  " + outside +
                     "\n");
        QCOMPARE(CheckedLines(QStringLiteral("sha256sum"), PathOf(QStringLiteral("save")),
                              {QStringLiteral("SHA256SUMS")}),
                 3);
    }

    void changedFilesAreHashedAgain_data() {
        QTest::addColumn<int>("change");
        for (const TFileChangeCase& each : FileChanges)
            QTest::newRow(each.Name) << static_cast<int>(each.Change);
    }

    // A digest belongs to its file as it was read: once the file changed, choosing an algorithm
    // shows the digest of the file as it is now (or why it cannot be read), and a copy never
    // carries the old one. The row beside it is not read again.
    void changedFilesAreHashedAgain() {
        QFETCH(int, change);
        TCVNMainForm form;
        QDir(FDir.path()).mkpath(QStringLiteral("changes"));
        const QString path = MakeFile(QStringLiteral("changes/file"), "the first content");
        const QString still = MakeFile(QStringLiteral("changes/still"), "unchanged");
        ChooseAlgorithm(form, 2);
        Drop(form, {path, still});
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 2));
        const QString old = List(form)->Info(0)->Digests[TAlgorithm::SHA256];
        QCOMPARE(old, RefereeDigest(2, "the first content"));

        const QByteArray now = QByteArray::fromStdString(
            ChangeFile(QFile::encodeName(path).toStdString(), static_cast<TFileChange>(change)));
        if (static_cast<TFileChange>(change) == TFileChange::Deleted) {
            for (int algorithm : {4, 2}) {
                ChooseAlgorithm(form, algorithm);
                QTRY_COMPARE(Statuses(form), QStringList({"Failed", "Done"}));
                QCOMPARE(List(form)->Info(0)->FailureReason,
                         QStringLiteral("No such file or directory"));
            }
            QVERIFY(List(form)->Info(0)->Digests[TAlgorithm::SHA256].isEmpty());
            return;
        }
        ChooseAlgorithm(form, 4);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 2));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, now));
        ChooseAlgorithm(form, 2);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 2));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::SHA256], RefereeDigest(2, now));
        QCOMPARE(List(form)->Info(1)->Digests[TAlgorithm::SHA256], RefereeDigest(2, "unchanged"));

        // Changed once more, then copied: its digest comes new or not at all.
        const QString previous = List(form)->Info(0)->Digests[TAlgorithm::SHA256];
        const QByteArray last = QByteArray::fromStdString(
            ChangeFile(QFile::encodeName(path).toStdString(), static_cast<TFileChange>(change)));
        form.FileListView->selectAll();
        const QString copied = Copied(form.CopyDigestsItem);
        QVERIFY2(copied == RefereeDigest(2, "unchanged") + u'\n' ||
                     copied ==
                         RefereeDigest(2, last) + u'\n' + RefereeDigest(2, "unchanged") + u'\n',
                 qPrintable(copied));
        QVERIFY(!copied.contains(previous));
    }

#ifdef Q_OS_LINUX // a system file that cannot be read, even by root
    void savingWithFailedRows_data() {
        QTest::addColumn<bool>("leaveOut");
        QTest::newRow("left out") << true;
        QTest::newRow("save refused") << false;
    }

    // A save never waits for rows that failed (and are only tried again): it names them, with
    // the reason, and saves the others or nothing as the user answers.
    void savingWithFailedRows() {
        QFETCH(bool, leaveOut);
        QStringList asked;
        TFormAnswers answers;
        answers.LeaveOutFailed = [&](const QString& text) {
            asked << text;
            return leaveOut;
        };
        TCVNMainForm form(nullptr, {}, answers);
        ChooseAlgorithm(form, 2);
        QDir(FDir.path()).mkpath(QStringLiteral("failing"));
        const QString good = MakeFile(QStringLiteral("failing/good"), "good");
        const QString vanishing = MakeFile(QStringLiteral("failing/vanishing"), "vanishing");
        const QString unreadable = QStringLiteral("/proc/sys/vm/compact_memory");
        const QString refused = PathOf(QStringLiteral("failing/") + QString(300, u'n'));
        Drop(form, {good, vanishing, unreadable, refused});
        QTRY_COMPARE(Statuses(form), QStringList({"Done", "Done", "Failed", "Failed"}));
        QVERIFY(QFile::remove(vanishing));

        // Each data row saves anew, without a question of overwriting.
        const QString list = PathOf(QStringLiteral("failing/SHA256SUMS"));
        QFile::remove(list);
        QFile::remove(PathOf(QStringLiteral("failing/second.sha256")));
        QVERIFY(AnswerFileDialog(form, &TCVNMainForm::SaveDialog, PathOf(QStringLiteral("failing")),
                                 QStringLiteral("SHA256SUMS"), true,
                                 [&] { form.SaveChecksumsItem->trigger(); }));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked[0],
                 QStringLiteral("These files could not be read, so their checksums cannot be "
                                "saved:\n") +
                     vanishing + QStringLiteral(": No such file or directory\n") + unreadable +
                     QStringLiteral(": Permission denied\n") + refused +
                     QStringLiteral(": File name too long\n\nSave the other checksums without "
                                    "them?"));
        QTRY_VERIFY(form.SaveProgress == nullptr);
        if (leaveOut) {
            QTRY_VERIFY(QFile::exists(list));
            QFile saved(list);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(saved.readAll()),
                     RefereeDigest(2, "good").toLower() + "  good\n");
        } else {
            QVERIFY(!QFile::exists(list));
        }
        // The save is over either way: another one starts.
        QVERIFY(AnswerFileDialog(form, &TCVNMainForm::SaveDialog, PathOf(QStringLiteral("failing")),
                                 QStringLiteral("second.sha256"), true,
                                 [&] { form.SaveChecksumsItem->trigger(); }));
        QTRY_COMPARE(asked.size(), 2);
    }
#endif

#ifndef Q_OS_WIN // names there are UTF-16, never bytes that are not text
    // A name is held without loss whatever its bytes, and shown with the bytes that are not
    // UTF-8 as \xHH.
    void namesAreBytes() {
        const QList<QByteArray> names = {
            "plain",        "\xC3\xA9",    "inv\xFF\xFEutf8",  "over\xC0\xAFlong",
            "\xED\xA0\x80", "cut\xE2\x82", "\xF0\x9F\x98\x80", "\x80\x80"};
        for (const QByteArray& bytes : names) {
            const QString name = NameOfBytes(bytes.toStdString());
            QCOMPARE(QByteArray::fromStdString(BytesOfName(name)), bytes);
            QCOMPARE(NameIsText(name), QString::fromUtf8(bytes).toUtf8() == bytes);
        }
        QCOMPARE(ShownName(NameOfBytes("inv\xFF\xFEutf8")), QStringLiteral("inv\\xFF\\xFEutf8"));
        QCOMPARE(NameOfBytes("\xC3\xA9"), QStringLiteral("\u00E9"));
    }

    // Names that are not UTF-8, or hold a newline, a backslash or a CR, are hashed, saved and
    // verified as the system gives them; sha256sum -c reads the saved list back. A copy leaves
    // out the name no text can carry, and says so.
    void namesThatAreNotTextRoundTrip() {
        const QByteArray folder = QFile::encodeName(PathOf(QStringLiteral("bytes")));
        QDir().mkpath(QFile::decodeName(folder));
        // Qt's own removal loses such names; the file system's does not.
        const auto remove = qScopeGuard([&] { std::filesystem::remove_all(folder.toStdString()); });
        const QList<QByteArray> names = {"inv\xFF\xFEutf8", "new\nline", "back\\slash", "cr\rx",
                                         "plain"};
        for (const QByteArray& name : names)
            std::ofstream((folder + '/' + name).toStdString(), std::ios::binary)
                << name.toStdString();
        TCVNMainForm form;
        ChooseAlgorithm(form, 2);
        form.AddPaths({QFile::decodeName(folder)});
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), names.size()));
        for (int row = 0; row < names.size(); ++row)
            QCOMPARE(List(form)->Info(row)->Digests[TAlgorithm::SHA256],
                     RefereeDigest(
                         2, QByteArray::fromStdString(BytesOfName(List(form)->Info(row)->FileName))
                                .mid(folder.size() + 1)));
        QStringList shown;
        for (int row = 0; row < names.size(); ++row)
            shown << form.FileListView->model()
                         ->index(row, TFileListModel::FileNameColumn)
                         .data()
                         .toString();
        QVERIFY(shown.contains(QStringLiteral("inv\\xFF\\xFEutf8")));

        QVERIFY(AnswerFileDialog(form, &TCVNMainForm::SaveDialog, QFile::decodeName(folder),
                                 QStringLiteral("SHA256SUMS"), true,
                                 [&] { form.SaveChecksumsItem->trigger(); }));
        const QString list = QFile::decodeName(folder + "/SHA256SUMS");
        QTRY_VERIFY(QFile::exists(list));
        QProcess check;
        check.setWorkingDirectory(QFile::decodeName(folder));
        check.start(QStringLiteral("sha256sum"),
                    {QStringLiteral("-c"), QStringLiteral("SHA256SUMS")});
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardOutput().count(": OK\n"), names.size());

        form.FileListView->selectAll();
        form.CopySumLinesItem->trigger();
        QTRY_COMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')),
                     names.size() - 1);
        auto* note = form.findChild<QMessageBox*>(QStringLiteral("CopyNote"));
        QVERIFY(note != nullptr && note->isVisible());
        QVERIFY(note->text().startsWith(QStringLiteral("1 of 5 rows")));

        form.CleanUpButton->click();
        form.AddPaths({list});
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("OK"), names.size()));
    }

    // Such names come in whole from the command line, a drop and Qt's file dialogs (which give
    // each byte that is not UTF-8 as U+FFFD), in a folder whose name is not UTF-8 either.
    void namesThatAreNotTextEnterWhole() {
        const QByteArray top = QFile::encodeName(PathOf(QStringLiteral("entering")));
        const QByteArray folder = top + "/sub\xFF";
        std::filesystem::create_directories(folder.toStdString());
        const auto remove = qScopeGuard([&] { std::filesystem::remove_all(top.toStdString()); });
        const QByteArray file = folder + "/inv\xFF\xFEutf8";
        for (const QByteArray& path : {file, folder + "/twin\xFE", folder + "/twin\xFD"})
            std::ofstream(path.toStdString(), std::ios::binary) << "bytes";
        const QString name = NameOfBytes(file.toStdString());

        QCOMPARE(RecoveredName(QString::fromUtf8(file)), name);
        // Two entries that show alike: the dialog's name is left as it is.
        const QString twin = QString::fromUtf8(folder + "/twin\xFE");
        QCOMPARE(RecoveredName(twin), twin);
        const char* argv[] = {"corvanth", file.constData()};
        QCOMPARE(NamesOfArguments(2, argv), QStringList({name}));

        TCVNMainForm form;
        DropUrls(form, {QUrl::fromEncoded("file://" + file.toPercentEncoding("/"))});
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        QCOMPARE(List(form)->Info(0)->FileName, name);
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, "bytes"));
    }
#endif

    void deleteAndCleanUp() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        QStringList paths;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            paths << PathOf(QLatin1String(name));
            probe->Hold(paths.back());
        }
        Drop(form, paths);

        SelectOnly(form, {1, 3});
        form.DeleteButton->click();
        QCOMPARE(Column(form, TFileListModel::NumberColumn), QStringList({"1", "2", "3"}));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"a", "c", "e"}));
        QVERIFY(form.FileResultEdit->text().isEmpty());
        QVERIFY(!form.DeleteButton->isEnabled());
        QVERIFY(form.CleanUpButton->isEnabled());

        // A deleted path may come back; a listed one still may not.
        Drop(form, {paths[1], paths[2]});
        QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"a", "c", "e", "b"}));

        form.FileComparisonEdit->setText(QStringLiteral("00"));
        form.CleanUpButton->click();
        QCOMPARE(List(form)->rowCount(), 0);
        QVERIFY(form.FileResultEdit->text().isEmpty());
        // No digest, no verdict.
        QVERIFY(form.FileImage->isHidden());
        QVERIFY(!form.DeleteButton->isEnabled());
        QVERIFY(!form.CleanUpButton->isEnabled());

        Drop(form, {paths[0]});
        QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"a"}));
    }

    void orderOfWork() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        QStringList paths;
        for (int i = 1; i <= 3; ++i) {
            paths << MakeFile(QStringLiteral("order%1").arg(i), TestContent(3000 * i, i));
            probe->Hold(paths.back());
        }
        Drop(form, paths);

        // MD5, one row after the other from the top.
        for (int row = 0; row < 3; ++row) {
            QTRY_VERIFY(probe->Waiting(paths[row]));
            QStringList expected = Repeated(QStringLiteral("Done"), row);
            expected << QStringLiteral("Calculating...")
                     << Repeated(QStringLiteral("Waiting..."), 2 - row);
            QTRY_COMPARE(Statuses(form), expected);
            probe->Release(paths[row]);
        }
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 3));

        // CRC32 and SHA-256 chosen while row 1's first digest is computed: row 1 gets both
        // before row 2 is touched, and every row its digests in index order.
        form.CleanUpButton->click();
        const QList<TComputeProbe::TCall> before = probe->Calls();
        probe->Hold(paths[0]);
        Drop(form, paths);
        QTRY_VERIFY(probe->Waiting(paths[0]));
        ChooseAlgorithm(form, 0);
        ChooseAlgorithm(form, 2);
        QTRY_COMPARE(Statuses(form), QStringList({"Calculating...", "Waiting...", "Waiting..."}));
        probe->Release(paths[0]);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 3));
        const QList<TComputeProbe::TCall> calls = probe->Calls().mid(before.size());
        QCOMPARE(calls, QList<TComputeProbe::TCall>({{paths[0], 4},
                                                     {paths[0], 0},
                                                     {paths[0], 2},
                                                     {paths[1], 0},
                                                     {paths[1], 2},
                                                     {paths[1], 4},
                                                     {paths[2], 0},
                                                     {paths[2], 2},
                                                     {paths[2], 4}}));

        // Back to a computed algorithm: everything is known once the files are found unchanged,
        // nothing is read.
        const int reads = probe->Calls().size();
        ChooseAlgorithm(form, 4);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 3));
        QCOMPARE(form.FileResultEdit->text(), RefereeDigest(4, TestContent(3000, 1)));
        ChooseAlgorithm(form, 0);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 3));
        QCOMPARE(probe->Calls().size(), reads);
    }

    void digestsAgreeWithCommandLineAndReferee() {
        TCVNMainForm form;
        const QList<QByteArray> contents = {QByteArray(), QByteArray("123456789"),
                                            TestContent(100000, 3), TestContent((1 << 20) + 3, 4)};
        QStringList paths;
        for (int i = 0; i < contents.size(); ++i)
            paths << MakeFile(QStringLiteral("agree%1").arg(i), contents[i]);
        Drop(form, paths);

        for (int algorithm = 0; algorithm < 5; ++algorithm) {
            ChooseAlgorithm(form, algorithm);
            QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), paths.size()));
            const QStringList expected = CommandLineDigests(algorithm, paths);
            QCOMPARE(Column(form, TFileListModel::DigestColumn), expected);
            for (int row = 0; row < paths.size(); ++row) {
                MakeCurrent(form, row);
                QCOMPARE(form.FileResultEdit->text(), expected[row]);
                if (algorithm != 0)
                    QCOMPARE(expected[row], RefereeDigest(algorithm, contents[row]));
            }
        }
        ChooseAlgorithm(form, 0);
        MakeCurrent(form, 0);
        QTRY_COMPARE(form.FileResultEdit->text(), QStringLiteral("00000000"));
        MakeCurrent(form, 1);
        QCOMPARE(form.FileResultEdit->text(), QStringLiteral("7DC08C09"));
    }

    // Files that report a size they do not hold get the digests corvanth-sum gives them.
    void procAndSysFilesAgreeWithCommandLine() {
        QStringList paths;
        for (const char* name : {"/proc/version", "/sys/kernel/mm/transparent_hugepage/enabled"})
            if (QFile::exists(QLatin1String(name)))
                paths << QLatin1String(name);
        if (paths.isEmpty())
            QSKIP("no proc or sys files here");
        TCVNMainForm form;
        Drop(form, paths);
        for (const int algorithm : {0, 4}) {
            ChooseAlgorithm(form, algorithm);
            QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), paths.size()));
            const QStringList expected = CommandLineDigests(algorithm, paths);
            for (int row = 0; row < paths.size(); ++row) {
                MakeCurrent(form, row);
                QCOMPARE(form.FileResultEdit->text(), expected[row]);
            }
        }
        // The command line agrees with md5sum (its own test), so the window does too; and a
        // file's digest is never the digest of nothing.
        QVERIFY(!CommandLineDigests(4, paths).contains(RefereeDigest(4, QByteArray())));
    }

    // The digest column shows the chosen algorithm's digests in the chosen case, empty while
    // missing; the result box and the indicator follow the current row, however it was reached.
    void digestColumnAndCurrentRow() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QStringList paths = {MakeFile(QStringLiteral("box1"), "one"),
                                   MakeFile(QStringLiteral("box2"), "two"),
                                   MakeFile(QStringLiteral("box3"), "three")};
        const QStringList md5 = {RefereeDigest(4, "one"), RefereeDigest(4, "two"),
                                 RefereeDigest(4, "three")};
        probe->Hold(paths[0]);
        Drop(form, paths);
        QTRY_VERIFY(probe->Waiting(paths[0]));
        QCOMPARE(Column(form, TFileListModel::DigestColumn), Repeated(QString(), 3));

        // The first new row is current; no verdict while its digest is missing.
        form.FileComparisonEdit->setText(md5[0].toLower());
        QVERIFY(form.FileResultEdit->text().isEmpty());
        QVERIFY(form.FileImage->isHidden());
        probe->Release(paths[0]);
        QTRY_COMPARE(form.FileResultEdit->text(), md5[0]);
        QVERIFY(!form.FileImage->isHidden());
        const QImage tick = form.FileImage->pixmap().toImage();
        QTRY_COMPARE(Column(form, TFileListModel::DigestColumn), md5);

        // A click inside the selection of all rows, Shift+Down, Ctrl+click off a selected row:
        // each time the row clicked or moved to.
        form.FileListView->selectAll();
        ClickRow(form, 1);
        QCOMPARE(SelectedRows(form), QList<int>({1}));
        QCOMPARE(form.FileResultEdit->text(), md5[1]);
        QVERIFY(form.FileImage->pixmap().toImage() != tick);
        ClickRow(form, 0);
        QTest::keyClick(form.FileListView, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(SelectedRows(form), QList<int>({0, 1}));
        QCOMPARE(form.FileResultEdit->text(), md5[1]);
        ClickRow(form, 0, Qt::ControlModifier);
        QCOMPARE(SelectedRows(form), QList<int>({1}));
        QCOMPARE(form.FileResultEdit->text(), md5[0]);
        QCOMPARE(form.FileImage->pixmap().toImage(), tick);
        QCOMPARE(form.FileResultEdit->toolTip(), md5[0]);

        // The case changes the column and the box; the comparison ignores it.
        ChooseCase(form, 1);
        QCOMPARE(Column(form, TFileListModel::DigestColumn),
                 QStringList({md5[0].toLower(), md5[1].toLower(), md5[2].toLower()}));
        QCOMPARE(form.FileResultEdit->text(), md5[0].toLower());
        QCOMPARE(form.FileImage->pixmap().toImage(), tick);

        // Another algorithm: empty until computed, the indicator hidden meanwhile.
        probe->Hold(paths[0]);
        ChooseAlgorithm(form, 3);
        QTRY_VERIFY(probe->Waiting(paths[0]));
        QCOMPARE(Column(form, TFileListModel::DigestColumn), Repeated(QString(), 3));
        QVERIFY(form.FileResultEdit->text().isEmpty());
        QVERIFY(form.FileImage->isHidden());
        probe->Release(paths[0]);
        const QString sha512 = RefereeDigest(3, "one").toLower();
        QTRY_COMPARE(form.FileResultEdit->text(), sha512);
        QVERIFY(!form.FileImage->isHidden());
        QVERIFY(form.FileImage->pixmap().toImage() != tick);

        // The tooltips give what the cells may cut: the whole digest and the full path.
        const QModelIndex digestCell = List(form)->index(0, TFileListModel::DigestColumn);
        QCOMPARE(digestCell.data(Qt::ToolTipRole).toString(), sha512);
        QCOMPARE(form.FileResultEdit->toolTip(), sha512);
        QCOMPARE(List(form)->index(2, TFileListModel::FileNameColumn).data().toString(),
                 QStringLiteral("box3"));
        QCOMPARE(
            List(form)->index(2, TFileListModel::FileNameColumn).data(Qt::ToolTipRole).toString(),
            QDir::toNativeSeparators(paths[2]));

        // A screen reader reads each cell as shown, the hidden first one naming the row, and
        // gets what the tooltips tell as descriptions.
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(form.FileListView)->tableInterface();
        QVERIFY(table != nullptr);
        QStringList cells;
        for (int column = 0; column < TFileListModel::ColumnCount; ++column)
            cells << table->cellAt(0, column)->text(QAccessible::Name);
        QCOMPARE(cells, QStringList({"box1", "1", "box1", "Done", sha512}));
        QCOMPARE(table->cellAt(0, TFileListModel::FileNameColumn)->text(QAccessible::Description),
                 QDir::toNativeSeparators(paths[0]));
    }

    void unreadableFilesFailAndAreRetried() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup(std::chrono::hours(1)));
        const QString missing = PathOf(QStringLiteral("missing"));
        // Refused for good; a dropped folder would add the files below it instead.
        const QString blocked = MakeFile(QStringLiteral("blocked"), "blocked");
        const QString denied = MakeFile(QStringLiteral("denied"), "secret");
        const QString good = MakeFile(QStringLiteral("good"), "good");
        probe->Deny(blocked, true);
        probe->Deny(denied, true);

        Drop(form, {missing, blocked, denied, good});
        QTRY_COMPARE(Statuses(form), QStringList({"Failed", "Failed", "Failed", "Done"}));
        QVERIFY(List(form)->Info(0)->Digests[TAlgorithm::MD5].isEmpty());

        // Rows added later are served; the failed rows above are not tried again meanwhile.
        const QString later = MakeFile(QStringLiteral("later"), "later");
        Drop(form, {later});
        QTRY_COMPARE(Statuses(form).last(), QStringLiteral("Done"));
        for (const QString& path : {missing, blocked, denied})
            QCOMPARE(probe->CallsFor(path), 1);

        // Choosing an algorithm tries them again at once.
        MakeFile(QStringLiteral("missing"), "found");
        probe->Deny(denied, false);
        ChooseAlgorithm(form, 1);
        QTRY_COMPARE(Statuses(form), QStringList({"Done", "Failed", "Done", "Done", "Done"}));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, "found"));
        QCOMPARE(List(form)->Info(2)->Digests[TAlgorithm::SHA1], RefereeDigest(1, "secret"));
        QCOMPARE(probe->CallsFor(blocked), 2);
    }

    void failedRowsAreRetriedLater() {
        TFileWorkSetup setup;
        setup.Retry.FirstDelay = std::chrono::milliseconds(20);
        TCVNMainForm form(nullptr, setup);
        const QString path = PathOf(QStringLiteral("appearing"));
        Drop(form, {path});
        QTRY_COMPARE(Statuses(form), QStringList({"Failed"}));
        MakeFile(QStringLiteral("appearing"), "here");
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, "here"));
    }

    // Cut short while it is read: the row fails, or, had the cut come first, holds the digest
    // of what is left; never the digest of a part.
    void fileShrinkingWhileHashed() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        const QString path = MakeSparseFile(QStringLiteral("shrinking"), LargeFileSize);
        Drop(form, {path});
        QTRY_COMPARE(Statuses(form), QStringList({"Calculating..."}));
        QVERIFY(QFile::resize(path, 1 << 20));
        QTRY_VERIFY(Statuses(form) != QStringList({"Calculating..."}));
        const QString digest = List(form)->Info(0)->Digests[TAlgorithm::MD5];
        if (Statuses(form) == QStringList({"Failed"}))
            QVERIFY(digest.isEmpty());
        else
            QCOMPARE(digest, RefereeDigest(4, QByteArray(1 << 20, '\0')));
    }

    void removingTheRowUnderWork_data() {
        QTest::addColumn<bool>("cleanUp");
        QTest::addColumn<bool>("large");

        // A large file shows that the digest is given up mid-way; a held small one, whose
        // digest arrives after the removal, that it is stored nowhere.
        QTest::newRow("delete, large file") << false << true;
        QTest::newRow("delete, digest arriving late") << false << false;
        QTest::newRow("clean up, large file") << true << true;
        QTest::newRow("clean up, digest arriving late") << true << false;
    }

    void removingTheRowUnderWork() {
        QFETCH(bool, cleanUp);
        QFETCH(bool, large);

        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        const QString work = large ? MakeSparseFile(QStringLiteral("work"), LargeFileSize)
                                   : MakeFile(QStringLiteral("work"), "work");
        const QString other = MakeFile(QStringLiteral("other"), "other");
        if (!large)
            probe->Hold(work, true);
        Drop(form, {work, other});
        QTRY_COMPARE(Statuses(form).first(), QStringLiteral("Calculating..."));
        // The held digest must be under way before the removal, or it would see the abandon.
        if (!large)
            QTRY_VERIFY(probe->Waiting(work));

        SelectOnly(form, {cleanUp ? 1 : 0});
        (cleanUp ? form.CleanUpButton : form.DeleteButton)->click();
        probe->Release(work);
        QTRY_COMPARE(probe->LastOutcome(work),
                     large ? TComputeProbe::Abandoned : TComputeProbe::Returned);

        if (cleanUp) {
            QCOMPARE(List(form)->rowCount(), 0);
            // The worker goes on with whatever comes next.
            Drop(form, {other});
        } else {
            QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"other"}));
        }
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, "other"));
        QCOMPARE(probe->CallsFor(work), 1);
    }

    void closingTheWindowDuringALargeDigest() {
        TProbe probe;
        auto form = std::make_unique<TCVNMainForm>(nullptr, probe->Setup());
        const QString path = MakeSparseFile(QStringLiteral("closing"), LargeFileSize);
        Drop(*form, {path});
        QTRY_COMPARE(Statuses(*form), QStringList({"Calculating..."}));

        // The worker has given up the digest and ended by the time the window is gone.
        form.reset();
        QCOMPARE(probe->LastOutcome(path), TComputeProbe::Abandoned);
    }

    void stopAndAskForWorkAgain_data() {
        QTest::addColumn<int>("ask");
        QTest::newRow("Resume button") << 0;
        QTest::newRow("Esc again") << 1;
        QTest::newRow("files added") << 2;
        QTest::newRow("algorithm chosen") << 3;
    }

    // Esc stops the work: the digest in progress is given up and nothing of it stored, and the
    // worker stays idle until the user asks for work again.
    void stopAndAskForWorkAgain() {
        QFETCH(int, ask);
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString first = MakeFile(QStringLiteral("stop1"), "first");
        const QString second = MakeFile(QStringLiteral("stop2"), "second");
        const QString third = MakeFile(QStringLiteral("stop3"), "third");
        probe->Hold(first);
        Drop(form, {first, second});
        QTRY_VERIFY(probe->Waiting(first));
        QCOMPARE(form.StopButton->accessibleName(), QStringLiteral("Stop"));

        QTest::keyClick(&form, Qt::Key_Escape);
        QTRY_COMPARE(probe->LastOutcome(first), TComputeProbe::Abandoned);
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Waiting..."), 2));
        QVERIFY(List(form)->Info(0)->Digests[TAlgorithm::MD5].isEmpty());
        QCOMPARE(form.StopButton->accessibleName(), QStringLiteral("Resume"));
        QCOMPARE(form.StopButton->toolTip(), QStringLiteral("Resume (Esc)"));
        QTest::qWait(100);
        QCOMPARE(probe->CallsFor(second), 0);

        probe->Release(first);
        switch (ask) {
        case 0:
            form.StopButton->click();
            break;
        case 1:
            QTest::keyClick(&form, Qt::Key_Escape);
            break;
        case 2:
            Drop(form, {third});
            break;
        default:
            ChooseAlgorithm(form, 1);
        }
        QCOMPARE(form.StopButton->accessibleName(), QStringLiteral("Stop"));
        QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), ask == 2 ? 3 : 2));
        QCOMPARE(List(form)->Info(0)->Digests[TAlgorithm::MD5], RefereeDigest(4, "first"));
        QCOMPARE(probe->CallsFor(first), ask == 3 ? 3 : 2);

        // Nothing left to stop (a digest of the other algorithm may still be under way): Esc in
        // the idle window changes nothing.
        QTRY_VERIFY(!form.StopButton->isEnabled());
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(form.StopButton->accessibleName(), QStringLiteral("Stop"));
    }

    void progressInTheStatus_data() {
        QTest::addColumn<QString>("languageFile");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("done");
        QTest::newRow("English") << QString() << "Calculating... 42 % · 2.1 GB/s · 3 s left"
                                 << "Done";
        QTest::newRow("German") << CORVANTH_LANGUAGES_DIR "/0407.txt"
                                << "Berechne... 42 % · 2.1 GB/s · noch 3 s"
                                << "Fertig";
    }

    // 4.2 of 10 GB after two seconds on the worker's clock, then held until the test has seen it.
    void progressInTheStatus() {
        QFETCH(QString, languageFile);
        QFETCH(QString, progress);
        QFETCH(QString, done);
        if (!languageFile.isEmpty())
            QVERIFY(LoadLanguageFile(languageFile));
        const auto unload = qScopeGuard([] { ReleaseLanguageFile(); });

        auto now = std::make_shared<std::atomic<int64_t>>(0);
        auto seen = std::make_shared<std::atomic<bool>>(false);
        TFileWorkSetup setup;
        setup.Clock = [now] { return TWorkTime(std::chrono::nanoseconds(now->load())); };
        setup.Compute =
            EachAlone([now, seen](TAlgorithm, const std::filesystem::path&,
                                  const std::atomic<bool>* abandon, TProgressSink* sink) {
                constexpr int64_t total = 10'000'000'000;
                sink->Report(0, total, 0);
                *now += std::chrono::nanoseconds(std::chrono::seconds(2)).count();
                sink->Report(0, total, 4'200'000'000);
                while (!*seen && !*abandon)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return std::string("00");
            });
        TCVNMainForm form(nullptr, setup);
        Drop(form, {PathOf(QStringLiteral("progress"))});
        QTRY_COMPARE(Statuses(form), QStringList({progress}));
        // The column has made room for it.
        QVERIFY(form.FileListView->header()->sectionSize(TFileListModel::StatusColumn) >
                form.FileListView->fontMetrics().horizontalAdvance(progress));
        *seen = true;
        QTRY_COMPARE(Statuses(form), QStringList({done}));
        // Once no progress shows, the column gives its room back to the names and digests.
        QTRY_COMPARE(form.FileListView->header()->sectionSize(TFileListModel::StatusColumn), 100);
    }

    // Names that rows share show as many folders as tell them apart, and again their name alone
    // once the other row is gone; control characters show escaped. A screen reader finds the
    // name in the row's first cell and the whole path in the name's description, and the
    // current row's current cell is the name.
    void readableNames() {
        TCVNMainForm form;
        QDir folder(PathOf(QStringLiteral("names")));
        for (const char* sub : {"a", "b", "x/y", "w/y"})
            QVERIFY(folder.mkpath(QLatin1String(sub)));
        QStringList paths = {MakeFile(QStringLiteral("names/a/setup.exe"), "a"),
                             MakeFile(QStringLiteral("names/b/setup.exe"), "b"),
                             MakeFile(QStringLiteral("names/x/y/z.txt"), "x"),
                             MakeFile(QStringLiteral("names/w/y/z.txt"), "w"),
                             MakeFile(QStringLiteral("names/solo.txt"), "solo")};
        QStringList shown;
        for (const char* name :
             {"a/setup.exe", "b/setup.exe", "x/y/z.txt", "w/y/z.txt", "solo.txt"})
            shown << QDir::toNativeSeparators(QLatin1String(name));
#ifndef _WIN32
        paths << MakeFile(QStringLiteral("names/new\nline\x01"), "n");
        shown << QStringLiteral("new\\nline\\x01");
#endif
        Drop(form, paths);
        const QAbstractItemModel* model = form.FileListView->model();
        const auto names = [&] {
            QStringList texts;
            for (int row = 0; row < model->rowCount(); ++row)
                texts << model->index(row, TFileListModel::FileNameColumn).data().toString();
            return texts;
        };
        QTRY_COMPARE(names(), shown);
        const QModelIndex first = model->index(0, TFileListModel::FileNameColumn);
        QCOMPARE(model->index(0, TFileListModel::RowCaptionColumn).data().toString(),
                 QStringLiteral("setup.exe"));
        QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(),
                 QDir::toNativeSeparators(paths[0]));
        QCOMPARE(form.FileListView->currentIndex(), first);

        form.FileListView->selectionModel()->select(
            model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form.RemoveItem->trigger();
        QCOMPARE(names().first(), QStringLiteral("setup.exe"));
    }

    // The Save dialog offers the list name of the chosen algorithm; a name that stands for
    // another algorithm is questioned, and the lines saved under it name their algorithm.
    void saveNameFromTheAlgorithm() {
        QStringList questions;
        TFormAnswers answers;
        answers.Confirm = [&](QWidget*, const QString& name, const QString& text) {
            questions << name + QLatin1Char(' ') + text;
            return true;
        };
        TCVNMainForm form(nullptr, {}, answers);
        const QString path = MakeFile(QStringLiteral("named"), "named");
        ChooseAlgorithm(form, 2);
        Drop(form, {path});
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));

        QString proposed;
        QStringList filters;
        QTimer answer;
        connect(&answer, &QTimer::timeout, &form, [&] {
            if (!form.SaveDialog->isVisible())
                return;
            answer.stop();
            auto* nameEdit = form.SaveDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = nameEdit->text();
            filters = form.SaveDialog->nameFilters();
            form.SaveDialog->setDirectory(FDir.path());
            nameEdit->setText(QStringLiteral("named.md5"));
            static_cast<QDialog*>(form.SaveDialog)->accept();
        });
        answer.start(10);
        form.SaveChecksumsItem->trigger();
        QCOMPARE(proposed, QStringLiteral("SHA256SUMS"));
        QVERIFY2(filters.first().startsWith(
                     QStringLiteral("SHA-256 checksum files (*.sha256 SHA256SUMS")),
                 qPrintable(filters.first()));
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().startsWith(QStringLiteral(
                     "SaveNameNote The name named.md5 stands for MD5 checksums, but these are "
                     "SHA-256 checksums.")),
                 qPrintable(questions.first()));
        const QString list = PathOf(QStringLiteral("named.md5"));
        QTRY_VERIFY(QFile::exists(list));
        QFile saved(list);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(),
                 "SHA256 (named) = " + RefereeDigest(2, "named").toLower().toLatin1() + "\n");
    }

    // The checksum lines of the selected rows, odd names included, are read back by the
    // coreutils tool; rows without their digest are left out of both copies.
    void copyDigestsAndChecksumLines() {
        TCVNMainForm form;
        QStringList paths;
        QList<QByteArray> contents;
        for (const char* name :
             {"plain.txt", "with  two spaces", "back\\slash", "new\nline", "carriage\rreturn",
              "Ümlaut €.txt", " leading blank", "*star", "tab\there"}) {
#ifdef Q_OS_WIN
            // Names Windows cannot hold: no control character, star or backslash.
            const QByteArray bytes(name);
            if (std::any_of(bytes.begin(), bytes.end(),
                            [](char c) { return c == '\\' || c == '*' || (c > 0 && c < ' '); }))
                continue;
#endif
            contents << QByteArray("content of ") + name;
            paths << MakeFile(QString::fromUtf8(name), contents.back());
        }
        const QString missing = PathOf(QStringLiteral("not there"));
        ChooseAlgorithm(form, 3);
        Drop(form, paths + QStringList{missing});
        QTRY_COMPARE(Statuses(form).mid(0, paths.size()),
                     Repeated(QStringLiteral("Done"), paths.size()));
        QTRY_COMPARE(Statuses(form).last(), QStringLiteral("Failed"));

        for (int lowerCase = 0; lowerCase < 2; ++lowerCase) {
            ChooseCase(form, lowerCase);
            form.FileListView->selectAll();
            QStringList expected;
            for (const QByteArray& content : contents)
                expected << (lowerCase ? RefereeDigest(3, content).toLower()
                                       : RefereeDigest(3, content));
            QCOMPARE(Copied(form.CopyDigestsItem), expected.join(u'\n') + u'\n');

            const QString lines = Copied(form.CopySumLinesItem);
            QCOMPARE(lines.count(u'\n'), paths.size());
            const QString listName = PathOf(QStringLiteral("copied.sha512"));
            QFile list(listName);
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(lines.toUtf8());
            list.close();
            QCOMPARE(CheckedLines(QStringLiteral("sha512sum"), FDir.path(),
                                  {QStringLiteral("--strict"), listName}),
                     paths.size());
        }

        // Only the selected rows, top-down.
        SelectOnly(form, {2, 0});
        QCOMPARE(Copied(form.CopyDigestsItem), RefereeDigest(3, contents[0]).toLower() + u'\n' +
                                                   RefereeDigest(3, contents[2]).toLower() + u'\n');
    }

    // Lines of another algorithm than the chosen one (MD5) are checked with their own; each
    // verdict stays when another algorithm is chosen, and the summary counts them. A line that
    // cannot be read is told and the others are listed.
    void verifyingChecksumFiles_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("lineFormat");  // %1 the digest, %2 the name
        QTest::addColumn<QStringList>("digests"); // of "good" and of "original"
        QTest::addColumn<QString>("languageFile");
        QTest::addColumn<QStringList>("verdicts");
        QTest::addColumn<QString>("summary");

        const QStringList sha256 = {RefereeDigest(2, "good").toLower(),
                                    RefereeDigest(2, "original").toLower()};
        // The standard CRC-32, as zlib computes it: our own CRC32 of these differs.
        const QStringList crc32 = {QStringLiteral("6C844E92"), QStringLiteral("2F727085")};
        const QStringList english = {"OK", "Mismatch", "Missing"};
        QTest::newRow("SHA-256 tagged") << "SHA256SUMS"
                                        << "SHA256 (%2) = %1" << sha256 << QString() << english
                                        << "1 OK, 1 mismatch, 1 missing";
        QTest::newRow("SFV") << "check.sfv"
                             << "%2 %1" << crc32 << QString() << english
                             << "1 OK, 1 mismatch, 1 missing";
        QTest::newRow("SFV, German")
            << "check.sfv"
            << "%2 %1" << crc32 << CORVANTH_LANGUAGES_DIR "/0407.txt"
            << QStringList({"OK", "Abweichung", "Fehlt"}) << "1 OK, 1 abweichend, 1 fehlend";
    }

    void verifyingChecksumFiles() {
        QFETCH(QString, listName);
        QFETCH(QString, lineFormat);
        QFETCH(QStringList, digests);
        QFETCH(QString, languageFile);
        QFETCH(QStringList, verdicts);
        QFETCH(QString, summary);
        if (!languageFile.isEmpty())
            QVERIFY(LoadLanguageFile(languageFile));
        const auto unload = qScopeGuard([] { ReleaseLanguageFile(); });

        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        ChooseAlgorithm(form, 4);
        QDir(FDir.path()).mkpath(QStringLiteral("verify/sub"));
        MakeFile(QStringLiteral("verify/sub/good"), "good");
        MakeFile(QStringLiteral("verify/sub/bad"), "corrupted");
        QFile::remove(PathOf(QStringLiteral("verify/sub/gone")));
        const QString list =
            MakeFile("verify/" + listName,
                     (lineFormat.arg(digests[0], "sub/good") + "\r\nnot a checksum line\n" +
                      lineFormat.arg(digests[1], "sub/bad") + "\n" +
                      lineFormat.arg(digests[1], "sub/gone") + "\n")
                         .toUtf8());

        Drop(form, {list});
        QTRY_VERIFY(ListsRead(form));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn),
                 QStringList({"good", "bad", "gone"}));
        // On Windows the listed name joins its list's folder with the system's separator.
        QCOMPARE(QDir::fromNativeSeparators(List(form)->Info(0)->FileName),
                 PathOf(QStringLiteral("verify/sub/good")));
        auto* note = form.findChild<QMessageBox*>(QStringLiteral("VerifyNote"));
        QVERIFY(note != nullptr && note->isVisible());
        // The second line, named by its number.
        QVERIFY2(note->text().contains(QStringLiteral(" 2).")), qPrintable(note->text()));
        QTRY_COMPARE(Statuses(form), verdicts);
        QCOMPARE(form.VerifySummaryLabel->toolTip(), summary);
        QVERIFY(!form.VerifySummaryLabel->isHidden());
        QCOMPARE(form.VerifySummaryLabel->accessibleName(), summary);
        // The digest column shows the chosen algorithm, as for every row.
        QCOMPARE(Column(form, TFileListModel::DigestColumn)[0], RefereeDigest(4, "good"));
        const QString tip =
            List(form)->index(1, TFileListModel::StatusColumn).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(digests[1].toUpper()), qPrintable(tip));
        QVERIFY2(tip.count(QLatin1Char('\n')) == 1, qPrintable(tip));
        // The missing file was never read.
        QCOMPARE(probe->CallsFor(PathOf(QStringLiteral("verify/sub/gone"))), 0);

        ChooseAlgorithm(form, 1);
        QTRY_COMPARE(Column(form, TFileListModel::DigestColumn)[0], RefereeDigest(1, "good"));
        QCOMPARE(Statuses(form), verdicts);
        QCOMPARE(form.VerifySummaryLabel->toolTip(), summary);

        // A missing file has no digest to save: told before any file is chosen.
        QString told;
        QTimer answer;
        connect(&answer, &QTimer::timeout, &form, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.stop();
                told = box->text();
                box->close();
            } else if (form.SaveDialog->isVisible()) {
                answer.stop();
                form.SaveDialog->reject();
            }
        });
        answer.start(10);
        form.SaveChecksumsItem->trigger();
        QVERIFY2(told.endsWith(QDir::toNativeSeparators(PathOf(QStringLiteral("verify/sub/gone")))),
                 qPrintable(told));
        QVERIFY(form.SaveProgress == nullptr);

        form.CleanUpButton->click();
        QVERIFY(form.VerifySummaryLabel->isHidden());
    }

    // The signature beside the counts: who signed, in full in its tooltip; a bad one in red,
    // and its rows' verdicts untrusted; an unknown key with the way to get it. In German too.
    void signatureOfAVerifiedList_data() {
        QTest::addColumn<int>("signer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("languageFile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::newRow("good")
            << int(TTestKeyring::Own) << false << QString()
            << "Good signature by Own Signer <own@example.org> (validity: ultimate), key "
            << "OK";
        QTest::newRow("bad") << int(TTestKeyring::Own) << true << QString() << "BAD signature"
                             << "OK (untrusted)";
        QTest::newRow("unknown key") << int(TTestKeyring::Stranger) << false << QString()
                                     << "not in your keyring; get it with: gpg --recv-keys "
                                     << "OK";
        QTest::newRow("bad, German")
            << int(TTestKeyring::Own) << true << CORVANTH_LANGUAGES_DIR "/0407.txt"
            << "UNGÜLTIGE Signatur"
            << "OK (nicht vertrauenswürdig)";
    }

    void signatureOfAVerifiedList() {
        QFETCH(int, signer);
        QFETCH(bool, changed);
        QFETCH(QString, languageFile);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        if (!SignatureCheckBuilt())
            QSKIP("built without GPGME");
        if (!languageFile.isEmpty())
            QVERIFY(LoadLanguageFile(languageFile));
        const auto unload = qScopeGuard([] { ReleaseLanguageFile(); });
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        QDir(FDir.path()).mkpath(QStringLiteral("signed"));
        MakeFile(QStringLiteral("signed/good"), "good");
        const QByteArray line = RefereeDigest(1, "good").toLower().toLatin1() + "  good\n";
        const QString list = MakeFile(QStringLiteral("signed/SHA1SUMS"), line);
        TestKeyring().Sign(static_cast<TTestKeyring::TSigner>(signer), TTestKeyring::DetachedBinary,
                           list.toStdString(), (list + QStringLiteral(".sig")).toStdString());
        if (changed)
            MakeFile(QStringLiteral("signed/SHA1SUMS"), line + "\n");

        Drop(form, {list});
        QTRY_VERIFY(ListsRead(form));
        QVERIFY(!form.VerifySignatureLabel->isHidden());
        QTRY_VERIFY2(form.VerifySignatureLabel->accessibleName().contains(shown),
                     qPrintable(form.VerifySignatureLabel->accessibleName()));
        QTRY_COMPARE(Statuses(form), QStringList{status});
        QCOMPARE(form.VerifySignatureLabel->styleSheet().contains(QStringLiteral("#B00000")),
                 changed);
        if (signer == TTestKeyring::Own && !changed)
            QVERIFY(form.VerifySignatureLabel->toolTip().contains(
                QString::fromStdString(TestKeyring().Fingerprint(TTestKeyring::Own))));
        form.CleanUpButton->click();
        QVERIFY(form.VerifySignatureLabel->isHidden());
    }

    // Nothing to verify is told, and nothing is listed.
    void checksumFilesThatCannotBeVerified_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("told");
        QTest::newRow("algorithm we lack") << "MD4SUMS" << QByteArray(32, 'a') + "  good\n"
                                           << "MD4 digests";
        QTest::newRow("no proper line")
            << "junk.md5" << QByteArray("just text\n") << "no properly formatted checksum lines";
    }

    void checksumFilesThatCannotBeVerified() {
        QFETCH(QString, listName);
        QFETCH(QByteArray, content);
        QFETCH(QString, told);
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        form.AddPaths({MakeFile(listName, content)});
        QTRY_VERIFY(ListsRead(form));
        auto* note = form.findChild<QMessageBox*>(QStringLiteral("VerifyNote"));
        QVERIFY(note != nullptr);
        QVERIFY2(note->text().contains(told), qPrintable(note->text()));
        QCOMPARE(List(form)->Count(), 0);
        QVERIFY(form.VerifySummaryLabel->isHidden());
    }

    // A pasted 8-digit value that is not our CRC32 of the current file is tried as the standard
    // CRC-32 (as zlib computes it) of that file alone, and told apart from ours.
    void standardCRCOfThePastedValue_data() {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("told");
        QTest::newRow("standard CRC-32, CRC32 chosen") << 0 << "6c844e92" << true;
        QTest::newRow("standard CRC-32, MD5 chosen") << 4 << "6C844E92" << true;
        QTest::newRow("another value") << 0 << "12345678" << false;
    }

    void standardCRCOfThePastedValue() {
        QFETCH(int, algorithm);
        QFETCH(QString, pasted);
        QFETCH(bool, told);
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        const QString file = MakeFile(QStringLiteral("crc"), "good");
        ChooseAlgorithm(form, algorithm);
        Drop(form, {file});
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        form.FileComparisonEdit->setText(pasted);
        QTRY_COMPARE(List(form)->Info(0)->Digests[TAlgorithm::CRC32ISO],
                     QStringLiteral("6C844E92"));
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        const QString hint =
            form.FileAlgorithmHint->isHidden() ? QString() : form.FileAlgorithmHint->text();
        QCOMPARE(hint.contains(QStringLiteral("standard CRC-32")), told);
        if (told)
            QCOMPARE(form.FileAlgorithmHint->accessibleName(),
                     QStringLiteral("Matches the standard CRC-32 (other tools' CRC32), not this "
                                    "program's CRC32"));
        // Only the current row's file was read again, for each other algorithm that takes the
        // length (this stand-in reads once per algorithm).
        int sameLength = 0;
        for (const TAlgorithmInfo& row : Algorithms())
            sameLength += row.WindowItem && row.WindowItem != algorithm &&
                                  (DigestTextLength(row.Id) == 8 || TakesBits(row, 32))
                              ? 1
                              : 0;
        QCOMPARE(probe->CallsFor(file), 1 + sameLength);
    }

    // A pasted value that is not the chosen algorithm's digest of the current file is tried as
    // every other algorithm of its length (computed for that file alone): the ones that match
    // are named, and the link chooses one. Algorithms of variable length are tried at the
    // value's length too; such a match, which no choice shows, is named without a link. A value
    // no algorithm matches keeps the hint of its length's default.
    void pastedValueNamesTheMatchingAlgorithms_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("pastedItem"); // the referee's digest of that item, or -1
        QTest::addColumn<int>("bits");       // else ours of that length
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("link");
        QTest::newRow("SHA3-256, MD5 chosen") << 4 << 9 << 0 << "Matches this file's SHA3-256" << 9;
        QTest::newRow("SHA3-256, SHA-256 chosen")
            << 2 << 9 << 0 << "Matches this file's SHA3-256" << 9;
        QTest::newRow("SHA-256, SHA3-256 chosen")
            << 9 << 2 << 0 << "Matches this file's SHA-256" << 2;
        QTest::newRow("BLAKE2b, SHA-512 chosen")
            << 3 << 12 << 0 << "Matches this file's BLAKE2b" << 12;
        QTest::newRow("BLAKE3, SHA-256 chosen")
            << 2 << 13 << 256 << "Matches this file's BLAKE3" << 13;
        QTest::newRow("BLAKE2b-256, SHA-256 chosen")
            << 2 << 12 << 256 << "Matches this file's BLAKE2b-256" << -1;
        QTest::newRow("BLAKE2b-256, BLAKE2b chosen")
            << 12 << 12 << 256 << "Matches this file's BLAKE2b-256" << -1;
        QTest::newRow("BLAKE3-128, MD5 chosen")
            << 4 << 13 << 128 << "Matches this file's BLAKE3-128" << -1;
        QTest::newRow("BLAKE3-512, SHA-512 chosen")
            << 3 << 13 << 512 << "Matches this file's BLAKE3-512" << -1;
        QTest::newRow("the chosen one's own") << 9 << 9 << 0 << QString() << -1;
        QTest::newRow("no match") << 4 << -1 << 0 << "This is a SHA-256 value" << 2;
    }

    void pastedValueNamesTheMatchingAlgorithms() {
        QFETCH(int, chosen);
        QFETCH(int, pastedItem);
        QFETCH(int, bits);
        QFETCH(QString, hint);
        QFETCH(int, link);
        const QByteArray content = "pasted";
        if (pastedItem >= 0 && bits == 0 && RefereeDigest(pastedItem, content).isEmpty())
            QSKIP("the referee has no such digest on this system");
        const QString value =
            pastedItem < 0 ? QString(64, u'a')
            : bits != 0
                ? QString::fromStdString(DigestOfBuffer(AlgorithmOfWindowItem(pastedItem)->Id,
                                                        content.data(), content.size(), bits))
                : RefereeDigest(pastedItem, content);
        QSettings().setValue(QStringLiteral("Algorithm"), chosen);
        TCVNMainForm form;
        form.show();
        Drop(form, {MakeFile(QStringLiteral("pasted"), content)});
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        form.FileComparisonEdit->setText(value.toLower());
        QTRY_COMPARE(Statuses(form), QStringList({"Done"}));
        QTRY_COMPARE(form.FileAlgorithmHint->isVisible() ? form.FileAlgorithmHint->accessibleName()
                                                         : QString(),
                     hint);
        QCOMPARE(form.FileAlgorithmHint->text().contains(QStringLiteral("href")), link >= 0);
        if (link < 0)
            return;
        emit form.FileAlgorithmHint->linkActivated(QString::number(link));
        const auto* more = form.findChild<QComboBox*>(QStringLiteral("MoreAlgorithmsBox"));
        QCOMPARE(link < 5 ? form.findChild<QRadioButton*>(
                                    QStringLiteral("AlgorithmGroupItem%1").arg(link))
                                ->isChecked()
                          : more->currentData().toInt() == link,
                 true);
    }

    // A row verifying a b2sum -l 256 line has its BLAKE2b digest at that length: its value
    // pasted is named so, and the switch to BLAKE2b shows the row's result as the value.
    void pastedValueOfAListedRowsLength() {
        QSettings().setValue(QStringLiteral("Algorithm"), 2);
        TCVNMainForm form;
        form.show();
        QDir(FDir.path()).mkpath(QStringLiteral("sized"));
        const QByteArray content = "sized";
        MakeFile(QStringLiteral("sized/file"), content);
        const QString value = QString::fromStdString(
            DigestOfBuffer(TAlgorithm::BLAKE2b, content.data(), content.size(), 256));
        Drop(form,
             {MakeFile(QStringLiteral("sized/B2SUMS"), value.toLower().toLatin1() + "  file\n")});
        QTRY_COMPARE(Statuses(form), QStringList({"OK"}));
        MakeCurrent(form, 0);
        form.FileComparisonEdit->setText(value.toLower());
        QTRY_COMPARE(form.FileAlgorithmHint->accessibleName(),
                     QStringLiteral("Matches this file's BLAKE2b-256"));
        emit form.FileAlgorithmHint->linkActivated(QStringLiteral("12"));
        QTRY_COMPARE(form.FileResultEdit->text(), value);
        QVERIFY(!form.FileAlgorithmHint->isVisible());

        // Tagged, the value is named with its length, and a row showing another length of it
        // gets no switch that would show that one.
        const QString tagged = QStringLiteral("BLAKE2b-256 (file) = ") + value.toLower();
        form.FileComparisonEdit->setText(tagged);
        QVERIFY(!form.FileAlgorithmHint->isVisible());
        Drop(form, {MakeFile(QStringLiteral("sized/other"), content)});
        QTRY_COMPARE(Statuses(form), QStringList({"OK", "Done"}));
        MakeCurrent(form, 1);
        form.FileComparisonEdit->setText(tagged);
        QTRY_COMPARE(form.FileAlgorithmHint->accessibleName(),
                     QStringLiteral("Matches this file's BLAKE2b-256"));
        QVERIFY(!form.FileAlgorithmHint->text().contains(QStringLiteral("href")));
        form.FileComparisonEdit->setText(QStringLiteral("BLAKE2b-256 (file) = ") +
                                         QString(64, u'a'));
        QTRY_COMPARE(form.FileAlgorithmHint->accessibleName(),
                     QStringLiteral("This is a BLAKE2b-256 value"));
        QVERIFY(!form.FileAlgorithmHint->text().contains(QStringLiteral("href")));
    }

    // Ticked algorithms show as extra Hash columns titled from the table, each row's digest in
    // each, the selection kept; the chosen one is in the Hash column and not again. The ticks are
    // remembered. A copy and both forms of Save hold every shown digest, and corvanth-sum -c
    // reads them back.
    void extraHashColumns() {
        QDir(FDir.path()).mkpath(QStringLiteral("columns"));
        const QList<QByteArray> contents = {"first", "second"};
        QStringList paths;
        for (int i = 0; i < contents.size(); ++i)
            paths << MakeFile(QStringLiteral("columns/file%1").arg(i), contents[i]);
        const auto checked = [&](const QString& list) {
            QProcess sum;
            sum.setWorkingDirectory(PathOf(QStringLiteral("columns")));
            sum.start(QStringLiteral(CORVANTH_SUM_PATH), {QStringLiteral("-c"), list});
            return sum.waitForFinished(60000) && sum.exitCode() == 0
                       ? static_cast<int>(
                             sum.readAllStandardOutput().replace("\r\n", "\n").count(": OK\n"))
                       : -1;
        };
        const auto headers = [](const TCVNMainForm& form) {
            QStringList titles;
            for (int column = TFileListModel::ColumnCount; column < List(form)->columnCount();
                 ++column)
                titles << List(form)->headerData(column, Qt::Horizontal).toString();
            return titles;
        };
        {
            TCVNMainForm form;
            ChooseAlgorithm(form, 2);
            Drop(form, paths);
            QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 2));
            for (TAlgorithm algorithm : {TAlgorithm::MD5, TAlgorithm::SHA1, TAlgorithm::SHA256})
                QCOMPARE(form.AlgorithmColumnsMenu->EntryOf(algorithm)->isEnabled(),
                         algorithm != TAlgorithm::SHA256);
            form.AlgorithmColumnsMenu->EntryOf(TAlgorithm::MD5)->trigger();
            form.AlgorithmColumnsMenu->EntryOf(TAlgorithm::SHA1)->trigger();
            QCOMPARE(headers(form), QStringList({"SHA-1", "MD5"}));
            QCOMPARE(SelectedRows(form), QList<int>({0, 1}));
            QTRY_COMPARE(Statuses(form), Repeated(QStringLiteral("Done"), 2));
            const int sha1 = TFileListModel::ColumnCount;
            for (int row = 0; row < 2; ++row) {
                QCOMPARE(Column(form, sha1)[row], RefereeDigest(1, contents[row]));
                QCOMPARE(Column(form, sha1 + 1)[row], RefereeDigest(4, contents[row]));
            }

            form.FileListView->selectAll();
            QGuiApplication::clipboard()->clear();
            form.CopySumLinesItem->trigger();
            // Copied once the worker has checked that the files are those their digests cover.
            QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
            QFile copied(PathOf(QStringLiteral("columns/copied")));
            QVERIFY(copied.open(QIODevice::WriteOnly));
            copied.write(QGuiApplication::clipboard()->text().toUtf8());
            copied.close();
            QCOMPARE(checked(QStringLiteral("copied")), 6);

            form.FileListView->clearSelection();
            QVERIFY(AnswerFileDialog(
                form, &TCVNMainForm::SaveDialog, PathOf(QStringLiteral("columns")),
                QStringLiteral("ALL"), true, [&] { form.SaveChecksumsItem->trigger(); }, 0));
            QTRY_VERIFY(QFile::exists(PathOf(QStringLiteral("columns/ALL"))));
            QCOMPARE(checked(QStringLiteral("ALL")), 6);
            QVERIFY(AnswerFileDialog(
                form, &TCVNMainForm::SaveDialog, PathOf(QStringLiteral("columns")),
                QStringLiteral("unused"), true, [&] { form.SaveChecksumsItem->trigger(); }, 1));
            QTRY_VERIFY(QFile::exists(PathOf(QStringLiteral("columns/MD5SUMS"))));
            for (const char* list : {"SHA256SUMS", "SHA1SUMS", "MD5SUMS"})
                QCOMPARE(checked(QLatin1String(list)), 2);
            QVERIFY(!QFile::exists(PathOf(QStringLiteral("columns/unused"))));

            // MD5 chosen goes to the Hash column.
            ChooseAlgorithm(form, 4);
            QCOMPARE(headers(form), QStringList({"SHA-1"}));
        }
        TCVNMainForm again;
        QCOMPARE(headers(again), QStringList({"SHA-1"}));
        QVERIFY(again.AlgorithmColumnsMenu->EntryOf(TAlgorithm::MD5)->isChecked());
        ChooseAlgorithm(again, 2);
        QCOMPARE(headers(again), QStringList({"SHA-1", "MD5"}));
    }

    void shortcuts_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("effect");

        QTest::newRow("Insert") << "list" << QKeySequence(Qt::Key_Insert) << "add";
        QTest::newRow("Ctrl+O") << "list" << QKeySequence(Qt::CTRL | Qt::Key_O) << "add";
        QTest::newRow("Ctrl+O on the Text page")
            << "text" << QKeySequence(Qt::CTRL | Qt::Key_O) << "add";
        QTest::newRow("Delete") << "list" << QKeySequence(Qt::Key_Delete) << "remove";
        QTest::newRow("Ctrl+C") << "list" << QKeySequence(Qt::CTRL | Qt::Key_C) << "lines";
        QTest::newRow("Ctrl+Shift+C")
            << "list" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) << "digests";
        QTest::newRow("Ctrl+E") << "list" << QKeySequence(Qt::CTRL | Qt::Key_E) << "folder";
        QTest::newRow("F5") << "list" << QKeySequence(Qt::Key_F5) << "hash again";
        QTest::newRow("Ctrl+Shift+A on the Text page")
            << "text" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) << "add folder";
        QTest::newRow("Ctrl+Shift+O on the Text page")
            << "text" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << "verify";
        QTest::newRow("Esc") << "list" << QKeySequence(Qt::Key_Escape) << "stop";
        // The edits keep their own keys.
        QTest::newRow("Delete in the comparison box")
            << "comparison" << QKeySequence(Qt::Key_Delete) << "edit";
        QTest::newRow("Ctrl+C in the result box")
            << "result" << QKeySequence(Qt::CTRL | Qt::Key_C) << "edit";
    }

    // Every entry of the context menu but the submenu has its shortcut, and each key does its
    // entry's work.
    void shortcuts() {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, effect);

        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        for (const QAction* item : form.FileListMenu->actions())
            QVERIFY2(item->isSeparator() || item->menu() != nullptr || !item->shortcut().isEmpty(),
                     qPrintable(item->text()));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QStringList paths = {MakeFile(QStringLiteral("key1"), "one"),
                                   MakeFile(QStringLiteral("key2"), "two"),
                                   MakeFile(QStringLiteral("key3"), "three")};
        const QString slow = MakeFile(QStringLiteral("key4"), "four");
        probe->Hold(slow);
        Drop(form, paths + QStringList{slow});
        QTRY_COMPARE(Statuses(form).mid(0, 3), Repeated(QStringLiteral("Done"), 3));
        ClickRow(form, 0);
        ClickRow(form, 1, Qt::ShiftModifier);
        form.FileComparisonEdit->setText(QStringLiteral("ab"));
        form.FileComparisonEdit->setCursorPosition(0);
        form.FileResultEdit->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QWidget* target = focus == "comparison" ? form.FileComparisonEdit
                          : focus == "result"   ? form.FileResultEdit
                          : focus == "text"     ? form.TextEdit
                                                : static_cast<QWidget*>(form.FileListView);
        if (focus == "text")
            form.PageControl->setCurrentWidget(form.TextTabSheet);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        TUrlCatcher opened(QStringLiteral("file"));

        const auto press = [&] {
            QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
        };
        if (effect == "add folder") {
            QDir(FDir.path()).mkpath(QStringLiteral("keys/sub"));
            MakeFile(QStringLiteral("keys/sub/key5"), "five");
            QVERIFY(AnswerFileDialog(form, &TCVNMainForm::FolderDialog, FDir.path(),
                                     QStringLiteral("keys"), true, press));
            QCOMPARE(form.PageControl->currentWidget(), form.FileTabSheet);
            QTRY_COMPARE(List(form)->rowCount(), 5);
            QCOMPARE(List(form)->Info(4)->FileName, PathOf(QStringLiteral("keys/sub/key5")));
            return;
        }
        if (effect == "verify") {
            MakeFile(QStringLiteral("keys.md5"), (RefereeDigest(4, "one") + "  key1\n").toUtf8());
            QVERIFY(AnswerFileDialog(form, &TCVNMainForm::VerifyDialog, FDir.path(),
                                     QStringLiteral("keys.md5"), true, press));
            QCOMPARE(form.PageControl->currentWidget(), form.FileTabSheet);
            QTRY_VERIFY(ListsRead(form));
            QCOMPARE(List(form)->rowCount(), 5);
            probe->Release(slow);
            QTRY_COMPARE(Statuses(form)[4], QStringLiteral("OK"));
            return;
        }
        if (effect == "add") {
            QVERIFY(AnswerAddDialog(form, false, press));
            QCOMPARE(form.PageControl->currentWidget(), form.FileTabSheet);
            return;
        }
        press();
        const QString md5One = RefereeDigest(4, "one");
        const QString md5Two = RefereeDigest(4, "two");
        if (effect == "remove") {
            QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"key3", "key4"}));
            // The next row is current and selected: Delete goes on removing.
            QCOMPARE(SelectedRows(form), QList<int>({0}));
            QCOMPARE(form.FileResultEdit->text(), RefereeDigest(4, "three"));
            QTest::keyClick(target, Qt::Key_Delete);
            QCOMPARE(Column(form, TFileListModel::FileNameColumn), QStringList({"key4"}));
        } else if (effect == "lines") {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                         md5One + "  " + paths[0] + "\n" + md5Two + "  " + paths[1] + "\n");
        } else if (effect == "digests") {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), md5One + "\n" + md5Two + "\n");
        } else if (effect == "hash again") {
            // The selected rows are read again, and only they, once the row under work is done.
            probe->Release(slow);
            QTRY_COMPARE(Statuses(form).mid(0, 3), Repeated(QStringLiteral("Done"), 3));
            QCOMPARE(probe->CallsFor(paths[0]), 2);
            QCOMPARE(probe->CallsFor(paths[1]), 2);
            QCOMPARE(probe->CallsFor(paths[2]), 1);
            QCOMPARE(form.FileResultEdit->text(), md5Two);
        } else if (effect == "folder") {
            // The current row's folder.
            QCOMPARE(opened.Urls,
                     QList<QUrl>({QUrl::fromLocalFile(QDir(FDir.path()).absolutePath())}));
        } else if (effect == "stop") {
            QTRY_COMPARE(probe->LastOutcome(slow), TComputeProbe::Abandoned);
            QCOMPARE(form.StopButton->accessibleName(), QStringLiteral("Resume"));
        } else {
            QCOMPARE(List(form)->rowCount(), 4);
            if (focus == "comparison")
                QCOMPARE(form.FileComparisonEdit->text(), QStringLiteral("b"));
            else
                QCOMPARE(QGuiApplication::clipboard()->text(), md5Two);
        }
        if (effect != "folder")
            QVERIFY(opened.Urls.isEmpty());
    }

    void failureReasons_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");

        const QString unreadable = MakeFile(QStringLiteral("unreadable"), "secret");
        QFile::setPermissions(unreadable, {});
        QTest::newRow("missing") << PathOf(QStringLiteral("no such file"))
                                 << "No such file or directory";
        QTest::newRow("unreadable") << unreadable << "Permission denied";
        // For a system administrator, whom file modes do not stop.
        QTest::newRow("another process's memory") << "/proc/1/mem"
                                                  << "Permission denied";
        // Opened, but its first bytes cannot be read.
        QTest::newRow("read error") << "/proc/self/mem"
                                    << "Stream read error";
    }

    // A failed row's status tooltip gives the reason, in corvanth-sum's words.
    void failureReasons() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        if (CommandLineReason(path) != reason)
            QSKIP("the file does not fail that way on this system");

        TCVNMainForm form;
        Drop(form, {path});
        QTRY_COMPARE(Statuses(form), QStringList({"Failed"}));
        QCOMPARE(
            List(form)->index(0, TFileListModel::StatusColumn).data(Qt::ToolTipRole).toString(),
            reason);
        QCOMPARE(
            List(form)->index(0, TFileListModel::FileNameColumn).data(Qt::ToolTipRole).toString(),
            QDir::toNativeSeparators(path));
    }

    void dropOfThousands() {
        TProbe probe;
        TCVNMainForm form(nullptr, probe->Setup());
        const int count = 5000;
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls << QUrl::fromLocalFile(PathOf(QStringLiteral("many/%1").arg(i)));
        probe->Hold(urls.front().toLocalFile());
        // Names of any length are taken whole; what is not a local file is passed over; a name
        // dropped twice is listed once.
        const QString longName(2000, QLatin1Char('x'));
        urls << QUrl::fromLocalFile(PathOf(longName)) << QUrl(QStringLiteral("https://host/a"))
             << urls[7];
        DropUrls(form, urls);

        QCOMPARE(List(form)->rowCount(), count + 1);
        QCOMPARE(Column(form, TFileListModel::NumberColumn).last(), QString::number(count + 1));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn)[1234], QStringLiteral("1234"));
        QCOMPARE(Column(form, TFileListModel::FileNameColumn).last(), longName);
        QCOMPARE(List(form)->Info(count)->FileName, PathOf(longName));
        QCOMPARE(SelectedRows(form).size(), count + 1);
        QCOMPARE(Statuses(form).last(), QStringLiteral("Waiting..."));
    }

    void addDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void addDialog() {
        QFETCH(bool, accept);
        TProbe probe;
        auto form = std::make_unique<TCVNMainForm>(nullptr, probe->Setup());
        const QStringList paths = {MakeFile(QStringLiteral("chosen1"), "1"),
                                   MakeFile(QStringLiteral("chosen2"), "2")};
        for (const QString& path : paths)
            probe->Hold(path);

        const bool answered = AnswerAddDialog(*form, accept, [&] { form->AddButton->click(); });
        QVERIFY(answered);
        QCOMPARE(Column(*form, TFileListModel::FileNameColumn),
                 accept ? QStringList({"chosen1", "chosen2"}) : QStringList());
        QCOMPARE(form->CleanUpButton->isEnabled(), accept);

        // The next start opens the dialog where files were last taken from. Qt's dialogs share
        // the last folder visited in a process, so another folder is visited first.
        form.reset();
        QFileDialog().setDirectory(QDir::rootPath());
        TCVNMainForm next;
        QCOMPARE(next.OpenDialog->directory().absolutePath() == QDir(FDir.path()).absolutePath(),
                 accept);
    }
};

QTEST_MAIN(TFileListTest)
#include "FileListTest.moc"
