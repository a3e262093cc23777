#include "circulation/circulationfixture.h"
#include "circulation/frmissuebook.h"
#include "data/clock.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "masters/masterstest.h"
#include "shell/apphome.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/pgcluster.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"

#include <QDateEdit>
#include <QDir>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// A library kept on a PostgreSQL server, as several desks share one: listed
// in the registry by its address, logged into and worked at the desk through
// the same windows as a library file.

namespace {

const QDate kToday(2026, 3, 14);

QVariant read(const QString &sql, const QVariantList &binds = {})
{
    bool ok = false;
    QString why;
    const QVariant v = Db::scalar(sql, binds, QLatin1String(Db::LibraryConnection), &ok, &why);
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(why));
    return v;
}

} // namespace

class TestServerLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { SetTodaySource([] { return kToday; }); }
    void cleanup()
    {
        DisposeMainWindow();
        SetTodaySource({});
    }
    void loginAndDeskWorkOnTheServer();
    void missingServerLibraryIsExplained();
    void libraryMovedToTheServerThroughTheMenu();
    void serverNamedAtStartIsOfferedAtLogin_data();
    void serverNamedAtStartIsOfferedAtLogin();

private:
    std::unique_ptr<PgCluster> m_cluster;
};

void TestServerLibrary::initTestCase()
{
    if (const QString skip = PgCluster::skipReason(); !skip.isEmpty())
        QSKIP(qPrintable(skip));
    m_cluster = std::make_unique<PgCluster>();
    QString why;
    QVERIFY2(m_cluster->start(&why), qPrintable(why));
}

void TestServerLibrary::cleanupTestCase()
{
    m_cluster.reset();
}

void TestServerLibrary::loginAndDeskWorkOnTheServer()
{
    TestHome home;
    QVERIFY(home.isValid());
    QString why;
    QVERIFY2(m_cluster->createLibrary(QStringLiteral("branch"), &why), qPrintable(why));
    QVERIFY(Db::exec(QStringLiteral("insert into company (companyname, databasepath, show) values (?, ?, ?)"),
                     {QStringLiteral("BRANCH LIBRARY"), m_cluster->address(QStringLiteral("branch")), true})
                .ok);

    FrmLogin *login = FillLogin(QStringLiteral("branch library"), QStringLiteral("desk"), QString());
    QVERIFY(PressLogin(login));
    delete login;
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(Db::filePath().startsWith(QLatin1String("postgresql://")));
    QVERIFY(!Db::filePath().contains(QLatin1String("password")));

    // A member, and a copy of a title, written as the masters and the
    // purchase desk write them: ids from the server.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name, cardsissued, cardsavailable, deposit)"
                                    " values ('A101', 'ARORA', 2, 2, 100)"))
                .ok);
    const QVariant title = read(QStringLiteral("insert into booktitle (name, inenglish) values ('GODAN', ?)"
                                                " returning titleid"),
                                 {true});
    const QVariant author = read(QStringLiteral("insert into author (name) values ('PREMCHAND') returning authorid"));
    const QVariant publisher = read(QStringLiteral("insert into publisher (name) values ('RUPA') returning publisherid"));
    QVERIFY(title.isValid() && author.isValid() && publisher.isValid());
    QVERIFY(Db::exec(QStringLiteral("insert into book (accessionno, titleid, authorid, publisherid, inenglish, statusid)"
                                    " values (1, ?, ?, ?, ?, 'I')"),
                     {title, author, publisher, true})
                .ok);

    MDIMain *main = MDIMain::instance();
    QVERIFY(main);
    QVERIFY(TriggerMenu(main, QStringLiteral("mnutransaction")));
    FrmIssueBook *desk = nullptr;
    QTRY_VERIFY((desk = main->findChild<FrmIssueBook *>()));
    QVERIFY(ShowActive(desk));
    // The member id in other letters' case finds the member, as in a file.
    QVERIFY(TypeInto(desk, "TxtMemberId", QStringLiteral("a101")));
    PressEnter();
    QCOMPARE(desk->findChild<QLabel *>(QStringLiteral("lblFree"))->text(), QStringLiteral("2"));
    QVERIFY(TypeInto(desk, "TxtAccession", QStringLiteral("1")));
    PressEnter();
    QCOMPARE(desk->findChild<QLineEdit *>(QStringLiteral("txtTitle"))->text(), QStringLiteral("GODAN"));
    QVERIFY(ClickButton(desk, "cmdIssueBook"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join(QLatin1Char('|'))));
    QCOMPARE(home.statusLines, QStringList{QStringLiteral("ISSUE DONE")});
    QCOMPARE(read(QStringLiteral("select count(*) from bookissue where accessionno = 1 and returndt is null")).toInt(),
             1);
    QCOMPARE(read(QStringLiteral("select issuedt from bookissue where accessionno = 1")).toDate(), kToday);
    QCOMPARE(read(QStringLiteral("select statusid from book where accessionno = 1")).toString(), QStringLiteral("O"));
    QCOMPARE(read(QStringLiteral("select cardsavailable from libmember where memberid = 'A101'")).toInt(), 1);
    // No copy goes out twice, whatever a second desk does: the server keeps
    // the guard of open loans.
    QVERIFY(!Db::exec(QStringLiteral("insert into bookissue (accessionno, memberid, issuedt) values (1, 'A101', ?)"),
                      {kToday})
                 .ok);

    // Returned ten days after it was due: the fee is written with the return.
    SetTodaySource([] { return kToday.addDays(17); });
    home.clearMessages();
    FlexGrid *grid = desk->findChild<FlexGrid *>(QStringLiteral("MSFMember"));
    QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("1"));
    const QModelIndex first = grid->model()->index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    QVERIFY(ClickButton(desk, "cmdreturn"));
    QCOMPARE(home.messageTexts(), QStringList{QStringLiteral("Return 1 \u2014 10 days late, fee Rs 10?")});
    QVERIFY(home.statusLines.value(0).startsWith(QStringLiteral("Return Done, fee Rs 10, receipt ")));
    QCOMPARE(read(QStringLiteral("select latefee from bookissue where accessionno = 1")).toInt(), 10);
    QCOMPARE(read(QStringLiteral("select returndt from bookissue where accessionno = 1")).toDate(), kToday.addDays(17));
    QCOMPARE(read(QStringLiteral("select statusid from book where accessionno = 1")).toString(), QStringLiteral("I"));
    QCOMPARE(read(QStringLiteral("select cardsavailable from libmember where memberid = 'A101'")).toInt(), 2);

    // File, Back Up writes the server's library into a library file, one
    // that opens as a library with the same rows.
    const QString copy = home.file(QStringLiteral("branch copy.mdb"));
    QList<FileDialogRequest> asked;
    setFileDialogHandler([&asked, copy](const FileDialogRequest &r) {
        asked << r;
        return copy;
    });
    home.clearMessages();
    QVERIFY(TriggerMenu(main, QStringLiteral("MnuBackup")));
    setFileDialogHandler({});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, FileDialogKind::Save);
    QCOMPARE(home.messageTexts(), QStringList{QStringLiteral("Library backed up to ") + QDir::toNativeSeparators(copy)});
    QString error;
    QVERIFY2(IsLibraryDatabase(copy, &error), qPrintable(error));
    QVERIFY(SideFiles(copy).isEmpty());
    QVERIFY(Db::open(QStringLiteral("copy"), copy));
    for (const char *sql : {"select count(*) from bookissue where latefee = 10 and returndt is not null",
                            "select count(*) from libmember where memberid = 'A101' and cardsavailable = 2",
                            "select count(*) from book where statusid = 'I'"})
        QCOMPARE(Db::scalar(QString::fromLatin1(sql), {}, QStringLiteral("copy")).toInt(), 1);
    Db::close(QStringLiteral("copy"));
    // Restore would replace what every desk works on: it says how a backup
    // goes back instead.
    home.clearMessages();
    QVERIFY(TriggerMenu(main, QStringLiteral("MnuRestore")));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.contains(QLatin1String("Move Library to Server")),
             qPrintable(home.messages.first().text));
    QVERIFY(Db::filePath().startsWith(QLatin1String("postgresql://")));
}

// A listed server library whose database is not there says so and lets
// nobody in; the registry stays the shared connection.
void TestServerLibrary::missingServerLibraryIsExplained()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(Db::exec(QStringLiteral("insert into company (companyname, databasepath, show) values (?, ?, ?)"),
                     {QStringLiteral("GONE LIBRARY"), m_cluster->address(QStringLiteral("nosuchdb")), true})
                .ok);
    FrmLogin *login = FillLogin(QStringLiteral("GONE LIBRARY"), QStringLiteral("desk"), QString());
    QVERIFY(!PressLogin(login));
    delete login;
    QCOMPARE(home.messages.size(), 1);
    const QString text = home.messages.first().text;
    QVERIFY2(text.startsWith(QLatin1String("The database of library GONE LIBRARY cannot be opened.")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("nosuchdb")), qPrintable(text));
    QVERIFY(!MDIMain::instance());
    QVERIFY(Db::filePath().endsWith(QLatin1String("libmain.mdb")));
}

// Tools, Move Library to Server: a database that holds a library already is
// refused and nothing changes; into an empty one every row goes, the
// registry lists the library there without the typed password, and its file
// keeps its rows but takes no more work from a desk still on it.
void TestServerLibrary::libraryMovedToTheServerThroughTheMenu()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("TOWN LIBRARY"));
    QVERIFY(!file.isEmpty());
    DisposeMainWindow();
    FrmLogin *login = FillLogin(QStringLiteral("TOWN LIBRARY"), QStringLiteral("desk"), QString());
    QVERIFY(PressLogin(login));
    delete login;
    using namespace fixture;
    QVERIFY(addMember({"101", "ARORA", 2, 1}) && addMember({"102", "BAJAJ", 1, 1}));
    QVERIFY(addBook({1, "GODAN"}) && addBook({2, "xksnku", false, "O", "izsepan"}));
    QVERIFY(addLoan(1, "101", QDate(2026, 1, 2), QDate(2026, 1, 9), QDate(2026, 1, 12), 3));
    QVERIFY(addLoan(2, "101", QDate(2026, 3, 1), QDate(2026, 3, 8)));
    QVERIFY(Db::exec(QStringLiteral("insert into users (\"user\", password, permission) values ('ADMIN', 'x', 'ADMIN')"))
                .ok);
    // Hindi titles written by another program, without their sort keys:
    // का, ख, अ, क in the legacy encoding.
    QVERIFY(Db::exec(QStringLiteral("insert into booktitle (name, inenglish) values ('dk', ?), ('[k', ?), ('v', ?),"
                                    " ('d', ?)"),
                     {false, false, false, false})
                .ok);
    const QStringList tables{QStringLiteral("libmember"), QStringLiteral("book"), QStringLiteral("booktitle"),
                             QStringLiteral("author"), QStringLiteral("bookissue"), QStringLiteral("bookstatus"),
                             QStringLiteral("users"), QStringLiteral("libdtl")};
    QMap<QString, int> before;
    for (const QString &t : tables)
        before[t] = read(QStringLiteral("select count(*) from %1").arg(t)).toInt();
    // A second desk has the file open before the move.
    const QString deskB = QStringLiteral("desk-b");
    QVERIFY(Db::open(deskB, file));
    const auto closeDeskB = qScopeGuard([&deskB] { Db::close(deskB); });

    QString why;
    // A database that already holds a library is refused, and nothing
    // changes: the library stays on its file.
    QVERIFY2(m_cluster->createLibrary(QStringLiteral("taken"), &why), qPrintable(why));
    MDIMain *main = MDIMain::instance();
    auto moveWindow = [main]() -> QWidget * {
        if (!TriggerMenu(main, QStringLiteral("MnuMoveLib")))
            return nullptr;
        QWidget *window = main->findChild<QWidget *>(QStringLiteral("FrmMoveLibrary"));
        return window && ShowActive(window) ? window : nullptr;
    };
    QWidget *window = moveWindow();
    QVERIFY(window);
    QVERIFY(TypeInto(window, "txtServer", m_cluster->address(QStringLiteral("taken"))));
    home.clearMessages();
    PressAccessKey(window, 'M');
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.contains(QLatin1String("already holds a library")),
             qPrintable(home.messages.first().text));
    QCOMPARE(Db::filePath(), file);
    QVERIFY(ClickButton(window, "CmdCancel"));
    QTRY_VERIFY(!main->findChild<QWidget *>(QStringLiteral("FrmMoveLibrary")));

    // Into an empty database, with a password typed in the address.
    QVERIFY2(m_cluster->createDatabase(QStringLiteral("town"), &why), qPrintable(why));
    const QString typed = m_cluster->address(QStringLiteral("town"))
                              .replace(QStringLiteral("postgres@"), QStringLiteral("postgres:s3cret@"));
    QVERIFY(window = moveWindow());
    QVERIFY(TypeInto(window, "txtServer", typed));
    home.clearMessages();
    PressAccessKey(window, 'M');
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.startsWith(QLatin1String("Library TOWN LIBRARY now lives on the server.")),
             qPrintable(home.messages.first().text));
    QVERIFY(Db::filePath().startsWith(QLatin1String("postgresql://")));
    for (const QString &t : tables)
        QCOMPARE(read(QStringLiteral("select count(*) from %1").arg(t)).toInt(), before.value(t));
    QCOMPARE(read(QStringLiteral("select t.name from booktitle t join book b on b.titleid = t.titleid"
                                 " where b.accessionno = 2")).toString(), QStringLiteral("xksnku"));
    QCOMPARE(read(QStringLiteral("select returndt from bookissue where accessionno = 1")).toDate(), QDate(2026, 1, 12));
    QCOMPARE(read(QStringLiteral("select latefee from bookissue where accessionno = 1")).toInt(), 3);
    const int nextAuthor = read(QStringLiteral("select max(authorid) from author")).toInt() + 1;
    QCOMPARE(read(QStringLiteral("insert into author (name) values ('GORKY') returning authorid")).toInt(), nextAuthor);
    // The file keeps every row; the desk still on it is refused at its next
    // write and told where the library went, never told done.
    for (const QString &t : tables)
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from %1").arg(t), {}, deskB).toInt(), before.value(t));
    {
        DbTransaction save(deskB);
        QVERIFY(!save.isActive());
        QVERIFY2(save.error().startsWith(QLatin1String("This library has moved to the server at postgresql://")),
                 qPrintable(save.error()));
        QVERIFY2(!save.error().contains(QLatin1String("s3cret")), qPrintable(save.error()));
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, deskB).toInt(), before.value("libmember"));
    // The registry lists it at the server, without the password; the next
    // login opens it there.
    DisposeMainWindow();
    QVERIFY(Db::open(QStringLiteral("registry"), home.file(QStringLiteral("libmain.mdb"))));
    const QString listed = Db::scalar(QStringLiteral("select databasepath from company where companyname = 'TOWN LIBRARY'"),
                                      {}, QStringLiteral("registry"))
                               .toString();
    Db::close(QStringLiteral("registry"));
    QVERIFY2(Db::isServerAddress(listed) && listed.contains(QLatin1String("/town")), qPrintable(listed));
    QVERIFY2(!listed.contains(QLatin1String("s3cret")), qPrintable(listed));
    login = FillLogin(QStringLiteral("TOWN LIBRARY"), QStringLiteral("ADMIN"), QStringLiteral("x"));
    home.clearMessages();
    const bool in = PressLogin(login);
    delete login;
    QVERIFY2(in, qPrintable(home.messageTexts().join(QLatin1Char('|'))));
    QVERIFY2(Db::filePath().startsWith(QLatin1String("postgresql://")), qPrintable(Db::filePath()));

    // The server lists Hindi titles in Devanagari order: अ, क, का, ख, गोदान.
    main = MDIMain::instance();
    QVERIFY(TriggerMenu(main, QStringLiteral("MnuTitle")));
    FlexGrid *hindiTitles = nullptr;
    QTRY_VERIFY((hindiTitles = main->findChild<FlexGrid *>(QStringLiteral("MSFTitle1"))));
    QCOMPARE(MastersTest::gridNames(hindiTitles), (QStringList{"v", "d", "dk", "[k", "xksnku"}));
}

void TestServerLibrary::serverNamedAtStartIsOfferedAtLogin_data()
{
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("--server on the command line") << false;
    QTest::newRow("[datasource] in quillmere.ini") << true;
}

// A library already on the server is listed in this desk's registry under
// its own name, without a password, once; the login then opens it.
void TestServerLibrary::serverNamedAtStartIsOfferedAtLogin()
{
    QFETCH(bool, fromSettings);
    TestHome home;
    QVERIFY(home.isValid());
    static int made = 0;
    const QString database = QStringLiteral("shared_%1").arg(++made);
    QString why;
    QVERIFY2(m_cluster->createLibrary(database, &why, QStringLiteral("CITY LIBRARY")), qPrintable(why));
    // A file library of the same name is listed already.
    QVERIFY(Db::exec(QStringLiteral("insert into company (companyname, databasepath, show) values ('CITY LIBRARY', ?, ?)"),
                     {home.path(), true})
                .ok);
    QString address;
    if (fromSettings) {
        QFile ini(home.file(QStringLiteral("quillmere.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[datasource]\nengine=postgresql\nhost=%1\ndbname=%2\nuser=postgres\n")
                      .arg(QUrl::fromPercentEncoding(m_cluster->address(database).section(QStringLiteral("host="), 1).toLatin1()),
                           database)
                      .toUtf8());
        ini.close();
        address = Db::serverAddressFromSettings();
    } else {
        // The password in the address is used, never kept.
        const QString withSecret = m_cluster->address(database).replace(QStringLiteral("postgres@"),
                                                                        QStringLiteral("postgres:s3cret@"));
        const CommandLine line = ParseCommandLine({QStringLiteral("quillmere"), QStringLiteral("--server"), withSecret});
        QCOMPARE(line.action, CommandLine::Run);
        address = line.server;
    }
    QVERIFY(Db::isServerAddress(address));
    QString listed;
    QVERIFY2(ListServerLibrary(address, &listed, &why), qPrintable(why));
    QCOMPARE(listed, QStringLiteral("CITY LIBRARY (server)"));
    QVERIFY2(ListServerLibrary(address, &listed, &why), qPrintable(why));
    QCOMPARE(read(QStringLiteral("select count(*) from company where companyname like 'CITY LIBRARY%'")).toInt(), 2);
    const QString kept = read(QStringLiteral("select databasepath from company where companyname = ?"), {listed}).toString();
    QVERIFY(Db::isServerAddress(kept));
    QVERIFY2(!kept.contains(QLatin1String("s3cret")), qPrintable(kept));

    FrmLogin *login = FillLogin(listed, QStringLiteral("desk"), QString());
    QVERIFY(PressLogin(login));
    delete login;
    QVERIFY(Db::filePath().startsWith(QLatin1String("postgresql://")));
    QCOMPARE(read(QStringLiteral("select libname from libdtl")).toString(), QStringLiteral("CITY LIBRARY"));
}

QTEST_MAIN(TestServerLibrary)
#include "tst_serverlibrary.moc"
