// Pages laid out one at a time, as the preview asks for them, against the
// same report laid out from the first page to the last, as a PDF file takes
// it; and exports to a file that are cancelled half-way.
#include "pdftext.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportjob.h"
#include "reports/reportpreview.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {

// City names used by seedMembers, in alphabetical order. Index 1 is only ever taken through member
// 40.
const QStringList kCities = {"AGRA", "BHOPAL", "CHENNAI", "DELHI"};

// Members 1000.. in four cities (one city of a single member), every seventh
// with an address long enough to wrap, so rows differ in height.
struct Member
{
    QString id;
    QString city;
    QString address;
    double deposit = 0;
};

// Inserts count members under a single transaction and returns the same values, so tests can
// compute the expected counts and totals themselves. Ids run from 1000 to 999 + count.
QList<Member> seedMembers(int count)
{
    QList<Member> members;
    DbTransaction tx;
    for (int i = 0; i < count; ++i) {
        Member m;
        m.id = QString::number(1000 + i);
        // Indexes 0–39 and 80–119 are AGRA, index 40 is BHOPAL, and 41–79 alternate: even numbers
        // go to CHENNAI, odd ones to DELHI. For 120 members that gives AGRA 80, BHOPAL 1, CHENNAI
        // 19 and DELHI 20.
        m.city = i == 40 ? QStringLiteral("BHOPAL") : kCities.at((i / 40) % 2 == 0 ? 0 : 2 + (i % 2));
        // Indexes 3, 10, 17 and so on get the long address, which wraps inside the address column
        // and makes those rows taller.
        m.address = i % 7 == 3 ? QStringLiteral("%1 LONG ROAD BEYOND THE OLD TEMPLE AND THE RAILWAY CROSSING, "
                                                "NEAR THE WATER TANK OF THE EASTERN COLONY").arg(i)
                               : QStringLiteral("%1 MG ROAD").arg(i);
        // Deposits cycle through 0, 10.5, …, 63. For example, member 40 (40 % 7 = 5) has 52.5, so
        // BHOPAL's footer reads "Deposit : 52.50".
        m.deposit = (i % 7) * 10.5;
        // The state is UP only for AGRA and OTHER for the rest, which gives kByStateAndCity one
        // state with one city and another state with three.
        ExecuteStatement(QStringLiteral("insert into libmember (memberid,name,city,state,address,deposit) "
                                        "values ('?','?','?','?','?',?)"),
                         {m.id, QStringLiteral("MEMBER %1").arg(i), m.city,
                          m.city == QLatin1String("AGRA") ? QStringLiteral("UP") : QStringLiteral("OTHER"), m.address,
                          m.deposit});
        members << m;
    }
    // Rows become visible to the report queries only once the transaction is committed.
    tx.commit();
    return members;
}

// A5 page with a city group whose footer counts and sums the group, a summary with grand totals,
// and a "Page n of m" footing. This is the main fixture for page breaks and totals.
const char *const kByCity = R"(
[report]
page = A5 portrait
font = Verdana 9
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
libmember.city     = m.city
libmember.address  = m.address
libmember.deposit  = m.deposit
[group]
by     = libmember.city
header = City : {libmember.city} | left | bold
footer = Members in {libmember.city} : {count}  Deposit : {sum:libmember.deposit,2}
[page header]
line = Members by City | center | bold 12
[columns]
column = Id      | 15 | left  | {libmember.memberid}
column = Name    | 30 | left  | {libmember.name}
column = Address | *  | left  | {libmember.address}
column = Deposit | 20 | right | {libmember.deposit,2}
[summary]
line = Members : {count}   Deposits : {sum:libmember.deposit,2} | left | bold
[page footer]
right = Page {page} of {pages}
)";

// Two nested groups, state and then city, on a landscape page.
const char *const kByStateAndCity = R"(
[report]
page = A5 landscape
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.state    = m.state
libmember.city     = m.city
libmember.address  = m.address
[group]
by     = libmember.state
header = State : {libmember.state} | left | bold 12
footer = {count} in {libmember.state}
[group]
by     = libmember.city
header = City : {libmember.city}
footer = {count} in {libmember.city}
[columns]
column = Id      | 20 | left | {libmember.memberid}
column = Address | *  | left | {libmember.address}
[page footer]
right = Page {page} of {pages}
)";

// Grouped on the member id, so every record opens and closes a group. This gives many headers and
// footers and at least 8 pages for 120 members.
const char *const kGroupPerMember = R"(
[report]
page = A5 portrait
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
libmember.address  = m.address
[group]
by     = libmember.memberid
header = Member : {libmember.memberid} | left | bold
footer = End of {libmember.name}
[columns]
column = Name    | 40 | left | {libmember.name}
column = Address | *  | left | {libmember.address}
[page footer]
right = Page {page} of {pages}
)";

// Two labels side by side, each three lines high, followed by a count in the summary.
const char *const kLabels = R"(
[report]
page = A5 portrait
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
libmember.address  = m.address
[labels]
across = 2
height = 30
line = {libmember.name} | left | bold
line = {libmember.address}
line = Member Id : {libmember.memberid}
[summary]
line = Labels : {count}
[page footer]
right = Page {page} of {pages}
)";

// No order line, and one printed row per group. The expected order then comes only from the
// engine's grouping.
const char *const kOneRowPerId = R"(
[report]
page = A5 portrait
rows = groups
[data]
from = libmember m
[fields]
libmember.memberid = m.memberid
libmember.deposit  = m.deposit
[group]
by = libmember.memberid
[columns]
column = Member  | 40 | left  | {libmember.memberid}
column = Deposit | 30 | right | {sum:libmember.deposit,2}
[page footer]
right = Page {page} of {pages}
)";

// One plain row per member on A4, used for the large export tests.
const char *const kMembers = R"(
[report]
page = A4 portrait
[data]
from  = libmember m
order = libmember.memberid
[fields]
libmember.memberid = m.memberid
libmember.name     = m.name
[columns]
column = Id   | 20 | left | {libmember.memberid}
column = Name | *  | left | {libmember.name}
[page footer]
right = Page {page} of {pages}
)";

// Writes the definition into the test's home folder and returns its path for the caller to load.
QString writeFile(const TestHome &home, const QString &name, const char *text)
{
    const QString path = home.file(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    return path;
}

// Fixed window title and print time, so that every report produced from the same file gets the
// same request.
std::shared_ptr<RenderedReport> produce(const QString &file, QString *error)
{
    ReportRequest request;
    request.windowTitle = QStringLiteral("Members");
    request.printedAt = QDateTime(QDate(2024, 5, 6), QTime(10, 30));
    return ProduceReport(file, request, error);
}

// The same definition with every group's header repeated on the pages it
// runs on to.
QString repeated(const char *definition)
{
    QString text = QString::fromUtf8(definition);
    // Matches each "by =" line together with the newline before it.
    static const QRegularExpression by(QStringLiteral("(\\nby +=[^\\n]*)"));
    // The whole matched line is kept (\\1) and a "repeat = yes" line is added after it. For
    // example, "\nby     = libmember.city" becomes "\nby     = libmember.city\nrepeat = yes".
    return text.replace(by, QStringLiteral("\\1\nrepeat = yes"));
}

// Collects pages as ForEachReportPage hands them over, from the first page to the last.
QList<ReportPage> inSequence(const RenderedReport &report)
{
    QList<ReportPage> pages;
    ForEachReportPage(report, 0, int(report.pages.size()) - 1, [&](int page, const ReportPage &laid) {
        // The callback accepts a page only if its number is the next one expected and returns
        // false otherwise. A gap or a repeat leaves the list shorter than the page count, and the
        // caller's size comparison then fails.
        if (page != pages.size())
            return false;
        pages << laid;
        return true;
    });
    return pages;
}

// Where two layouts of a page part, or an empty text when they agree.
QString difference(const ReportPage &a, const ReportPage &b)
{
    // Texts are compared position by position, so two layouts that place the same texts in a
    // different order also count as different.
    if (a.texts.size() != b.texts.size())
        return QStringLiteral("%1 texts against %2").arg(a.texts.size()).arg(b.texts.size());
    for (int i = 0; i < a.texts.size(); ++i) {
        const ReportText &x = a.texts.at(i);
        const ReportText &y = b.texts.at(i);
        if (x.text != y.text || x.rect != y.rect || x.font != y.font || x.flags != y.flags || x.wraps != y.wraps
            || x.baseline != y.baseline)
            return QStringLiteral("text %1: \"%2\" against \"%3\"").arg(i).arg(x.text, y.text);
    }
    // Rules are compared as whole lists after all texts agree. The first difference found is the
    // one reported.
    if (a.rules != b.rules)
        return QStringLiteral("rules differ");
    return {};
}

// Whitespace is collapsed so "Page n of m" can be checked at the very end of the text, whatever
// spacing the layout uses.
QString squeezedPageText(const RenderedReport &report, int page)
{
    return report.pageText(page).simplified();
}

// Cancels the report job's progress window once its label starts with the
// text, the way a press of Cancel would; the job takes it at its next step.
class Canceller : public QObject
{
public:
    // Polls on every event-loop turn, because the progress dialog only exists while the job is
    // running.
    explicit Canceller(const QString &phase) : m_phase(phase)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *d = qobject_cast<QProgressDialog *>(w);
                // Only the report job's progress dialog, named PrgReport, counts, and only once
                // its label has reached the given phase, for example "Writing page 3 of".
                if (d && d->objectName() == QLatin1String("PrgReport") && d->labelText().startsWith(m_phase)) {
                    d->cancel();
                    cancelled = true;
                    m_timer.stop();
                    return;
                }
            }
        });
        // With an empty phase the timer never starts and cancelled stays false. That is the "not
        // cancelled" case of exportToFile.
        if (!phase.isEmpty())
            m_timer.start();
    }
    // Read after the export to check that the cancel point was actually reached.
    bool cancelled = false;

private:
    QString m_phase;
    QTimer m_timer;
};

} // namespace

// Each test starts with a fresh home, and the tests it calls seed members into it themselves.
class TestReportPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesLaidOutAloneMatchPagesInSequence_data();
    void pagesLaidOutAloneMatchPagesInSequence();
    void groupsAndTotalsHoldAcrossPageBreaks();
    void continuedGroupsAreNamedAtTheTopOfThePage();
    void summaryAloneHasNoColumnHeadings();
    void pdfHasThePagesOfThePreview();
    void rightAlignedFiguresEndAtTheColumnEdge();

    void exportToFile_data();
    void exportToFile();

private:
    TestHome *m_home = nullptr;
    // The members the current test seeded, kept so expected counts and totals can be worked out
    // without querying.
    QList<Member> m_members;
};

// Clears any preview host and main report left behind by an earlier test, so each test starts from
// none.
void TestReportPages::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    // An empty host before each test. exportToFile installs its own to count preview windows.
    Report::setPreviewHost({});
    Report::setMain(nullptr);
}

// The preview host is reset before the home is deleted.
void TestReportPages::cleanup()
{
    Report::setPreviewHost({});
    delete m_home;
    m_home = nullptr;
}

void TestReportPages::pagesLaidOutAloneMatchPagesInSequence_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("minimumPages");
    QTest::addColumn<QStringList>("headings"); // how group headings begin

    // Each row gives a definition, a number of members, a page count low enough that breaks are
    // sure to occur, and the prefixes of its group heading lines.
    QTest::newRow("grouped, rows of different heights") << QString::fromLatin1(kByCity) << 120 << 4
                                                        << QStringList{"City :"};
    QTest::newRow("groups inside groups") << QString::fromLatin1(kByStateAndCity) << 120 << 4
                                          << QStringList{"State :", "City :"};
    QTest::newRow("groups inside groups, headers repeated") << repeated(kByStateAndCity) << 120 << 4
                                                            << QStringList{"State :", "City :"};
    // Each record is its own group, so headings and footers are frequent and likely to fall at a
    // page end.
    QTest::newRow("a group per record") << QString::fromLatin1(kGroupPerMember) << 120 << 8
                                        << QStringList{"Member :"};
    // Labels and rows-per-group layouts have no group headings to check at page ends.
    QTest::newRow("labels") << QString::fromLatin1(kLabels) << 60 << 4 << QStringList{};
    QTest::newRow("a row per group") << QString::fromLatin1(kOneRowPerId) << 120 << 3 << QStringList{};
}

void TestReportPages::pagesLaidOutAloneMatchPagesInSequence()
{
    QFETCH(QString, definition);
    QFETCH(int, records);
    QFETCH(int, minimumPages);
    QFETCH(QStringList, headings);
    // Each row seeds into the fresh home that init() created.
    m_members = seedMembers(records);
    const QString file = writeFile(*m_home, QStringLiteral("fixture.rpt"), definition.toUtf8().constData());
    QString error;
    const auto ordered = produce(file, &error);
    QVERIFY2(ordered, qPrintable(error));
    // The first report is used only for the page count, the sequential pass and the record order.
    const int pages = int(ordered->pages.size());
    QVERIFY2(pages >= minimumPages, qPrintable(QString::number(pages)));

    // One after the other, as a file is written: as many pages as counted.
    const QList<ReportPage> sequence = inSequence(*ordered);
    // A sequential pass must deliver exactly as many pages as the report counted.
    QCOMPARE(sequence.size(), pages);

    // Alone, last page first, then the rest in a shuffled order, on a
    // report of its own: each page as the sequence laid it out.
    const auto alone = produce(file, &error);
    QVERIFY2(alone, qPrintable(error));
    QList<int> order;
    for (int p = pages - 1; p >= 0; --p)
        order << p;
    // The fixed seed gives the same shuffled order on every run. Starting at begin() + 1 keeps the
    // last page first, the one that needs every earlier page before it.
    std::shuffle(order.begin() + 1, order.end(), std::mt19937(7));
    for (int p : order) {
        const QString diff = difference(alone->pages.at(p), sequence.at(p));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(diff)));
        // A page laid out on its own must already know the total page count.
        QVERIFY2(squeezedPageText(*alone, p).endsWith(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)),
                 qPrintable(squeezedPageText(*alone, p).right(40)));
        // A group's heading never ends a page without a record under it:
        // the line above the page's footing is no heading.
        const QStringList lines = alone->pageText(p).split(QLatin1Char('\n'));
        // pageText ends with the footing line, so the line before it is the last line of the body.
        const QString lastBodyLine = lines.value(lines.size() - 2);
        for (const QString &heading : headings)
            QVERIFY2(!lastBodyLine.startsWith(heading), qPrintable(QStringLiteral("page %1 ends with %2").arg(p + 1).arg(lastBodyLine)));
    }

    // Every record once, in order, across the pages (texts in the order
    // they were placed: record by record).
    QStringList seen;
    // Member ids are the only four-digit numbers starting with 1. Short addresses such as "119 MG
    // ROAD", deposits like "31.50" and page numbers do not match.
    static const QRegularExpression id(QStringLiteral("\\b(1\\d{3})\\b"));
    for (int p = 0; p < pages; ++p) {
        for (const ReportText &t : ordered->pages.at(p).texts) {
            for (auto it = id.globalMatch(t.text); it.hasNext();) {
                const QString found = it.next().captured(1);
                // Consecutive repeats are dropped because one record can show its id in several
                // texts, such as a group header and its row. The same id appearing again later
                // would still be counted.
                if (seen.isEmpty() || seen.last() != found)
                    seen << found;
            }
        }
    }
    // The engine's order: groups first, then the definition's order.
    ReportDefinition def;
    QVERIFY2(ReportDefinition::load(file, &def, &error), qPrintable(error));
    ReportData data;
    // Fetches with no selection and no sort, so the rows come in the order the definition alone
    // gives.
    QVERIFY2(FetchReportData(def, QString(), {}, &data, &error), qPrintable(error));
    QStringList expected;
    for (const QVariantList &row : data.rows)
        expected << row.value(def.fieldIndex(QStringLiteral("libmember.memberid"))).toString();
    QCOMPARE(expected.size(), records);
    QCOMPARE(seen, expected);
}

// Uses the grouped city report with 120 members, spread over at least 4 pages.
void TestReportPages::groupsAndTotalsHoldAcrossPageBreaks()
{
    m_members = seedMembers(120);
    QString error;
    const auto report = produce(writeFile(*m_home, QStringLiteral("bycity.rpt"), kByCity), &error);
    QVERIFY2(report, qPrintable(error));
    const int pages = int(report->pages.size());
    QVERIFY(pages >= 4);

    QString all;
    for (int p = 0; p < pages; ++p) {
        const ReportPage page = report->pages.at(p);
        const QString text = report->pageText(p);
        // Every page, not only the first, starts with the page header and then the column
        // headings.
        QVERIFY2(text.startsWith(QLatin1String("Members by City\nId Name Address Deposit\n")), qPrintable(text.left(60)));
        // The body stays above the footing's rule.
        double footingRule = 0;
        // The lowest rule on the page, by y, is taken as the footing's rule.
        for (const QLineF &l : page.rules)
            footingRule = qMax(footingRule, l.y1());
        for (const ReportText &t : page.texts) {
            if (!t.text.startsWith(QLatin1String("Page ")))
                QVERIFY2(t.rect.bottom() <= footingRule + 0.5, qPrintable(t.text));
        }
        all += text + QLatin1Char('\n');
    }
    all = all.simplified();

    // Each city once, in the engine's order, with its own count and total.
    QStringList expected;
    double grand = 0;
    QStringList cities;
    // Counts and totals are worked out from the seeded values, not read back from the database.
    for (const Member &m : m_members) {
        if (!cities.contains(m.city))
            cities << m.city;
        grand += m.deposit;
    }
    // Cities sorted alphabetically, the order in which the city groups are expected to appear.
    std::sort(cities.begin(), cities.end());
    for (const QString &city : cities) {
        int count = 0;
        double sum = 0;
        for (const Member &m : m_members) {
            if (m.city == city) {
                ++count;
                sum += m.deposit;
            }
        }
        // The trailing blank makes the count match the heading followed by the rest of the line. A
        // plain report repeats no heading, so each city's heading appears exactly once.
        QCOMPARE(all.count(QStringLiteral("City : %1 ").arg(city)), 1);
        expected << QStringLiteral("City : %1").arg(city)
                 << QStringLiteral("Members in %1 : %2 Deposit : %3").arg(city).arg(count).arg(sum, 0, 'f', 2);
    }
    expected << QStringLiteral("Members : %1 Deposits : %2").arg(m_members.size()).arg(grand, 0, 'f', 2);
    // Headings, group footers and the summary must appear in this order, each searched for after
    // the previous match.
    qsizetype at = 0;
    for (const QString &piece : expected) {
        const qsizetype found = all.indexOf(piece, at);
        QVERIFY2(found >= 0, qPrintable(piece));
        at = found + piece.size();
    }
}

// A page that begins inside a group says which group it continues; a
// report that does not ask for it prints no such line.
void TestReportPages::continuedGroupsAreNamedAtTheTopOfThePage()
{
    m_members = seedMembers(120);
    QString error;
    const QString byCity = repeated(kByCity);
    QVERIFY(byCity.contains(QLatin1String("repeat = yes")));
    const auto report = produce(writeFile(*m_home, QStringLiteral("bycity.rpt"), byCity.toUtf8().constData()), &error);
    QVERIFY2(report, qPrintable(error));
    // The last city heading seen so far that is not a continuation, carried from page to page.
    QString city;
    int continued = 0;
    for (int p = 0; p < int(report->pages.size()); ++p) {
        const QStringList lines = report->pageText(p).split(QLatin1Char('\n'));
        // Page header, column headings, then the body.
        const QString first = lines.value(2);
        // Every page after the first must open with a city heading, either a new group or a
        // continued one.
        if (p > 0 && !first.startsWith(QStringLiteral("City : ")))
            QFAIL(qPrintable(QStringLiteral("page %1 begins with %2").arg(p + 1).arg(first)));
        if (first.endsWith(QLatin1String(" (continued)"))) {
            // A continuation line must name the group that was open at the end of the previous
            // page.
            QCOMPARE(first, QStringLiteral("City : %1 (continued)").arg(city));
            ++continued;
        }
        // Updated after the page's own checks, so the next page's continuation is compared with
        // the last group started on this one.
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("City : ")) && !line.endsWith(QLatin1String(" (continued)")))
                city = line.mid(7);
        }
    }
    // With 120 members on A5, at least two page breaks are expected to fall inside a city group.
    QVERIFY(continued >= 2);

    // The same file without "repeat = yes".
    const auto plain = produce(writeFile(*m_home, QStringLiteral("plain.rpt"), kByCity), &error);
    QVERIFY2(plain, qPrintable(error));
    for (int p = 0; p < int(plain->pages.size()); ++p)
        QVERIFY(!plain->pageText(p).contains(QLatin1String("(continued)")));
}

// Where the summary does not fit under the last rows, its page carries no
// column headings over an empty table.
void TestReportPages::summaryAloneHasNoColumnHeadings()
{
    const QString file = writeFile(*m_home, QStringLiteral("bycity.rpt"), kByCity);
    QString error;
    int found = 0;
    // Grows the member count one at a time until the summary is pushed onto a page with no rows,
    // or gives up after 160 members.
    for (int n = 1; n <= 160 && found == 0; ++n) {
        // Members from the previous count are removed so each report holds exactly n members.
        QVERIFY(Db::exec(QStringLiteral("delete from libmember")).ok);
        m_members = seedMembers(n);
        const auto report = produce(file, &error);
        QVERIFY2(report, qPrintable(error));
        const int last = int(report->pages.size()) - 1;
        const ReportPage page = report->pages.at(last);
        const QString text = report->pageText(last);
        // As long as the last page still has rows, it must keep its column headings.
        if (page.hasRows) {
            QVERIFY(text.contains(QLatin1String("Id Name Address Deposit")));
            continue;
        }
        // Setting found also ends the loop at the first count that produces a summary-only page.
        found = n;
        QVERIFY2(!text.contains(QLatin1String("Id Name Address Deposit")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Members : %1").arg(n)), qPrintable(text));
    }
    // Fails if no count up to 160 produced a summary page on its own.
    QVERIFY2(found > 0, "no member count carried the summary to a page of its own");
}

void TestReportPages::pdfHasThePagesOfThePreview()
{
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    m_members = seedMembers(120);
    QString error;
    const auto report = produce(writeFile(*m_home, QStringLiteral("bycity.rpt"), kByCity), &error);
    QVERIFY2(report, qPrintable(error));
    const int pages = int(report->pages.size());
    ReportPreview preview(report);
    QCOMPARE(preview.pageCount(), pages);
    const QString pdf = m_home->file(QStringLiteral("bycity.pdf"));
    QVERIFY2(WriteReportPdf(*report, pdf, &error), qPrintable(error));
    // pdftotext separates pages with form feeds and ends the text with one, which leaves an empty
    // last piece.
    QStringList pdfPages = PdfText(pdf).split(QLatin1Char('\f'));
    // Only that empty trailing piece is removed, so the PDF's page count can be compared with the
    // preview's.
    if (!pdfPages.isEmpty() && pdfPages.last().trimmed().isEmpty())
        pdfPages.removeLast();
    QCOMPARE(pdfPages.size(), pages);
    // Each PDF page has the preview's rows of that page, in their order.
    for (int p = 0; p < pages; ++p) {
        const QString shown = squeezedPageText(*report, p);
        const QString printed = Squeezed(pdfPages.at(p));
        QVERIFY2(printed.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)), qPrintable(printed.right(40)));
        // Ids are compared rather than whole lines, because the layout spacing differs between the
        // preview's text and pdftotext's output.
        static const QRegularExpression id(QStringLiteral("\\b1\\d{3}\\b"));
        QStringList shownIds, printedIds;
        for (auto it = id.globalMatch(shown); it.hasNext();)
            shownIds << it.next().captured();
        for (auto it = id.globalMatch(printed); it.hasNext();)
            printedIds << it.next().captured();
        // The same ids in the same order on matching page numbers means no page break has moved
        // between preview and PDF.
        QCOMPARE(printedIds, shownIds);
    }
}

// Numbers are measured and drawn from their glyphs without shaping them
// where the font allows; they must still end where shaping would end them.
void TestReportPages::rightAlignedFiguresEndAtTheColumnEdge()
{
    m_members = seedMembers(120);
    QString error;
    const auto report = produce(writeFile(*m_home, QStringLiteral("bycity.rpt"), kByCity), &error);
    QVERIFY2(report, qPrintable(error));
    // The column's heading, a word and so always shaped, ends at the edge.
    static const QRegularExpression deposit(QStringLiteral("^\\d+\\.\\d\\d$"));
    // Right edge = baseline x + the advance width of the text in the report's font for that text.
    auto rightEdge = [&](const ReportText &t) {
        return t.baseline.x() + QFontMetricsF(report->font(t.font)).horizontalAdvance(t.text);
    };
    int numbers = 0;
    for (int p = 0; p < report->pages.size(); ++p) {
        const ReportPage page = report->pages.at(p);
        // The page header and column headings repeat on every page, so every page has its own
        // "Deposit" heading to measure against.
        const auto heading = std::find_if(page.texts.begin(), page.texts.end(),
                                          [](const ReportText &t) { return t.text == QLatin1String("Deposit"); });
        QVERIFY(heading != page.texts.end());
        const double edge = rightEdge(*heading);
        for (const ReportText &t : page.texts) {
            if (!deposit.match(t.text).hasMatch())
                continue;
            ++numbers;
            // A hundredth of a point allows for floating-point rounding only.
            QVERIFY2(qAbs(rightEdge(t) - edge) < 0.01,
                     qPrintable(QStringLiteral("%1 ends at %2, the column at %3").arg(t.text).arg(rightEdge(t)).arg(edge)));
        }
    }
    // Exactly one matching figure per member (120), so no row was skipped or printed twice.
    QCOMPARE(numbers, m_members.size());
}

void TestReportPages::exportToFile_data()
{
    // Six cases combining the route, whether and when the export is cancelled, and whether a file
    // is being replaced.
    QTest::addColumn<QString>("route");   // "file": destination 2; "preview": the preview's export
    QTest::addColumn<QString>("cancelAt"); // the progress window's text at which Cancel is pressed; empty: never
    QTest::addColumn<bool>("existing");   // a file of that name was there before

    QTest::newRow("to a file, not cancelled") << "file" << QString() << false;
    QTest::newRow("to a file, cancelled while reading") << "file" << "Reading the records" << false;
    QTest::newRow("to a file, cancelled while writing") << "file" << "Writing page 3 of" << false;
    QTest::newRow("over an older file, cancelled") << "file" << "Writing page 3 of" << true;
    QTest::newRow("from the preview, cancelled") << "preview" << "Writing page 2 of" << false;
    QTest::newRow("from the preview, not cancelled") << "preview" << QString() << true;
}

void TestReportPages::exportToFile()
{
    QFETCH(QString, route);
    QFETCH(QString, cancelAt);
    QFETCH(bool, existing);
    // Enough members for the reading to report its progress, on many pages.
    m_members = seedMembers(5000);
    const QString definition = writeFile(*m_home, QStringLiteral("members.rpt"), kMembers);
    QDir folder(m_home->path());
    QVERIFY(folder.mkdir(QStringLiteral("out")));
    QVERIFY(folder.cd(QStringLiteral("out")));
    // The PDF goes into an empty subfolder, so any file left there can be seen in the final
    // listing.
    const QString path = folder.filePath(QStringLiteral("members.pdf"));
    const QByteArray older = "an older file of the same name";
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    int hosted = 0;
    // Counts and deletes any widget the report would show as a preview. Exporting to a file must
    // show none.
    Report::setPreviewHost([&](QWidget *w) {
        ++hosted;
        delete w;
    });

    bool written = false;
    // Created before the export starts, so its timer is already waiting when the progress dialog
    // appears.
    Canceller canceller(cancelAt);
    if (route == QLatin1String("file")) {
        PrepareReport();
        Report *r = Report::main();
        r->ReportFileName = definition;
        r->WindowTitle = QStringLiteral("Members");
        // Destination 2 with PrintFileName is the file route, and setAction(1) runs the job and
        // reports whether it was written.
        r->Destination = 2;
        r->PrintFileName = path;
        written = r->setAction(1);
    } else {
        QString error;
        const auto report = produce(definition, &error);
        QVERIFY2(report, qPrintable(error));
        written = ExportReportPdf(*report, path);
    }
    // Neither route may open a preview window, whether cancelled or not.
    QCOMPARE(hosted, 0);
    // Confirms the test reached its cancel point. If it did not, the checks below would be testing
    // a finished export.
    QCOMPARE(canceller.cancelled, !cancelAt.isEmpty());

    if (cancelAt.isEmpty()) {
        QVERIFY(written);
        QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join(QLatin1Char('|'))));
        // Only the preview route is expected to report the written path on the status line.
        if (route != QLatin1String("file"))
            QCOMPARE(m_home->statusLines,
                     QStringList{QStringLiteral("Report written to %1").arg(QDir::toNativeSeparators(path))});
        // Over 1000 bytes is a rough sign that real page content was written, not just an empty
        // file.
        QVERIFY(QFileInfo(path).size() > 1000);
        if (HavePdfToText()) {
            const QString text = Squeezed(PdfText(path));
            QVERIFY(text.contains(QLatin1String("1000 MEMBER 0")));
            QVERIFY(text.contains(QLatin1String("5999 MEMBER 4999")));
        }
    } else {
        QVERIFY(!written);
        // Told once that it was cancelled, and nothing claims it was done.
        QCOMPARE(m_home->messageTexts(), QStringList{ExportCancelledMessage(path)});
        QVERIFY(m_home->statusLines.isEmpty());
        QCOMPARE(m_home->messages.first().buttons, MsgButtons::Ok);
        // The older file is as it was; otherwise there is no file at all.
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), older);
        } else {
            QVERIFY(!QFileInfo::exists(path));
        }
    }
    // No half-written file is left beside it under any name.
    const QStringList left = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Hidden and system entries are listed too, so a leftover temporary file would show up. Only
    // members.pdf may remain, and only when it was written or already existed.
    QCOMPARE(left, (existing || cancelAt.isEmpty()) ? QStringList{QStringLiteral("members.pdf")} : QStringList{});
}

QTEST_MAIN(TestReportPages)
#include "tst_reportpages.moc"
