/*
 * Runs the report engine against a small member table and checks each layer in turn: definition
 * files are parsed, selection and sort settings become queries, rows are laid out into pages and
 * labels, and previews are hosted, navigated and closed. Each test starts from init, which builds
 * a fresh test home, seeds five members, writes the members definition and resets the shared main
 * Report; cleanup removes any preview windows left behind. Most tests fill in fields of
 * Report::main() the way a caller would, then call produce, setAction, exportPdf or
 * FetchReportData and read the resulting text or rectangles. The file-scope helpers write
 * definitions to disk, pull one field out of fetched rows, and count visible preview windows.
 */
#include "pdftext.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportdata.h"
#include "reports/reportpreview.h"
#include "data/database.h"
#include "hindi/devlys.h"
#include "hindi/hindisort.h"
#include "data/globals.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Members with the awkward cases in them: a quote in a name, a name that
// reads like an SQL condition, one date at each end of a year.
void seedMembers()
{
    // Quoted placeholders take text and #?# takes a date. The later tests expect names with quotes
    // in them to read back exactly as written here.
    const QString insert = QStringLiteral(
        "insert into libmember (memberid,name,city,state,IssueDt,deposit) values ('?','?','?','?',#?#,?)");
    // Deposits add up to 750.50 (200 + 300 + 150.5 + 100 + 0). PUNE alone is 350.50, and the three
    // MAHARASHTRA members come to 450.50.
    ExecuteStatement(insert, {"101", "ASHA RAO", "PUNE", "MAHARASHTRA", QDate(2005, 1, 10), 200});
    ExecuteStatement(insert, {"102", "BIMAL DAS", "KOLKATA", "WEST BENGAL", QDate(2005, 6, 30), 300});
    ExecuteStatement(insert, {"103", "CHARU O'NEIL", "PUNE", "MAHARASHTRA", QDate(2006, 2, 1), 150.5});
    // 31 December 2004 and 10 January 2005 sit on either side of a year boundary, so a 2005 date
    // range must take 101 but not 104.
    ExecuteStatement(insert, {"104", "DEV SHARMA", "NASIK", "MAHARASHTRA", QDate(2004, 12, 31), 100});
    // Stored as one plain name. The selection tests search for it as a value and expect it to
    // match only member 105.
    ExecuteStatement(insert, {"105", "X' OR '1'='1", "DELHI", "DELHI", QDate(2005, 3, 15), 0});
}

// The definition most tests use. {@libname} and {@period} are filled from Report formulas of the
// form "name = 'text'", and a header line whose formula is empty is left out entirely.
// {libmember.deposit,2} and {sum:...,2} print with two decimals.
const char *const kMembersDefinition = R"(
# Members, one row each, for the engine's tests.
[report]
page = A4 portrait
font = Verdana 9

[data]
from  = libmember m
order = libmember.memberid

[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
libmember.city     = m.city
libmember.state    = m.state
libmember.issuedt  = m.IssueDt
libmember.deposit  = m.deposit

[page header]
line = {@libname}          | center | bold 14
line = Members             | center | bold 12
line = Period : {@period}  | center

[columns]
column = Id      | 20 | left  | {libmember.memberid}
column = Name    | *  | left  | {libmember.name}
column = City    | 30 | left  | {libmember.city}
column = Joined  | 25 | left  | {libmember.issuedt}
column = Deposit | 25 | right | {libmember.deposit,2}

[summary]
line = Members : {count}   Deposits : {sum:libmember.deposit,2} | left | bold

[page footer]
left  = Printed on {printdate}
right = Page {page} of {pages}
)";

// Groups the members by city with a header and footer per group. The expected output lists the
// cities alphabetically even though the order setting is by member id.
const char *const kByCityDefinition = R"(
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
libmember.city     = m.city
libmember.deposit  = m.deposit
[group]
by     = libmember.city
header = City : {libmember.city} | left | bold
footer = Members in {libmember.city} : {count}  Deposit : {sum:libmember.deposit,2}
[columns]
column = Id   | 20 | left | {libmember.memberid}
column = Name | *  | left | {libmember.name}
)";

// rows = groups prints one row per city in place of one per member. {count} and {sum:...} in the
// columns then give that group's totals, and the summary's {max:...} is taken over all rows.
const char *const kCitySummaryDefinition = R"(
[report]
rows = groups
[data]
from = libmember m
[fields]
libmember.city    = m.city
libmember.deposit = m.deposit
[group]
by = libmember.city
[columns]
column = City    | 40 | left  | {libmember.city}
column = Members | 25 | right | {count}
column = Deposit | 30 | right | {sum:libmember.deposit,2}
[summary]
line = Cities listed above: {max:libmember.city} is last
)";

// Labels three across and 30 high. Only member 101 is given a phone in the labels tests, so the
// other labels show what happens when a line's field is empty.
const char *const kLabelsDefinition = R"(
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name  = m.name
libmember.city  = m.city
libmember.phone = m.phone
[labels]
across = 3
height = 30
line = {libmember.name} | left | bold
line = Phone : {libmember.phone}
line = {libmember.city}
)";

// A failed open writes nothing but still returns the path, so the later load reports the missing
// or empty file itself.
QString writeFile(const TestHome &home, const QString &name, const char *text)
{
    const QString path = home.file(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    return path;
}

// Uses QList::value, so a field index outside a row gives an empty QVariant rather than reading
// past the end.
QStringList column(const ReportData &data, int field)
{
    QStringList out;
    for (const QVariantList &row : data.rows)
        out << displayText(row.value(field));
    return out;
}

// Counts only previews that are visible top-level windows. A preview handed to a host that does
// not show it is not counted.
int countPreviews()
{
    int n = 0;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        n += qobject_cast<ReportPreview *>(w) && w->isVisible() ? 1 : 0;
    return n;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textsKeptPerCellStillReadAndGroup();

    void selection_data();
    void selection();
    void quoteInFormulaCannotChangeTheQuery();
    void sortFields_data();
    void sortFields();
    void refusedReportShowsMessageAndNothingElse_data();
    void refusedReportShowsMessageAndNothingElse();
    void reportFileReadsOnlyLibraryTables_data();
    void reportFileReadsOnlyLibraryTables();

    void badDefinitions_data();
    void badDefinitions();
    void shippedDefinitionsRead();

    void prepareReportResetsAllButFormulaZero();
    void groupsCountsSumsAndEmptyLines();
    void summaryRowsPerGroup();
    void pagesRepeatHeadingsAndNumberThemselves();
    void labelsGoAcrossThePage();
    void longLabelLineIsNeverDropped();
    void hindiTitlesPrintAsDevanagari();
    void pdfCarriesTheRows();

    void installKeepsUsersCopiesAndRestoresMissingOnes();
    void previewHostedAndNavigated();
    void previewKeysAndFirstPageWidth();
    void groupsAndTitlesInTheirReadersOrder_data();
    void groupsAndTitlesInTheirReadersOrder();
    void previewWithoutHostIsOwnWindow();
    void previewInAnMdiArea();

private:
    // Created afresh in init and deleted in cleanup. Tests read the messages it collects and ask
    // it for file paths.
    TestHome *m_home = nullptr;
    // Path of the members definition written by init.
    QString m_members;
};

void TestReportEngine::init()
{
    // Each test gets a new home. Every test that counts rows expects exactly the five seeded
    // members plus whatever it inserts itself.
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    seedMembers();
    m_members = writeFile(*m_home, QStringLiteral("members.rpt"), kMembersDefinition);
    // Clears any host a previous test installed, so previews go to their own window unless a test
    // sets a host.
    Report::setPreviewHost({});
    Report::setMain(nullptr);
    // PrepareReport keeps Formulas[0] (see prepareReportResetsAllButFormulaZero), so it is cleared
    // by hand. Otherwise a libname set by one test would carry into the next.
    PrepareReport();
    Report::main()->Formulas[0] = QString();
}

void TestReportEngine::cleanup()
{
    // The host lambdas capture test locals by reference, so the host is dropped before those
    // locals are gone.
    Report::setPreviewHost({});
    const auto widgets = QApplication::topLevelWidgets();
    // Deletes previews that opened as their own windows, such as the one in
    // previewWithoutHostIsOwnWindow, so countPreviews starts at zero next time.
    for (QWidget *w : widgets) {
        if (qobject_cast<ReportPreview *>(w))
            delete w;
    }
    delete m_home;
    m_home = nullptr;
}

void TestReportEngine::selection_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("ids");

    // An empty formula adds no condition, so all five rows come back in the definition's memberid
    // order.
    QTest::newRow("empty selects all") << QString() << QStringList{"101", "102", "103", "104", "105"};
    QTest::newRow("picked members") << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103')"
                                    << QStringList{"101", "103"};
    QTest::newRow("one picked member") << "( {libmember.memberid} = '104')" << QStringList{"104"};
    QTest::newRow("city") << " {libmember.city} = 'PUNE'" << QStringList{"101", "103"};
    // Expects text comparison to ignore letter case: 'pune' still finds both PUNE members.
    QTest::newRow("city in other case") << " {libmember.city} = 'pune'" << QStringList{"101", "103"};
    QTest::newRow("city and state") << " {libmember.city} = 'NASIK' and  {libmember.state} = 'MAHARASHTRA'"
                                    << QStringList{"104"};
    QTest::newRow("a year") << " {libmember.issuedt} >= date(2005,01,01) and {libmember.issuedt} <= date(2005,12,31)"
                            << QStringList{"101", "102", "105"};
    // Upper-case field names still resolve. Both ends are inclusive, so 101 (10 January) and 102
    // (30 June) stay in, along with 105 (15 March).
    QTest::newRow("range ends count") << " {LIBMEMBER.ISSUEDT} >= date(2005,1,10) and {LIBMEMBER.ISSUEDT} <= date(2005,6,30)"
                                      << QStringList{"101", "102", "105"};
    // A range with from after to is not an error. It simply matches nothing.
    QTest::newRow("from after to") << " {libmember.issuedt} >= date(2005,12,31) and {libmember.issuedt} <= date(2005,01,01)"
                                   << QStringList{};
    QTest::newRow("members and a period")
        << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103') and  {libmember.issuedt} >= date(2006,1,1)"
        << QStringList{"103"};
    // 150.5 is compared as a number: 103 at exactly 150.5 is included, and 104 (100) and 105 (0)
    // are left out.
    QTest::newRow("number") << "{libmember.deposit} >= 150.5" << QStringList{"101", "102", "103"};
    QTest::newRow("not") << "not ({libmember.state} = 'MAHARASHTRA')" << QStringList{"102", "105"};
    // Two single quotes inside a literal stand for one quote in the value.
    QTest::newRow("doubled quote") << "{libmember.name} = 'CHARU O''NEIL'" << QStringList{"103"};
}

void TestReportEngine::selection()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, ids);
    ReportDefinition def;
    QString error;
    // load reads a file from disk. badDefinitions uses parse for text held in memory.
    QVERIFY2(ReportDefinition::load(m_members, &def, &error), qPrintable(error));
    ReportData data;
    // The empty list means no sort fields, so the definition's own order applies.
    QVERIFY2(FetchReportData(def, formula, {}, &data, &error), qPrintable(error));
    QCOMPARE(column(data, def.fieldIndex(QStringLiteral("libmember.memberid"))), ids);
}

void TestReportEngine::quoteInFormulaCannotChangeTheQuery()
{
    ReportDefinition def;
    QString error;
    QVERIFY(ReportDefinition::load(m_members, &def, &error));
    // Field indexes follow the definition. Rows are read by index, not by name.
    const int id = def.fieldIndex(QStringLiteral("libmember.memberid"));
    ReportData data;

    // The condition-looking text is one value: it finds the member who is
    // called that, and nobody else.
    QVERIFY2(FetchReportData(def, QStringLiteral("{libmember.name} = ") + FormulaQuote(QStringLiteral("X' OR '1'='1")),
                             {}, &data, &error), qPrintable(error));
    QCOMPARE(column(data, id), QStringList{"105"});
    // Every quote here is doubled, so the whole tail is part of one literal. No member has that
    // name, so no rows come back.
    QVERIFY(FetchReportData(def, QStringLiteral("{libmember.name} = 'NOBODY'' or ''1''=''1'"), {}, &data, &error));
    QCOMPARE(column(data, id), QStringList{});

    // Text that tries to end the statement is refused or stays a value; the
    // table is untouched either way.
    const QStringList attempts = {
        QStringLiteral("{libmember.name} = 'A'); delete from libmember; --'"),
        QStringLiteral("{libmember.name} = 'A''); delete from libmember; --'"),
        QStringLiteral("{libmember.city} = 'PUNE''; drop table libmember; --'"),
        QStringLiteral("{libmember.city} = \"NOWHERE\" or {libmember.city} = \"x\"\"); delete from libmember; --\""),
    };
    // Each attempt must either be refused with the selection-formula message or run as a plain
    // comparison that finds no rows.
    for (const QString &f : attempts) {
        ReportData d;
        QString e;
        if (FetchReportData(def, f, {}, &d, &e))
            QVERIFY2(d.rows.isEmpty(), qPrintable(f)); // no city is called that
        else
            QVERIFY(e.startsWith(QLatin1String("Error in the selection formula")));
    }
    // The seeded five rows are still there after all the attempts.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember")).toInt(), 5);
}

void TestReportEngine::sortFields_data()
{
    QTest::addColumn<QStringList>("sortFields");
    QTest::addColumn<QStringList>("ids");

    // Four empty sort fields count as no sort at all, so the order setting of the definition is
    // used.
    QTest::newRow("none: the report's own order") << QStringList{"", "", "", ""}
                                                  << QStringList{"101", "102", "103", "104", "105"};
    QTest::newRow("name descending") << QStringList{"-{libmember.name}"} << QStringList{"105", "104", "103", "102", "101"};
    // DELHI, KOLKATA, NASIK, PUNE. The two PUNE members keep memberid order, 101 before 103.
    QTest::newRow("city ascending") << QStringList{"+{LIBMEMBER.CITY}"} << QStringList{"105", "102", "104", "101", "103"};
    // DELHI (105) comes first. The MAHARASHTRA members follow by falling deposit, 101 (200), 103
    // (150.5), 104 (100), and WEST BENGAL (102) is last.
    QTest::newRow("state then deposit down") << QStringList{"+{libmember.state}", "-{libmember.deposit}"}
                                             << QStringList{"105", "101", "103", "104", "102"};
    // Dates compare as dates: 1 Feb 2006, 30 Jun 2005, 15 Mar 2005, 10 Jan 2005, 31 Dec 2004.
    QTest::newRow("date descending") << QStringList{"-{libmember.issuedt}"} << QStringList{"103", "102", "105", "101", "104"};
}

void TestReportEngine::sortFields()
{
    QFETCH(QStringList, sortFields);
    QFETCH(QStringList, ids);
    ReportDefinition def;
    QString error;
    QVERIFY(ReportDefinition::load(m_members, &def, &error));
    ReportData data;
    QVERIFY2(FetchReportData(def, QString(), sortFields, &data, &error), qPrintable(error));
    QCOMPARE(column(data, def.fieldIndex(QStringLiteral("libmember.memberid"))), ids);
}

void TestReportEngine::refusedReportShowsMessageAndNothingElse_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    // The formula is 29 characters long, so character 30 is just past its end, where the missing
    // right-hand side of "and" should be.
    QTest::newRow("formula that does not read") << "selection" << "{libmember.city} = 'PUNE' and"
                                                << "Error in the selection formula at character 30";
    QTest::newRow("field the report lacks") << "selection" << "{book.accessionno} = 5" << "{book.accessionno}";
    QTest::newRow("sort field the report lacks") << "sort" << "+{book.accessionno}"
                                                 << "The sort field {book.accessionno} is not in this report.";
    QTest::newRow("sort field that does not read") << "sort" << "name" << "The sort field \"name\" is not understood";
    // A formula that is not in the form "name = 'text'" is refused before any data is read.
    QTest::newRow("formula field that does not read") << "formula" << "libname CITY" << "The formula \"libname CITY\"";
    QTest::newRow("missing report file") << "file" << "nowhere/none.rpt" << "does not exist";
    // The dsn part names the data source. Only the library source is accepted.
    QTest::newRow("unknown data source") << "connect" << "dsn=other;uid=admin" << "The data source \"other\" is not known.";
}

void TestReportEngine::refusedReportShowsMessageAndNothingElse()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, message);
    int hosted = 0;
    // Counts any preview that reaches the host and deletes it. A refused report must never get
    // this far.
    Report::setPreviewHost([&](QWidget *w) {
        ++hosted;
        delete w;
    });
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->WindowTitle = QStringLiteral("Members");
    // Changes exactly one setting per data row, so each message can be traced to its cause.
    if (setting == QLatin1String("selection"))
        r->SelectionFormula = value;
    else if (setting == QLatin1String("sort"))
        r->SortFields[0] = value;
    else if (setting == QLatin1String("formula"))
        r->Formulas[1] = value;
    else if (setting == QLatin1String("file"))
        r->ReportFileName = m_home->file(value);
    else
        r->Connect = value;
    // The value PrepareReport sets, which the other tests pair with a maximized preview.
    r->WindowState = 2;
    // setAction(1) produces the report and shows its preview. It returns false when the report is
    // refused.
    QVERIFY(!r->setAction(1));
    QCOMPARE(hosted, 0);
    QCOMPARE(countPreviews(), 0);
    // Exactly one message, so a refusal is never reported twice or followed by a second error.
    QCOMPARE(m_home->messages.size(), 1);
    QVERIFY2(m_home->messages.first().text.contains(message), qPrintable(m_home->messages.first().text));
    // The message box offers only OK.
    QCOMPARE(m_home->messages.first().buttons, MsgButtons::Ok);
}

void TestReportEngine::reportFileReadsOnlyLibraryTables_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("field"); // the expression of the one field
    // The message patterns list alternatives so that SQLite and a database server can each word
    // the refusal in their own way.
    QTest::addColumn<QString>("message"); // a pattern
    QTest::newRow("users table") << "users u" << "u.password" << "prohibited";
    QTest::newRow("rights table") << "userdtl d" << "d.menu" << "prohibited";
    QTest::newRow("the list of libraries") << "company c" << "c.databasepath" << "prohibited|permission denied";
    // A subquery placed in a field expression is checked like a table in from.
    QTest::newRow("users in a sub-select") << "libmember m" << "(select max(password) from users)" << "prohibited";
    // The engine's own tables and functions: refused, or unknown to a server.
    QTest::newRow("schema table") << "sqlite_master s" << "s.sql" << "prohibited|does not exist";
    QTest::newRow("server's catalogue") << "pg_catalog.pg_class c" << "c.relname" << "prohibited|no such table";
    QTest::newRow("pragma as a table") << "pragma_table_info('users') p" << "p.name"
                                       << "not authorized|pragma_table_info.name is prohibited|does not exist";
    QTest::newRow("statement after a semicolon") << "libmember m; delete from users" << "m.name"
                                                 << "multiple statements|multiple commands";
    // A function that reads the engine's insides is no report's.
    QTest::newRow("the engine's insides") << "libmember m" << "fts3_tokenizer('simple')"
                                          << "not authorized|does not exist";
    // Would build a 900,000,000-byte value. It must be refused, not run.
    QTest::newRow("a huge value") << "libmember m" << "length(randomblob(900000000))" << "not authorized|does not exist";
    // A statement without end is stopped at the report's time limit.
    QTest::newRow("a query without end")
        << "libmember m"
        << "(select count(*) from bookstatus s0, bookstatus s1, bookstatus s2, bookstatus s3, bookstatus s4, bookstatus s5, bookstatus s6, bookstatus s7, bookstatus s8, bookstatus s9, bookstatus s10, bookstatus s11, bookstatus s12, bookstatus s13, bookstatus s14, bookstatus s15, bookstatus s16, bookstatus s17, bookstatus s18, bookstatus s19, bookstatus s20, bookstatus s21, bookstatus s22, bookstatus s23)"
        << "ran longer than 0.3 seconds and was stopped";
}

void TestReportEngine::reportFileReadsOnlyLibraryTables()
{
    QFETCH(QString, from);
    QFETCH(QString, field);
    QFETCH(QString, message);
    // The limit is in milliseconds: 300 is the 0.3 seconds the last message names. The scope guard
    // puts the old value back even if a check fails and the test returns early.
    const int limit = Db::reportTimeLimit();
    Db::setReportTimeLimit(300);
    const auto restoreLimit = qScopeGuard([limit] { Db::setReportTimeLimit(limit); });
    // A user row whose password text must never show up in a message, and whose count must still
    // be one afterwards.
    QVERIFY(Db::exec(QStringLiteral("insert into users (\"user\", password, permission) values ('BOSS', 'SECRETHASH', 'ADMIN')")).ok);
    // Builds a definition with one field, x.value, whose expression and from clause come from the
    // data row. Only that text varies between rows.
    const QByteArray text = QStringLiteral("[report]\npage = A4 portrait\n\n[data]\nfrom = %1\n\n[fields]\nx.value = %2\n\n"
                                           "[columns]\ncolumn = Value | * | left | {x.value}\n")
                                .arg(from, field)
                                .toUtf8();
    const QString file = writeFile(*m_home, QStringLiteral("dropped.rpt"), text.constData());
    int hosted = 0;
    Report::setPreviewHost([&](QWidget *w) {
        ++hosted;
        delete w;
    });
    Report *r = Report::main();
    r->ReportFileName = file;
    r->WindowTitle = QStringLiteral("Dropped");
    // Set by hand here because the host and message checks do not depend on PrepareReport.
    r->WindowState = 2;
    QVERIFY(!r->setAction(1));
    QCOMPARE(hosted, 0);
    QCOMPARE(m_home->messages.size(), 1);
    QVERIFY2(m_home->messages.first().text.contains(QRegularExpression(message)),
             qPrintable(m_home->messages.first().text));
    // The refusal message must not carry any data the statement would have read.
    QVERIFY(!m_home->messages.first().text.contains(QStringLiteral("SECRETHASH")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from users")).toInt(), 1);
    // The guard goes with the report: the desk's own statements still write.
    QVERIFY(Db::exec(QStringLiteral("update users set permission = 'ADMIN'")).ok);
}

void TestReportEngine::badDefinitions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString base = QStringLiteral("[data]\nfrom = author a\n[fields]\nauthor.name = a.name\n");
    QTest::newRow("unknown section") << base + "[colums]\ncolumn = Name | * | left | {author.name}\n"
                                     << "x.rpt, line 5: [colums] is not a section";
    QTest::newRow("unknown key") << base + "[columns]\ncolum = Name | * | left | {author.name}\n"
                                 << "x.rpt, line 6: \"colum\" is not a setting of [columns]";
    QTest::newRow("undeclared field") << base + "[columns]\ncolumn = Name | * | left | {author.id}\n"
                                      << "x.rpt, line 6: the field author.id is not declared";
    QTest::newRow("question mark in SQL") << "[data]\nfrom = author a\nwhere = a.name = '?'\n" << "line 3: a question mark";
    QTest::newRow("no from") << "[fields]\nauthor.name = a.name\n[columns]\ncolumn = N | * | left | {author.name}\n"
                             << "[data] has no from";
    // A data section and fields alone are not a report.
    QTest::newRow("no columns") << base << "neither [columns] nor [labels]";
    QTest::newRow("group without by") << base + "[group]\nheader = x\n[columns]\ncolumn = N | * | left | {author.name}\n"
                                      << "line 5: a [group] needs by";
    QTest::newRow("bad alignment") << base + "[columns]\ncolumn = Name | * | middle | {author.name}\n"
                                   << "line 6: \"middle\" is not an alignment";
    QTest::newRow("short column") << base + "[columns]\ncolumn = Name | 20\n" << "line 6: a column is written";
    QTest::newRow("open brace") << base + "[columns]\ncolumn = Name | * | left | {author.name\n"
                                << "line 6: a { has no closing }";
    QTest::newRow("unknown reference") << base + "[columns]\ncolumn = Name | * | left | {total}\n"
                                       << "line 6: {total} is neither";
    QTest::newRow("field declared twice") << base + "author.name = a.id\n" << "line 5: the field author.name is declared twice";
    QTest::newRow("continuation without setting") << "[data]\n  from = author\n" << "line 2: an indented line";
}

void TestReportEngine::badDefinitions()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    ReportDefinition def;
    QString error;
    // The last argument is the name used at the start of each message, here "x.rpt".
    QVERIFY(!ReportDefinition::parse(text, &def, &error, QStringLiteral("x.rpt")));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestReportEngine::shippedDefinitionsRead()
{
    // ShippedReportFiles must include at least these six names. Every name it lists is then loaded
    // from the :/reports/ resources.
    const QStringList files = ShippedReportFiles();
    for (const char *name : {"author.rpt", "publisher.rpt", "subject.rpt", "vendordtl.rpt", "vendorlabel.rpt", "lost.rpt"})
        QVERIFY2(files.contains(QLatin1String(name)), name);
    for (const QString &name : files) {
        ReportDefinition def;
        QString error;
        QVERIFY2(ReportDefinition::load(QStringLiteral(":/reports/") + name, &def, &error), qPrintable(error));
        // Every definition's query runs on the template database.
        ReportData data;
        // An empty formula and no sort fields, so this checks only that the definition's own query
        // runs on the test database.
        QVERIFY2(FetchReportData(def, QString(), {}, &data, &error), qPrintable(name + ": " + error));
    }
}

void TestReportEngine::prepareReportResetsAllButFormulaZero()
{
    Report *r = Report::main();
    // Sets Formulas 0 to 5 and SortFields 0 to 3 so the reset can be checked slot by slot.
    for (int i = 0; i <= 5; ++i)
        r->Formulas[i] = QStringLiteral("f%1 = 'x'").arg(i);
    for (int i = 0; i <= 3; ++i)
        r->SortFields[i] = QStringLiteral("+{a.b}");
    r->SelectionFormula = QStringLiteral("{a.b} = 1");
    r->Connect = QStringLiteral("dsn=other");
    r->WindowState = 0;
    r->Destination = 2;
    r->PrintFileType = 3;
    r->ReportFileName = QStringLiteral("keep.rpt");
    r->WindowTitle = QStringLiteral("keep");

    PrepareReport();

    // Formulas[0] and Formulas[5] survive PrepareReport. Formulas 1 to 4, every sort field and the
    // selection are cleared.
    QCOMPARE(r->Formulas[0], QStringLiteral("f0 = 'x'"));
    for (int i = 1; i <= 4; ++i)
        QVERIFY(r->Formulas[i].isEmpty());
    QCOMPARE(r->Formulas[5], QStringLiteral("f5 = 'x'"));
    for (int i = 0; i <= 3; ++i)
        QVERIFY(r->SortFields[i].isEmpty());
    QVERIFY(r->SelectionFormula.isEmpty());
    const DataSourceCredentials c = dataSourceCredentials();
    // Connect is rebuilt from the library data source and the current credentials, so the
    // "dsn=other" set above is gone.
    QCOMPARE(r->Connect, QStringLiteral("dsn=library;uid=%1;pwd=%2").arg(c.user, c.password));
    // WindowState goes back to 2, and Destination and PrintFileType go back to 0.
    QCOMPARE(r->WindowState, 2);
    QCOMPARE(r->Destination, 0);
    QCOMPARE(r->PrintFileType, 0);
    // The file and title are the caller's to set.
    QCOMPARE(r->ReportFileName, QStringLiteral("keep.rpt"));
    QCOMPARE(r->WindowTitle, QStringLiteral("keep"));

    // The reset connection text reaches the data.
    r->ReportFileName = m_members;
    QString error;
    // produce returns the laid-out pages, or nothing with error filled in.
    QVERIFY2(r->produce(&error), qPrintable(error));
}

void TestReportEngine::groupsCountsSumsAndEmptyLines()
{
    Report *r = Report::main();
    r->ReportFileName = writeFile(*m_home, QStringLiteral("bycity.rpt"), kByCityDefinition);
    QString error;
    // A report that fits on one page, since it has five members and four groups.
    auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QCOMPARE(out->pages.size(), 1);
    const QString text = out->pageText(0);
    // Groups in the engine's order, each with its own count and total.
    const QStringList expected = {
        "City : DELHI", "105 X' OR '1'='1", "Members in DELHI : 1 Deposit : 0.00",
        "City : KOLKATA", "102 BIMAL DAS", "Members in KOLKATA : 1 Deposit : 300.00",
        "City : NASIK", "104 DEV SHARMA", "Members in NASIK : 1 Deposit : 100.00",
        "City : PUNE", "101 ASHA RAO", "103 CHARU O'NEIL", "Members in PUNE : 2 Deposit : 350.50",
    };
    // Each piece is searched for after the end of the previous match, so the pieces must appear in
    // this order. The text is first collapsed so runs of spaces and line breaks become single
    // spaces.
    int at = 0;
    const QString flat = text.simplified();
    for (const QString &piece : expected) {
        const int found = flat.indexOf(piece, at);
        QVERIFY2(found >= 0, qPrintable(piece + " in " + flat));
        at = found + int(piece.size());
    }

    // A selection narrows the groups and their totals too.
    r->SelectionFormula = QStringLiteral(" {libmember.memberid} = '103'");
    out = r->produce(&error);
    QVERIFY(out);
    QVERIFY(out->pageText(0).simplified().contains(QLatin1String("Members in PUNE : 1 Deposit : 150.50")));
    QVERIFY(!out->pageText(0).contains(QLatin1String("ASHA")));

    // The members' report: a line whose formula is empty takes no space.
    r->SelectionFormula.clear();
    r->ReportFileName = m_members;
    // Supplies {@libname}. Formulas[1] is still empty, so the Period line must be missing and the
    // heading row follows the title straight away.
    r->Formulas[0] = QStringLiteral("libname = 'CITY LIBRARY'");
    out = r->produce(&error);
    QVERIFY(out);
    QString page = out->pageText(0);
    QVERIFY(page.startsWith(QLatin1String("CITY LIBRARY\nMembers\nId Name")));
    QVERIFY(!page.contains(QLatin1String("Period")));
    QVERIFY(page.contains(QLatin1String("Members : 5   Deposits : 750.50")));
    // Dates print as dd/MM/yyyy and deposits with two decimals, the ",2" in the column.
    QVERIFY(page.contains(QLatin1String("103 CHARU O'NEIL PUNE 01/02/2006 150.50")));
    // With {@period} now set, the Period line is printed with the text exactly as given.
    r->Formulas[1] = QStringLiteral("period = 'From Date :01/01/2005    To Date :31/12/2005'");
    out = r->produce(&error);
    page = out->pageText(0);
    QVERIFY(page.contains(QLatin1String("\nPeriod : From Date :01/01/2005    To Date :31/12/2005\n")));
}

void TestReportEngine::summaryRowsPerGroup()
{
    Report *r = Report::main();
    r->ReportFileName = writeFile(*m_home, QStringLiteral("cities.rpt"), kCitySummaryDefinition);
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    // One row per city in the order DELHI, KOLKATA, NASIK, PUNE. The summary's max over the city
    // field is PUNE.
    QCOMPARE(out->pageText(0), QStringLiteral("City Members Deposit\nDELHI 1 0.00\nKOLKATA 1 300.00\nNASIK 1 100.00\n"
                                              "PUNE 2 350.50\nCities listed above: PUNE is last"));
}

void TestReportEngine::pagesRepeatHeadingsAndNumberThemselves()
{
    // No IssueDt, so the Joined column of these rows is empty.
    const QString insert = QStringLiteral("insert into libmember (memberid,name,city,state,deposit) values ('?','?','?','?',?)");
    // Puts the 150 inserts in one transaction. commit must succeed before the report reads them.
    DbTransaction tx;
    for (int i = 0; i < 150; ++i)
        ExecuteStatement(insert, {QString::number(200 + i), QStringLiteral("MEMBER %1").arg(i, 3, 10, QLatin1Char('0')),
                                  "AGRA", "UP", 10});
    QVERIFY(tx.commit());
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->Formulas[0] = QStringLiteral("libname = 'CITY LIBRARY'");
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    const int pages = int(out->pages.size());
    // 155 rows in Verdana 9 on A4 need at least three pages.
    QVERIFY(pages >= 3);
    QStringList seen;
    for (int p = 0; p < pages; ++p) {
        const QString text = out->pageText(p);
        // Every page repeats the page header and the column headings, not just the first.
        QVERIFY2(text.startsWith(QLatin1String("CITY LIBRARY\nMembers\nId Name City Joined Deposit\n")), qPrintable(text.left(80)));
        // The footer's {pages} is the total, so it is known when every page, including the first,
        // is laid out.
        QVERIFY(text.endsWith(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)));
        // Rows stay inside the page's body.
        for (const ReportText &t : out->pages.at(p).texts)
            QVERIFY(t.rect.bottom() <= out->pageSize.height());
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Matches row lines by their three-digit id at the start. The title, heading and footer
        // lines do not start that way.
        static const QRegularExpression row(QStringLiteral("^(\\d{3}) "));
        for (const QString &l : lines) {
            const QRegularExpressionMatch m = row.match(l);
            if (m.hasMatch())
                seen << m.captured(1);
        }
    }
    // Every record once, in order, across the pages.
    QStringList expected = {"101", "102", "103", "104", "105"};
    for (int i = 200; i < 350; ++i)
        expected << QString::number(i);
    // Each id is seen exactly once and in order, so a page break neither repeats a row nor drops
    // one.
    QCOMPARE(seen, expected);
    // 5 + 150 members. Deposits are 750.50 + 150 × 10 = 2250.50, and the summary appears only on
    // the last page.
    QVERIFY(out->pageText(pages - 1).contains(QLatin1String("Members : 155   Deposits : 2250.50")));
}

void TestReportEngine::labelsGoAcrossThePage()
{
    // Only member 101 gets a phone.
    ExecuteStatement(QStringLiteral("update libmember set phone='?' where memberid='?'"), {"020-555", "101"});
    Report *r = Report::main();
    r->ReportFileName = writeFile(*m_home, QStringLiteral("labels.rpt"), kLabelsDefinition);
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QCOMPARE(out->pages.size(), 1);
    // Maps each printed text to its rect. The texts checked here are unique on this page.
    QMap<QString, QRectF> names;
    for (const ReportText &t : out->pages.first().texts)
        names.insert(t.text, t.rect);
    // Three across, then a second row.
    QCOMPARE(names.value("ASHA RAO").top(), names.value("BIMAL DAS").top());
    QCOMPARE(names.value("BIMAL DAS").top(), names.value("CHARU O'NEIL").top());
    QVERIFY(names.value("ASHA RAO").left() < names.value("BIMAL DAS").left());
    QVERIFY(names.value("BIMAL DAS").left() < names.value("CHARU O'NEIL").left());
    QVERIFY(names.value("DEV SHARMA").top() > names.value("ASHA RAO").top());
    QCOMPARE(names.value("DEV SHARMA").left(), names.value("ASHA RAO").left());
    // An empty phone leaves its line out; the city moves up.
    QVERIFY(names.contains("Phone : 020-555"));
    // A line whose field is empty is dropped whole, including its fixed "Phone :" text.
    QVERIFY(!names.contains("Phone :"));
    QVERIFY(names.value("KOLKATA").top() < names.value("PUNE").top() || names.value("PUNE").top() > names.value("ASHA RAO").top());
    // ASHA's second line is her phone. BIMAL has no phone, so his city takes the second line's
    // place and lines up with it.
    QCOMPARE(names.value("KOLKATA").top(), names.value("Phone : 020-555").top());
}

void TestReportEngine::longLabelLineIsNeverDropped()
{
    // Ten copies of the phrase, about 260 characters, far wider than a label a third of the page
    // across.
    const QString longCity = QStringLiteral("KOLKATA NORTH 24 PARGANAS ").repeated(10).trimmed();
    ExecuteStatement(QStringLiteral("update libmember set phone='?', city='?' where memberid='?'"),
                     {"020-555", longCity, "101"});
    const char *def = R"(
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name  = m.name
libmember.city  = m.city
libmember.phone = m.phone
[labels]
across = 3
height = 30
line = {libmember.name} | left | bold
line = {libmember.city}
line = Phone : {libmember.phone}
)";
    Report *r = Report::main();
    r->ReportFileName = writeFile(*m_home, QStringLiteral("longlabels.rpt"), def);
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QMap<QString, QRectF> texts;
    for (const ReportText &t : out->pages.first().texts)
        texts.insert(t.text, t.rect);
    // The long line is there, whole and wrapped, and the line after it below it.
    QVERIFY(texts.contains(longCity));
    QVERIFY(texts.contains(QStringLiteral("Phone : 020-555")));
    const QRectF name = texts.value(QStringLiteral("ASHA RAO"));
    const QRectF city = texts.value(longCity);
    const QRectF phone = texts.value(QStringLiteral("Phone : 020-555"));
    // Each line starts at or below the bottom of the line above it, with 1 unit of slack for
    // rounding. So the wrapped city pushes the phone down instead of overlapping it.
    QVERIFY(city.top() >= name.bottom() - 1);
    QVERIFY(phone.top() >= city.bottom() - 1);
    // Everything stays on its own label.
    QVERIFY(phone.bottom() <= name.top() + 30 * 1440 / 25.4 + 1);
    QVERIFY(city.left() == name.left());
}

void TestReportEngine::hindiTitlesPrintAsDevanagari()
{
    const QString hindi = QString::fromUtf8("\u0939\u093f\u0902\u0926\u0940 \u0915\u0939\u093e\u0928\u0940");
    // The title is stored in the legacy encoding and must come out of the report as Unicode.
    const QString legacy = Devlys::toLegacy(hindi);
    QVERIFY(!legacy.isEmpty() && legacy != hindi);
    ExecuteStatement(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,'?',?)"), {1, legacy, false});
    // A legacy-looking string marked as English, which must print unchanged.
    ExecuteStatement(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,'?',?)"), {2, "fgUnh", true});
    // The [hindi] section converts booktitle.name only on rows where booktitle.inenglish is false.
    const char *def = R"(
[data]
from  = booktitle t
order = booktitle.titleid
[fields]
booktitle.titleid   = t.titleid
booktitle.name      = t.name
booktitle.inenglish = t.inenglish
[columns]
column = Id    | 15 | left | {booktitle.titleid}
column = Title | *  | left | {booktitle.name}
[hindi]
booktitle.name = booktitle.inenglish
[page header]
line = First title: {booktitle.name}
[summary]
line = {max:booktitle.name}
)";
    Report *r = Report::main();
    r->ReportFileName = writeFile(*m_home, QStringLiteral("titles.rpt"), def);
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    // The Hindi title is converted; an English title that happens to look
    // like legacy text is not.
    QCOMPARE(out->pageText(0), QStringLiteral("Id Title\n1 %1\n2 fgUnh\n%1").arg(hindi));
}

void TestReportEngine::pdfCarriesTheRows()
{
    // PdfText needs the external pdftotext tool, so the test is skipped when it is missing.
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->Formulas[0] = QStringLiteral("libname = 'CITY LIBRARY'");
    // Selection and sort together: the three MAHARASHTRA members by name descending, DEV, CHARU,
    // ASHA, totalling 100 + 150.5 + 200 = 450.50.
    r->SelectionFormula = QStringLiteral(" {libmember.state} = 'MAHARASHTRA'");
    r->SortFields[0] = QStringLiteral("-{libmember.name}");
    const QString pdf = m_home->file(QStringLiteral("members.pdf"));
    QString error;
    QVERIFY2(r->exportPdf(pdf, &error), qPrintable(error));
    // Text pulled from the PDF and normalised by Squeezed before comparing, so the check does not
    // depend on how the PDF spaces its words.
    const QString text = Squeezed(PdfText(pdf));
    QVERIFY2(text.contains(QLatin1String("CITY LIBRARY Members Id Name City Joined Deposit "
                                         "104 DEV SHARMA NASIK 31/12/2004 100.00 "
                                         "103 CHARU O'NEIL PUNE 01/02/2006 150.50 "
                                         "101 ASHA RAO PUNE 10/01/2005 200.00 "
                                         "Members : 3 Deposits : 450.50")),
             qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("BIMAL")));
    // {printdate} is today's date as dd/MM/yyyy.
    QVERIFY(text.contains(QStringLiteral("Printed on %1").arg(QDate::currentDate().toString("dd/MM/yyyy"))));
    QVERIFY(text.contains(QLatin1String("Page 1 of 1")));
    // A successful export shows no message.
    QVERIFY(m_home->messages.isEmpty());
}

void TestReportEngine::installKeepsUsersCopiesAndRestoresMissingOnes()
{
    QString error;
    // Installs every shipped file into AppFolder. Each one must then exist there.
    QVERIFY2(InstallReportFiles(QString(), &error), qPrintable(error));
    const QString author = globals().AppFolder + QStringLiteral("author.rpt");
    for (const QString &name : ShippedReportFiles())
        QVERIFY(QFile::exists(globals().AppFolder + name));
    // The user's changed copy stays.
    {
        QFile f(author);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[data]\nfrom = author a\n[fields]\nauthor.name = a.name\n[columns]\n"
                "column = Writer | * | left | {author.name}\n");
    }
    // A second install must leave the user's edited author.rpt alone. The produce below proves it
    // by printing the "Writer" heading that only the edited copy has.
    QVERIFY(InstallReportFiles());
    ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "PREMCHAND"});
    Report *r = Report::main();
    r->ReportFileName = author;
    auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QCOMPARE(out->pageText(0), QStringLiteral("Writer\nPREMCHAND"));

    // A missing report of the program's own comes back when it is asked for,
    // whatever the case of its name.
    QVERIFY(QFile::remove(globals().AppFolder + QStringLiteral("subject.rpt")));
    r->ReportFileName = globals().AppFolder + QStringLiteral("subject.rpt");
    out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QVERIFY(QFile::exists(globals().AppFolder + QStringLiteral("subject.rpt")));
    QVERIFY(QFileInfo(globals().AppFolder + QStringLiteral("subject.rpt")).isWritable());
    // AUTHOR.RPT names the same file as author.rpt and still gets the user's copy.
    r->ReportFileName = globals().AppFolder + QStringLiteral("AUTHOR.RPT");
    out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QCOMPARE(out->pageText(0), QStringLiteral("Writer\nPREMCHAND"));
}

void TestReportEngine::previewHostedAndNavigated()
{
    const QString insert = QStringLiteral("insert into libmember (memberid,name) values ('?','?')");
    DbTransaction tx;
    // 150 more members, so the preview has several pages to move between.
    for (int i = 0; i < 150; ++i)
        ExecuteStatement(insert, {QString::number(200 + i), QStringLiteral("MEMBER %1").arg(i)});
    QVERIFY(tx.commit());
    QList<QWidget *> hosted;
    // The host only collects the widget. Nothing shows it, so it counts as a hosted preview and
    // not as a window.
    Report::setPreviewHost([&](QWidget *w) { hosted << w; });
    PrepareReport();
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->WindowTitle = QStringLiteral("Member Detail Report");
    r->WindowState = 2;
    QVERIFY(r->setAction(1));
    QCOMPARE(hosted.size(), 1);
    QVERIFY(m_home->messages.isEmpty());
    auto *preview = qobject_cast<ReportPreview *>(hosted.first());
    QVERIFY(preview);
    // Takes ownership, so the preview is deleted when the test ends.
    QScopedPointer<QWidget> owner(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Member Detail Report"));
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    QCOMPARE(countPreviews(), 0);

    // The settings may change at once without touching the shown report.
    const int pages = preview->pageCount();
    // The preview keeps the pages it was given. Changing the selection now must not change its
    // page count.
    r->SelectionFormula = QStringLiteral("{libmember.memberid} = '101'");
    QCOMPARE(preview->pageCount(), pages);
    QVERIFY(pages >= 3);

    preview->resize(900, 700);
    auto *next = preview->findChild<QPushButton *>(QStringLiteral("CmdNext"));
    auto *last = preview->findChild<QPushButton *>(QStringLiteral("CmdLast"));
    auto *first = preview->findChild<QPushButton *>(QStringLiteral("CmdFirst"));
    auto *pagesLabel = preview->findChild<QLabel *>(QStringLiteral("LblPages"));
    auto *pageBox = preview->findChild<QLineEdit *>(QStringLiteral("TxtPage"));
    auto *image = preview->findChild<QLabel *>(QStringLiteral("ImgPage"));
    QVERIFY(next && last && first && pagesLabel && pageBox && image);
    // The label shows the total pages. The page box shows the current page counted from 1, while
    // currentPage counts from 0.
    QCOMPARE(pagesLabel->text(), QStringLiteral("of %1").arg(pages));
    // On the first page CmdFirst is disabled. On the last page CmdNext is disabled.
    QVERIFY(!first->isEnabled());
    next->click();
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(pageBox->text(), QStringLiteral("2"));
    last->click();
    QCOMPARE(preview->currentPage(), pages - 1);
    QVERIFY(!next->isEnabled());
    pageBox->setText(QStringLiteral("1"));
    // Enter in the page box goes to page 1, which is index 0.
    QTest::keyClick(pageBox, Qt::Key_Return);
    QCOMPARE(preview->currentPage(), 0);
    QVERIFY(!image->pixmap().isNull());

    // Zoom changes the size of the page shown.
    auto *zoom = preview->findChild<QComboBox *>(QStringLiteral("CmbZoom"));
    QVERIFY(zoom);
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("50%")));
    emit zoom->activated(zoom->currentIndex());
    // Image width at 50%. At 100% it should be twice that, allowing 2 pixels for rounding.
    const int half = image->width();
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("100%")));
    emit zoom->activated(zoom->currentIndex());
    QVERIFY(qAbs(image->width() - 2 * half) <= 2);

    // Export and print give the same pages.
    const QString pdf = m_home->file(QStringLiteral("preview.pdf"));
    QString error;
    QVERIFY2(preview->exportTo(pdf, &error), qPrintable(error));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = m_home->file(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    // Prints into a second PDF, so export and print can be compared with the same tool.
    QVERIFY(preview->printTo(&printer, &error));
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(QFileInfo(printed).size() > 0);
    if (HavePdfToText()) {
        const QString a = PdfText(pdf);
        // pdftotext ends each page with a form feed, so the count equals the preview's page count.
        QCOMPARE(a.count(QLatin1Char('\f')), pages);
        QVERIFY(Squeezed(a).contains(QLatin1String("101 ASHA RAO")));
        QVERIFY(Squeezed(PdfText(printed)).contains(QStringLiteral("Page %1 of %1").arg(pages)));
    }
}

// As it comes up, "Page Width" fills the page's viewport, and the keys a
// reader reaches for work: page number and Enter, Ctrl+plus/minus, Ctrl+P,
// Esc.
void TestReportEngine::previewKeysAndFirstPageWidth()
{
    const QString insert = QStringLiteral("insert into libmember (memberid,name) values ('?','?')");
    DbTransaction tx;
    for (int i = 0; i < 150; ++i)
        ExecuteStatement(insert, {QString::number(200 + i), QStringLiteral("MEMBER %1").arg(i)});
    QVERIFY(tx.commit());
    QWidget *shown = nullptr;
    // This host resizes and shows the preview, so window-level behaviour such as the first fit and
    // the Esc key can be checked.
    Report::setPreviewHost([&](QWidget *w) {
        shown = w;
        w->resize(900, 700);
        w->show();
    });
    PrepareReport();
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->WindowTitle = QStringLiteral("Member Detail Report");
    QVERIFY(r->setAction(1));
    // Cleared right after the one report, so nothing else in the test is sent to this host.
    Report::setPreviewHost({});
    auto *preview = qobject_cast<ReportPreview *>(shown);
    QVERIFY(preview);
    QScopedPointer<QWidget> owner(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QApplication::setActiveWindow(preview);
    auto *scroll = preview->findChild<QScrollArea *>(QStringLiteral("ScrPage"));
    auto *image = preview->findChild<QLabel *>(QStringLiteral("ImgPage"));
    // QTRY waits for layout. Page Width makes the image 24 pixels narrower than the viewport,
    // within 2 pixels.
    QTRY_VERIFY(qAbs(image->width() - (scroll->viewport()->width() - 24)) <= 2);

    auto *pageBox = preview->findChild<QLineEdit *>(QStringLiteral("TxtPage"));
    pageBox->setFocus();
    pageBox->selectAll();
    // The page box is selected first, so typing 3 replaces its text and Enter goes to index 2.
    QTest::keyClicks(pageBox, QStringLiteral("3"));
    QTest::keyClick(pageBox, Qt::Key_Return);
    QCOMPARE(preview->currentPage(), 2);

    const double fitted = preview->zoom();
    // The zoom keys act while the page box has focus. Each press must move the zoom away from the
    // value before it.
    QTest::keyClick(pageBox, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(preview->zoom() > fitted);
    const double larger = preview->zoom();
    QTest::keyClick(pageBox, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(preview->zoom() < larger);

    QString dialog;
    // Ctrl+P opens a modal dialog that blocks until closed. The zero timer fires inside that
    // dialog's event loop, records the dialog's class name and closes it, so keyClick can return.
    QTimer::singleShot(0, this, [&dialog] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            dialog = QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    });
    QTest::keyClick(pageBox, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(dialog, QStringLiteral("QPrintDialog"));

    // The print dialog may have left another window active, so the preview is made active again
    // before Esc.
    QApplication::setActiveWindow(preview);
    QTest::keyClick(pageBox, Qt::Key_Escape);
    // Esc hides the preview. QTRY_VERIFY waits for the close to be processed.
    QTRY_VERIFY(!preview->isVisible());
}

void TestReportEngine::groupsAndTitlesInTheirReadersOrder_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("ids");
    // As text the ids would sort 1001, 902, 95. The groups must come out in number order.
    QTest::newRow("ids in number order") << QString() << QStringList{"95", "902", "1001"};
    QTest::newRow("descending on the group's field") << QStringLiteral("-{libmember.memberid}")
                                                     << QStringList{"1001", "902", "95"};
    // Sorting on another field keeps the group order, since the groups are still ordered by member
    // id.
    QTest::newRow("descending on another field") << QStringLiteral("-{libmember.name}")
                                                 << QStringList{"95", "902", "1001"};
}

// Groups by member id come in number order, and follow a descending sort on
// their own field; Hindi titles print in Devanagari order after the English.
void TestReportEngine::groupsAndTitlesInTheirReadersOrder()
{
    QFETCH(QString, sort);
    QFETCH(QStringList, ids);
    for (const char *id : {"1001", "95", "902"})
        ExecuteStatement(QStringLiteral("insert into libmember (memberid,name) values ('?','?')"),
                         {QLatin1String(id), QStringLiteral("NAME %1").arg(QLatin1String(id))});
    // Restricted to three ids so the ids in the page text are only these.
    const QString byMember = writeFile(*m_home, QStringLiteral("bymember.rpt"),
                                       "[data]\nfrom = libmember m\nwhere = m.memberid in ('95', '902', '1001')\n"
                                       "[fields]\nlibmember.memberid : id = m.memberid\nlibmember.name = m.name\n"
                                       "[group]\nby = libmember.memberid\nheader = Id {libmember.memberid}\n"
                                       "[columns]\ncolumn = Name | * | left | {libmember.name}\n");
    Report *r = Report::main();
    r->ReportFileName = byMember;
    r->SortFields[0] = sort;
    QString error;
    auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QStringList groups;
    // Group header lines start with "Id ", so the group ids come in the order they are printed.
    for (const QString &line : out->pageText(0).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Id ")))
            groups << line.mid(3);
    }
    QCOMPARE(groups, ids);

    // Legacy Hindi: क ग प, stored as d x i, which sort as क प ग.
    const QStringList hindi{Devlys::toUnicode(QStringLiteral("d")), Devlys::toUnicode(QStringLiteral("x")),
                            Devlys::toUnicode(QStringLiteral("i"))};
    QCOMPARE(hindi, (QStringList{u"\u0915"_qs, u"\u0917"_qs, u"\u092A"_qs}));
    int id = 1;
    for (const auto &[name, english] : QList<QPair<QString, bool>>{
             {"ZEBRA", true}, {"d", false}, {"i", false}, {"APPLE", true}, {"x", false}})
        ExecuteStatement(QStringLiteral("insert into booktitle (titleid,name,inenglish,sortkey) values (?,'?',?,nullif('?',''))"),
                         {id++, name, english, english ? QString() : HindiSortKey(name)});
    const QString titles = writeFile(*m_home, QStringLiteral("titles.rpt"),
                                     "[data]\nfrom = booktitle t\n"
                                     "[fields]\nbooktitle.name = t.name\nbooktitle.inenglish = t.inenglish\n"
                                     "[hindi]\nbooktitle.name = booktitle.inenglish\n"
                                     "[columns]\ncolumn = Title | * | left | {booktitle.name}\n");
    r->ReportFileName = titles;
    r->SortFields[0] = QStringLiteral("+{booktitle.name}");
    out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    // The English titles come first in letter order, then the Hindi ones in Devanagari order,
    // converted to Unicode.
    QCOMPARE(out->pageText(0).split(QLatin1Char('\n')),
             (QStringList{"Title", "APPLE", "ZEBRA"} + hindi));
}

void TestReportEngine::previewWithoutHostIsOwnWindow()
{
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->WindowTitle = QStringLiteral("Members");
    r->WindowState = 2;
    // No host is set, so setAction opens the preview as its own top-level window.
    QVERIFY(r->setAction(1));
    QCOMPARE(countPreviews(), 1);
    ReportPreview *preview = nullptr;
    // Finds the one preview among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<ReportPreview *>(w))
            preview = p;
    }
    QVERIFY(preview);
    QVERIFY(preview->isMaximized());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Members"));
    // QPointer turns null once the widget is deleted, so the close can be seen to free the
    // preview.
    QPointer<ReportPreview> guard(preview);
    preview->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
    QTRY_VERIFY(guard.isNull()); // closing frees it
}

void TestReportEngine::previewInAnMdiArea()
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    Report::setPreviewHost([&area](QWidget *w) {
        // DeleteOnClose on the frame. Closing the preview must take its sub-window with it.
        QMdiSubWindow *sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The host reads the maximized state that WindowState 2 put on the preview and passes it
        // to the frame.
        if (w->windowState() & Qt::WindowMaximized)
            sub->showMaximized();
        else
            sub->show();
    });
    Report *r = Report::main();
    r->ReportFileName = m_members;
    r->WindowTitle = QStringLiteral("Members");
    r->WindowState = 2;
    QVERIFY(r->setAction(1));
    QCOMPARE(area.subWindowList().size(), 1);
    QPointer<QMdiSubWindow> first = area.subWindowList().first();
    QVERIFY(first->isMaximized());
    r->WindowTitle = QStringLiteral("Members again");
    // A second setAction opens a second preview. The first one keeps its own title.
    QVERIFY(r->setAction(1));
    QCOMPARE(area.subWindowList().size(), 2);
    QVERIFY(area.subWindowList().last()->isMaximized());
    QCOMPARE(first->widget()->windowTitle(), QStringLiteral("Members"));
    QCOMPARE(area.subWindowList().last()->widget()->windowTitle(), QStringLiteral("Members again"));
    // Close takes the frame along, not just the page.
    first->widget()->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(countPreviews(), 0);
}

// A long read stops looking up the texts of a field that hardly repeat
// (names, phones); a text that then comes again is kept anew, and still reads
// back and groups as the same text. Texts of a field that repeats stay shared.
void TestReportEngine::textsKeptPerCellStillReadAndGroup()
{
    ReportRows rows;
    // Two fields per row.
    rows.reset(2);
    // Wraps fieldText, which gives the stored handle for a field's text. Cells built this way hold
    // a handle, not the bytes.
    auto text = [&rows](int field, const QByteArray &bytes) {
        return ReportRows::Cell{ReportRows::Text, rows.fieldText(field, bytes.constData(), int(bytes.size()))};
    };
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        // The name of member 0 comes again at the end, in other letters' case.
        const QByteArray name = i < n - 1 ? "Name " + QByteArray::number(i) : QByteArray("NAME 0");
        // Names are all different except the last. Cities cycle through five values, i % 5, so
        // they repeat.
        const ReportRows::Cell cells[2] = {text(0, name), text(1, "City " + QByteArray::number(i % 5))};
        rows.append(cells);
    }
    QCOMPARE(rows.size(), n);
    // Samples every 97th row, so the name texts read back correctly across the whole table.
    for (int i = 0; i < n - 1; i += 97)
        QCOMPARE(rows.value(i, 0).toString(), QStringLiteral("Name %1").arg(i));
    QCOMPARE(rows.value(n - 1, 0).toString(), QStringLiteral("NAME 0"));
    // "Name 0" and "NAME 0" are different texts, yet sameKey counts them as the same, so keys
    // ignore letter case. Different names are never the same key.
    QVERIFY(rows.sameKey(0, n - 1, 0));
    QVERIFY(!rows.sameKey(0, 1, 0));
    // Row 5998 has city 5998 % 5 = 3, the same as row 3. The two cells are equal because the text
    // is shared.
    QCOMPARE(rows.cell(n - 2, 1), rows.cell(3, 1)); // City 3, shared
    QVERIFY(rows.sameKey(3, n - 2, 1));
    // Far fewer texts kept than cells: the cities are shared.
    QVERIFY(rows.textCount() < n + 10);
}

// Builds a QApplication for the test, which the preview and print dialog tests need.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
