// Closing the window while a large file is hashed: the window hashes FILE with the real worker,
// and once its progress shows, the program prints "closing <steady clock in ns>" and closes the
// window as the user would; bench/close-time takes the time from there to the process's end.
//   usage: corvanth-bench-close FILE
#include "filelist/FileListModel.h"
#include "app/frmCVNMain.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvanth-bench-close FILE\n");
        return 2;
    }
    auto form = std::make_unique<TCVNMainForm>();
    form->show();

    // Dropped on the window as from a file manager: the drag enters, then drops.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))});
    QDragEnterEvent enter(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    if (form->FileListView->model()->rowCount() != 1) {
        std::fprintf(stderr, "corvanth-bench-close: the file was not listed\n");
        return 1;
    }

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
        const QString status =
            form->FileListView->model()->index(0, TFileListModel::StatusColumn).data().toString();
        if (!status.contains(QLatin1Char('%')))
            return;
        poll.stop();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("closing %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        form->close();
    });
    poll.start(10);
    const int result = QApplication::exec();
    form.reset();
    return result;
}
