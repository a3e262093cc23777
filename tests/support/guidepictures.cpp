// Takes the user guide's pictures: the program drives its own windows on a
// sample library, offscreen, and writes each as a PNG, so the guide never
// shows a window as it used to be. Run by scripts/guide-pictures.sh.
#include "data/database.h"
#include "data/statements.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>

namespace {

// Each picture is the whole main window with its MDI children, grabbed after pending events are
// handled so the last opening or typing is drawn. A failed save is reported on stderr and makes
// the exit code 1, but the later pictures are still taken.
bool shoot(MDIMain *main, const QString &folder, const char *name)
{
    QApplication::processEvents();
    const bool saved = main->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", name);
    return saved;
}

// Every open child is closed first, so each picture shows one window. The window is opened by its
// class name and moved to 10,10 in the MDI area. Returns null when showChild opened nothing.
QWidget *only(MDIMain *main, const char *window)
{
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
        sub->close();
    QApplication::processEvents();
    QWidget *w = main->showChild(QString::fromLatin1(window));
    if (auto *sub = w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr)
        sub->move(10, 10);
    return w;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: guidepictures OUTPUT-FOLDER\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    TestHome home; // answers every message box
    QString error;
    // A small sample library is prepared in the test home's demo folder, then logged into as ADMIN
    // with no password. Any failure ends the run with 1 before a picture is taken.
    if (!PrepareDemoHome(home.file(QStringLiteral("demo")), SampleSize::small(), &error) || !installHomeFiles(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    FrmLogin *login = FillLogin(kSampleLibraryName, QStringLiteral("ADMIN"), QString());
    if (!PressLogin(login)) {
        std::fprintf(stderr, "cannot log in to the sample library\n");
        return 1;
    }
    delete login;
    MDIMain *main = MDIMain::instance();
    main->resize(1100, 720);
    // The first picture is taken right after login, showing whatever the main window opens by
    // itself.
    bool ok = shoot(main, out, "today.png");
    only(main, "FrmMember");
    // shoot is called before the && so every picture is tried even after one has failed.
    ok = shoot(main, out, "member.png") && ok;
    only(main, "FrmBookPurchase");
    ok = shoot(main, out, "purchase.png") && ok;
    if (QWidget *desk = only(main, "FrmIssueBook")) {
        // The member of the oldest issue not yet returned is typed into the desk and Enter
        // pressed, so the picture shows a member with a book out.
        const QVariant member = Db::scalar(QStringLiteral("select MemberId from bookissue where returnDt is null"
                                                          " order by Issuedt limit 1"));
        if (TypeInto(desk, "TxtMemberId", member.toString()))
            PressEnter();
    }
    ok = shoot(main, out, "desk.png") && ok;
    only(main, "RepMember");
    ok = shoot(main, out, "report.png") && ok;
    DisposeMainWindow();
    return ok ? 0 : 1;
}
