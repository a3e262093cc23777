// Times the find-and-update window on a generated library of 200,000 books:
// opening it, criteria searches, an accession look-up and the book list
// alone. Run: build/bench/bench_query [books]
#include "books/bookrules.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "widgets/message.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Fills authors, publishers, subjects and titles with fixed counts, then adds the books, all in
// one transaction.
void generate(int books)
{
    const int authors = 2000, publishers = 300, subjects = 60, titles = 20000;
    DbTransaction tx;
    for (int i = 1; i <= authors; ++i)
        Db::exec(QStringLiteral("insert into author (authorid,name) values (?,?)"),
                 {i, QStringLiteral("AUTHOR %1").arg(i, 5, 10, QLatin1Char('0'))});
    for (int i = 1; i <= publishers; ++i)
        Db::exec(QStringLiteral("insert into publisher (publisherid,name) values (?,?)"),
                 {i, QStringLiteral("PUBLISHER %1").arg(i, 4, 10, QLatin1Char('0'))});
    for (int i = 1; i <= subjects; ++i)
        Db::exec(QStringLiteral("insert into subjects (subid,subname) values (?,?)"),
                 {i, QStringLiteral("SUBJECT %1").arg(i, 3, 10, QLatin1Char('0'))});
    for (int i = 1; i <= titles; ++i)
        Db::exec(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,?,?)"),
                 {i, QStringLiteral("TITLE %1").arg(i, 6, 10, QLatin1Char('0')), i % 4 != 0});
    // Every tenth book gets status "O". Of the rest, multiples of 97 get "L" and all others "I";
    // book 970 is "O" because the tenth test comes first. Each book's inenglish repeats its
    // title's own flag (title % 4 != 0). Almirahs run A0 to A49, with tag i / 50 + 1.
    for (int i = 1; i <= books; ++i) {
        // Multiplying by 7919 modulo the title count scatters titles across books. For example,
        // book 3 gets title 1 + 23757 % 20000 = 3758.
        const int title = 1 + (i * 7919) % titles;
        Db::exec(QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,edition,price,"
                                "inenglish,vendor,purchasedate,billno,almirahno,tagno,statusid)"
                                " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {i, title, 1 + i % publishers, 1 + (i * 31) % authors,
                  QStringLiteral("SUBJECT %1").arg(1 + i % subjects, 3, 10, QLatin1Char('0')),
                  QStringLiteral("FIRST"), 100 + i % 400, title % 4 != 0, QStringLiteral("VENDOR"),
                  QStringLiteral("2004-06-01"), QStringLiteral("B1"), QStringLiteral("A%1").arg(i % 50), i / 50 + 1,
                  i % 10 == 0 ? QStringLiteral("O") : (i % 97 == 0 ? QStringLiteral("L") : QStringLiteral("I"))});
    }
    tx.commit();
}

// Selects the text and emits activated, as a user's pick would; setCurrentIndex alone does not
// emit activated. If the text is not found, findText gives -1, which clears the selection and is
// passed on as is.
void choose(QWidget *w, const char *name, const QString &text)
{
    auto *combo = w->findChild<QComboBox *>(QLatin1String(name));
    const int i = combo->findText(text);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int books = argc > 1 ? atoi(argv[1]) : 200000;
    // QTemporaryDir deletes its directory when destroyed, unless auto-remove is turned off below.
    QTemporaryDir dir;
    // Kept for a look at the query plans with the sqlite3 shell.
    if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("data home: %s\n", qPrintable(dir.path()));
    }
    PrepareHome(dir.path());
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    OpenLibraryDatabase();
    // Prints every message, answers No to yes/no questions and Ok to the rest, so no question
    // stops the run.
    setMessageHandler([](const MessageRecord &m) {
        std::printf("  message: %s\n", qPrintable(m.text));
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    });

    QElapsedTimer t;
    t.start();
    generate(books);
    std::printf("generate %d books: %lld ms\n", books, t.restart());

    // Times the book list statement by itself, with no window around it.
    const Recordset list = OpenRecordset(BookListStatement(false));
    std::printf("book list alone: %lld ms (%d rows)\n", t.restart(), list.recordCount());

    QWidget *w = createChildWindow(QStringLiteral("FrmQuery"));
    w->resize(1200, 800);
    w->show();
    app.processEvents();
    std::printf("open Find and Update: %lld ms\n", t.restart());

    auto *tot = w->findChild<QLabel *>(QStringLiteral("LblTot"));
    // processEvents runs the work a choice queued before the time is read. LblTot's text is the
    // total the window shows.
    auto report = [&](const char *what) {
        app.processEvents();
        std::printf("%s: %lld ms (%s books)\n", what, t.restart(), qPrintable(tot->text()));
    };
    choose(w, "CmbStatus", QStringLiteral("Lost"));
    report("search status lost");
    choose(w, "CmbAuthor", QStringLiteral("AUTHOR 00042"));
    report("search lost + author");
    // Empty text clears both criteria, so the next search runs with every criterion empty.
    choose(w, "CmbStatus", QString());
    choose(w, "CmbAuthor", QString());
    report("search all (every criterion empty)");
    choose(w, "CmbSubject", QStringLiteral("SUBJECT 007"));
    report("search subject");
    choose(w, "CmbPublisher", QStringLiteral("PUBLISHER 0013"));
    report("search subject + publisher");

    auto *acc = w->findChild<QLineEdit *>(QStringLiteral("TxtAccession"));
    // books / 2 + 1 is an existing book in the middle of the table, 100001 at the default count.
    acc->setText(QString::number(books / 2 + 1));
    // Restarted here so any work set off by setText is left out of the look-up time.
    t.restart();
    // sendEvent delivers the Return key press to the line edit at once, as pressing Enter in it
    // would.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(acc, &enter);
    report("accession look-up");
    // Deleted while app still exists, since widgets must be destroyed before their QApplication.
    delete w;
    return 0;
}
