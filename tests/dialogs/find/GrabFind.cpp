// Not a test: saves pictures of the Find Favorite picker over a few sample favorites (groups,
// a favorite without an alias, two missing ones) into the folder given as the first argument,
// over the sample project given as the second. Without more arguments it saves three: a query
// with its matches in bold (find-favorite-query.png), the empty query with the recent favorites
// first (find-favorite-recent.png) and a query that lists missing favorites
// (find-favorite-missing.png). `--query TEXT --recent ID,ID... --row N --size WxH --name FILE.png`
// saves one picture of that query, recent order, current row and size instead.
#include "FavFind.h"
#include "FavUtils.h"
#include "FindFavoritesWnd.h"
#include "Records.h"
#include "Threads.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>

#include <cstdio>

using testsupport::Record;

namespace {

struct Picture {
    QString name;
    QString query;
    std::vector<int> recent;
    int row = 0;
    QSize size;
};

} // namespace

int main(int argc, char** argv) {
    const TAwaitStartingThreadsAtEnd threadsStarted;
    QApplication app(argc, argv);
    if (argc < 3 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: grab_find OUTPUT-FOLDER SAMPLE-PROJECT-FOLDER [--query TEXT]"
                             " [--recent ID,ID...] [--row N] [--size WxH] [--name FILE.png]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::string sample =
        QDir(QString::fromLocal8Bit(argv[2])).absolutePath().toStdString() + '/';

    TFavoriteItems items;
    items.SetItems(TStringList{
        Record(0, 0, fitProject, 1, sample + "Sample.dpr", "Sample"),
        Record(0, 1, fitPackage, 2, sample + "SampleTools.dpk", "Sample tools"),
        Record(0, 2, fitUnit, 3, sample + "Sources/TextTools.pas", "Text tools"),
        Record(0, 3, fitFile, 4, sample + "README.txt", ""),
        Record(0, 4, fitFolder, 5, sample + "Sources", "Sources"),
        Record(0, 5, fitGroup, 6, "", "Units"),
        Record(0, 6, fitGroup, 7, "", "Tools"),
        Record(6, 0, fitUnit, 8, sample + "MainForm.pas", "Main form"),
        Record(6, 1, fitUnit, 9, sample + "Utils.pas", "Utils"),
        Record(6, 2, fitUnit, 10, "/home/ann/projects/Retired/OldReports.pas", "Old reports"),
        Record(7, 0, fitGroup, 11, "", "Text"),
        Record(7, 1, fitProject, 12, "C:\\Apps\\Legacy\\Reports.dpr", "Legacy reports"),
        Record(11, 0, fitUnit, 13, sample + "Sources/TextTools.pas", "Text tools (copy)"),
    });
    items.SetLastID(13);
    TFavoriteFinder finder(items);

    std::vector<Picture> pictures = {
        {QStringLiteral("find-favorite-query.png"), QStringLiteral("tt"), {}, 0, {}},
        {QStringLiteral("find-favorite-recent.png"), QString(), {9, 3, 12}, 0, {}},
        {QStringLiteral("find-favorite-missing.png"), QStringLiteral("or"), {}, 2, {}},
    };
    if (argc > 3) {
        Picture one{QStringLiteral("find-favorite.png"), QString(), {}, 0, {}};
        for (int i = 3; i + 1 < argc; i += 2) {
            const QString option = QString::fromLocal8Bit(argv[i]);
            const QString value = QString::fromLocal8Bit(argv[i + 1]);
            if (option == QStringLiteral("--query")) {
                one.query = value;
            } else if (option == QStringLiteral("--recent")) {
                for (const QString& id : value.split(u',', Qt::SkipEmptyParts))
                    one.recent.push_back(id.toInt());
            } else if (option == QStringLiteral("--row")) {
                one.row = value.toInt();
            } else if (option == QStringLiteral("--size")) {
                const QStringList wh = value.split(u'x');
                one.size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
            } else if (option == QStringLiteral("--name")) {
                one.name = value;
            } else {
                std::fprintf(stderr, "unknown option %s\n", argv[i]);
                return 2;
            }
        }
        pictures = {one};
    }

    for (const Picture& picture : pictures) {
        finder.SetRecent(picture.recent);
        TFindFavoritesWnd dialog(finder);
        if (picture.size.isValid())
            dialog.resize(picture.size);
        dialog.show();
        dialog.activateWindow();
        dialog.edtSearch->setText(picture.query);
        if (picture.row < dialog.lstItems->model()->rowCount())
            dialog.lstItems->setCurrentIndex(dialog.lstItems->model()->index(picture.row, 0));
        QApplication::processEvents();
        const QString file = out.filePath(picture.name);
        if (!dialog.grab().save(file)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
