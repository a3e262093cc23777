// Times the purchase window against a large library: opening it (its name
// lists) and saving a 50-line bill into a library of 200,000 books.
// Run: build/bench/bench_purchase [books]
#include "books/frmbookpurchase.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "widgets/message.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Fills titles, authors, publishers and almirahs with fixed counts, then adds the books, all in
// one transaction. Each book cycles through them by i modulo each count. For example, book 40001
// gets title 1 + 40001 % 40000 = 2 and publisher 1 + 40001 % 1500 = 1002.
void fillLibrary(int books)
{
    const int titles = 40000, authors = 6000, publishers = 1500, almirahs = 400;
    DbTransaction tx;
    // Each title whose number is a multiple of four is stored with inenglish false.
    for (int i = 1; i <= titles; ++i)
        Db::exec(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,?,?)"),
                 {i, QStringLiteral("TITLE %1").arg(i, 6, 10, QLatin1Char('0')), i % 4 != 0});
    for (int i = 1; i <= authors; ++i)
        Db::exec(QStringLiteral("insert into author (authorid,name) values (?,?)"),
                 {i, QStringLiteral("AUTHOR %1").arg(i, 5, 10, QLatin1Char('0'))});
    for (int i = 1; i <= publishers; ++i)
        Db::exec(QStringLiteral("insert into publisher (publisherid,name) values (?,?)"),
                 {i, QStringLiteral("PUBLISHER %1").arg(i, 5, 10, QLatin1Char('0'))});
    // Each almirah's lasttagno is books / almirahs, which is 500 at the default 200,000.
    for (int i = 1; i <= almirahs; ++i)
        Db::exec(QStringLiteral("insert into almirah (almirahno,lasttagno) values (?,?)"),
                 {QStringLiteral("A%1").arg(i), books / almirahs});
    // The tag number is 1 + i / almirahs. For example, book 801 goes to almirah A2 (1 + 801 % 400)
    // with tag 3.
    for (int i = 1; i <= books; ++i)
        Db::exec(QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,price,inenglish,"
                                "vendor,purchasedate,billno,almirahno,tagno) values (?,?,?,?,'FICTION',100,1,"
                                "'ARYA','2024-01-01','1',?,?)"),
                 {i, 1 + i % titles, 1 + i % publishers, 1 + i % authors, QStringLiteral("A%1").arg(1 + i % almirahs),
                  1 + i / almirahs});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int books = argc > 1 ? atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    PrepareHome(dir.path());
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    OpenLibraryDatabase();
    int messages = 0;
    // Each message is counted, printed and answered Ok by this handler, so the run needs no user
    // input. The count is reported after the save.
    setMessageHandler([&messages](const MessageRecord &m) {
        ++messages;
        std::printf("message: %s\n", qPrintable(m.text));
        return MsgAnswer::Ok;
    });

    QElapsedTimer t;
    t.start();
    fillLibrary(books);
    std::printf("library of %d books: %lld ms\n", books, t.restart());

    FrmBookPurchase form;
    form.show();
    app.processEvents();
    std::printf("open window: %lld ms\n", t.restart());

    // findChild searches the form's descendants for a widget with this object name.
    auto edit = [&form](const char *name) { return form.findChild<QLineEdit *>(QLatin1String(name)); };
    auto combo = [&form](const char *name) { return form.findChild<QComboBox *>(QLatin1String(name)); };
    combo("CmbVendor")->setEditText(QStringLiteral("ARYA"));
    edit("TxtBill")->setText(QStringLiteral("B-2024-77"));
    // A bill of 50 lines: known and new titles, authors and publishers,
    // existing and new almirahs.
    for (int i = 0; i < 50; ++i) {
        // Accession numbers run from books + 1 to books + 50, so none is already in the book
        // table.
        edit("TxtAccNo")->setText(QString::number(books + 1 + i));
        combo("CmbTitleEng")->setEditText(i % 2 ? QStringLiteral("TITLE %1").arg(1 + i * 37, 6, 10, QLatin1Char('0'))
                                                : QStringLiteral("NEW TITLE %1").arg(i));
        combo("CmbAuthor")->setEditText(i % 3 ? QStringLiteral("AUTHOR %1").arg(1 + i, 5, 10, QLatin1Char('0'))
                                              : QStringLiteral("NEW AUTHOR %1").arg(i / 6));
        // Every fifth line, ten in all, uses the same "NEW PUBLISHER" name.
        combo("CmbPublisher")->setEditText(i % 5 ? QStringLiteral("PUBLISHER %1").arg(1 + i, 5, 10, QLatin1Char('0'))
                                                 : QStringLiteral("NEW PUBLISHER"));
        edit("TxtPrice")->setText(QStringLiteral("195"));
        edit("TxtAlmirahNo")->setText(i % 10 ? QStringLiteral("A%1").arg(1 + i % 7) : QStringLiteral("NEW%1").arg(i));
        // lineCount() after the loop shows how many of these clicks left a line on the form.
        form.findChild<QPushButton *>(QStringLiteral("CmdToList"))->click();
    }
    std::printf("add 50 lines: %lld ms (%d lines)\n", t.restart(), form.lineCount());

    form.findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
    // Taken at once, so the count query below adds nothing to the save time.
    const qint64 saveMs = t.restart();
    // The book count compared with the generated total shows how many rows the save added.
    std::printf("save 50-line bill: %lld ms (%d lines left, %d messages, %lld books)\n", saveMs, form.lineCount(),
                messages, Db::scalar(QStringLiteral("select count(*) from book")).toLongLong());
    return 0;
}
