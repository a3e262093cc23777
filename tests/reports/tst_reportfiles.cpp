/*
 * Prints each shipped report file against a small seeded library and checks the text it lays out,
 * the way the member, book and purchase report windows would set it up. seed() fills the author,
 * publisher, subject, title, book, member and issue tables once in initTestCase, inside the
 * TestHome created there. Each row of printsWhatItsWindowAsks_data gives the report file, sort
 * field, selection formula and period formula, plus strings that must appear in order and strings
 * that must not. printsWhatItsWindowAsks loads these into the main Report, produces the pages and
 * searches their flattened text, then repeats the negative checks on an exported PDF when
 * pdftotext is present. fieldsTheWindowsNameAreThere checks that each field a window refers to is
 * defined in the report file it opens.
 */
#include "pdftext.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "hindi/devlys.h"
#include "data/globals.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QDate>
#include <QtTest>

// The report files behind the member, book and purchase report windows, run
// with the settings those windows give them.

namespace {

// The one title stored in Devanagari. seed() stores it through Devlys::toLegacy, and the expected
// rows write it as <HINDI>, which the test swaps for this text before searching, so the report has
// to give back the Unicode form.
QString hindiTitle()
{
    return QString::fromUtf8("\u0917\u094b\u0926\u093e\u0928");
}

// Four books, three members and four loans, chosen so that each report row below selects part of
// them and leaves out a known rest. Book prices are 95, 120.5, 60 and 60, so stock totals 335.50.
void seed()
{
    ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (1,'PREMCHAND'),(2,'R K NARAYAN')"));
    ExecuteStatement(QStringLiteral("insert into publisher (publisherid,name) values (1,'RUPA'),(2,'PENGUIN')"));
    ExecuteStatement(QStringLiteral("insert into subjects (Subid,subname) values (1,'FICTION'),(2,'HISTORY')"));
    // In the statement templates, quoted '?' slots take text and #?# slots take dates, matching
    // the values passed in each list.
    const QString title = QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,'?',?)");
    // Title 1 is the only one with inenglish false, so authbook.rpt's selection on inenglish = 0
    // finds only the PREMCHAND copies 1003 and 1004.
    ExecuteStatement(title, {1, Devlys::toLegacy(hindiTitle()), false});
    ExecuteStatement(title, {2, "MALGUDI DAYS", true});
    ExecuteStatement(title, {3, "SWAMI AND FRIENDS", true});
    const QString book = QStringLiteral(
        "insert into book (accessionno,titleid,publisherid,authorid,subject,price,inenglish,vendor,purchasedate,"
        "billno,almirahno,tagno) values (?,?,?,?,'?',?,?,'?',#?#,'?','?',?)");
    // Copies 1001 and 1002 are PENGUIN fiction bought on the same day from the same vendor: 95 +
    // 120.5 gives the "Rs. 215.50" expected for that publisher, that vendor and that purchase
    // date.
    ExecuteStatement(book, {1001, 2, 2, 2, "FICTION", 95, true, "BOOK HOUSE", QDate(2004, 5, 1), "B1", "A1", 1});
    ExecuteStatement(book, {1002, 3, 2, 2, "FICTION", 120.5, true, "BOOK HOUSE", QDate(2004, 5, 1), "B1", "A1", 2});
    ExecuteStatement(book, {1003, 1, 1, 1, "HISTORY", 60, false, "NEW BOOKS", QDate(2004, 7, 9), "B7", "A2", 1});
    // A vendor name typed with a blank after it.
    ExecuteStatement(book, {1004, 1, 1, 1, "HISTORY", 60, false, "NEW BOOKS ", QDate(2005, 1, 15), "B9", "A2", 2});
    // Marks 1002 and 1003 as out. authbook.rpt is expected to print "Outside Library" for 1003 and
    // "Inside Library" for 1004.
    ExecuteStatement(QStringLiteral("update book set statusid='O' where accessionno in (1002, 1003)"));
    // Pune holds members 101 (deposit 200) and 103 (deposit 100), which gives the "Deposits Held :
    // Rs. 300.00" expected when the member report is limited to that city.
    const QString member = QStringLiteral(
        "insert into libmember (memberid,title,name,address,city,state,phone,IssueDt,months,deposit,cardsissued) "
        "values ('?','?','?','?','?','?','?',#?#,?,?,?)");
    ExecuteStatement(member, {"101", "MS.", "ASHA RAO", "4 FC ROAD", "PUNE", "MAHARASHTRA", "020-1111",
                              QDate(2004, 1, 5), 12, 200, 2});
    // Bimal Das has no phone. This is the only member in Kolkata and the only one the labels row
    // picks.
    ExecuteStatement(member, {"102", "MR.", "BIMAL DAS", "9 PARK ST", "KOLKATA", "WEST BENGAL", Absent(),
                              QDate(2004, 2, 5), 6, 100, 1});
    // The apostrophe passes through a quoted text slot and must come back whole. With address and
    // phone left out, the flattened row runs straight from the name to the city: "103 DR. CHARU
    // O'NEIL PUNE".
    ExecuteStatement(member, {"103", "DR.", "CHARU O'NEIL", Absent(), "PUNE", "MAHARASHTRA", Absent(),
                              QDate(2004, 3, 5), 12, 100, 1});
    const QString issue = QStringLiteral(
        "insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee) values (?,'?',#?#,#?#,?,?)");
    // The only loan with a late fee (2), which gives "Late Fee : Rs. 2" both for member 101 and
    // for copy 1001.
    ExecuteStatement(issue, {1001, "101", QDate(2005, 1, 3), QDate(2005, 1, 10), QDate(2005, 1, 12), 2});
    // Loans 1002 and 1003 get Absent() for return date and late fee. These two are the ones the
    // issued-books row expects, and 1001 must not appear there.
    ExecuteStatement(issue, {1002, "101", QDate(2005, 2, 1), QDate(2005, 2, 8), Absent(), Absent()});
    ExecuteStatement(issue, {1003, "102", QDate(2005, 3, 1), QDate(2005, 3, 8), Absent(), Absent()});
    // Member 103's loan falls in April 2005, outside the January to March period of the
    // member-history row, so CHARU is expected to be absent there.
    ExecuteStatement(issue, {1001, "103", QDate(2005, 4, 1), QDate(2005, 4, 8), QDate(2005, 4, 8), 0});
}

} // namespace

// A single seeded database is shared by every row of the data-driven test. Rows only read from it.
class TestReportFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsWhatItsWindowAsks_data();
    void printsWhatItsWindowAsks();
    void fieldsTheWindowsNameAreThere();

private:
    // Owned by the test: created in initTestCase and deleted in cleanupTestCase. It gives the
    // scratch folder for exported PDFs and records messages raised while the tests run.
    TestHome *m_home = nullptr;
};

void TestReportFiles::initTestCase()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    // Every report reads this name into its libname formula. The test checks it as the first shown
    // string of several rows and as the one string required in the PDF.
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    seed();
    // Seeding must pass without any message box being raised, or a later failure would be hard to
    // trace back to the data.
    QVERIFY(m_home->messages.isEmpty());
}

void TestReportFiles::cleanupTestCase()
{
    delete m_home;
}

// The sort, selection and period strings copy the formula syntax the windows write, including
// their leading blanks and doubled spaces.
void TestReportFiles::printsWhatItsWindowAsks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("period");
    // Each string is searched for from the end of the previous match, so both content and relative
    // order are checked.
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    // The four spaces collapse to one in the flattened page text, which is why the expected
    // heading reads "From Date :01/01/2005 To Date :31/03/2005".
    const QString period = QStringLiteral("period = 'From Date :01/01/2005    To Date :31/03/2005'");
    QTest::newRow("members of a city") << "member.rpt" << "+{libmember.name}" << " {libmember.city} = 'PUNE'" << ""
                                       << QStringList{"CITY LIBRARY", "Member Detail Report",
                                                      "101 MS. ASHA RAO 4 FC ROAD PUNE MAHARASHTRA 020-1111 05/01/2004 12 2 200.00",
                                                      "103 DR. CHARU O'NEIL PUNE", "Members : 2",
                                                      "Deposits Held : Rs. 300.00"}
                                       << QStringList{"BIMAL"};
    // With city descending, PUNE (Asha, Charu) comes before KOLKATA (Bimal). An empty notShown
    // list leaves only the order check.
    QTest::newRow("members by city, descending") << "member.rpt" << "-{libmember.city}" << "" << ""
                                                 << QStringList{"ASHA RAO", "CHARU O'NEIL", "BIMAL DAS"}
                                                 << QStringList{};
    // Labels print the title and name, the address lines and the member id, but no phone. Only
    // member 102 is selected.
    QTest::newRow("labels of a picked member") << "labels.rpt" << "+{libmember.name}"
                                               << "( {libmember.memberid} = '102')" << ""
                                               << QStringList{"CITY LIBRARY", "Mailing Labels", "MR. BIMAL DAS",
                                                              "9 PARK ST", "KOLKATA", "WEST BENGAL", "Member Id : 102"}
                                               << QStringList{"ASHA", "Phone"};
    // Members 101 and 103 are chosen, but only 101 has loans dated inside the period. Charu's
    // member block is expected to drop out entirely, and the loan count is 2.
    QTest::newRow("member history in a period")
        << "memberlog.rpt" << "+{bookissue.issuedt}"
        << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103') and  {BOOKISSUE.ISSUEDT} >= "
           "date(2005,01,01) and {BOOKISSUE.ISSUEDT} <= date(2005,03,31)"
        << period
        << QStringList{"Member History report (Issue-Return)", "From Date :01/01/2005 To Date :31/03/2005",
                       "Member Id : 101 ASHA RAO", "1001 MALGUDI DAYS 03/01/2005 10/01/2005 12/01/2005 2",
                       "1002 SWAMI AND FRIENDS 01/02/2005 08/02/2005", "Books : 2 Late Fee : Rs. 2", "Loans : 2"}
        << QStringList{"CHARU", "BIMAL"};
    // Copies 1003 and 1004 are worth 60 each, which gives "Copies : 2 Value : Rs. 120.00". The
    // English title of the same author list must not appear.
    QTest::newRow("author's Hindi titles") << "authbook.rpt" << "+{book.accessionno}"
                                           << " {author.name} = 'PREMCHAND' and  {book.inenglish} = 0 " << ""
                                           << QStringList{"Author Wise Book Detail Report", "Author : PREMCHAND",
                                                          "1003 <HINDI> RUPA HISTORY", "Hindi 09/07/2004 A2 / 1",
                                                          "Outside Library 60.00", "1004", "Inside Library",
                                                          "Copies : 2 Value : Rs. 120.00", "Value of Stock : Rs. 120.00"}
                                           << QStringList{"MALGUDI", "R K NARAYAN"};
    // A one-day period on 1 May 2004. Sorting by title descending puts SWAMI AND FRIENDS (1002)
    // before MALGUDI DAYS (1001).
    QTest::newRow("publisher's purchases of a day")
        << "publbook.rpt" << "-{booktitle.name}"
        << " {publisher.name} = 'PENGUIN' and  {book.purchasedate} >= date(2004,05,01) and {book.purchasedate} <= "
           "date(2004,05,01)"
        << "period = 'From Date :01/05/2004    To Date :01/05/2004'"
        << QStringList{"Purchased From Date :01/05/2004 To Date :01/05/2004", "Publisher : PENGUIN",
                       "1002 SWAMI AND FRIENDS", "1001 MALGUDI DAYS", "Copies : 2 Value : Rs. 215.50"}
        << QStringList{"RUPA", "PREMCHAND"};
    // With no selection, every subject group appears. Accession numbers descend inside each group,
    // and the grand total is 95 + 120.5 + 60 + 60 = 335.50.
    QTest::newRow("all subjects") << "subbook.rpt" << "-{book.accessionno}" << "" << ""
                                  << QStringList{"Subject : FICTION", "1002", "1001", "Copies : 2",
                                                 "Subject : HISTORY", "1004", "1003", "Copies : 2",
                                                 "Value of Stock : Rs. 335.50"}
                                  << QStringList{"Purchased From"};
    // Only loans with no return date count as issued: 1002 to Asha and 1003 to Bimal.
    QTest::newRow("issued books") << "bookissue.rpt" << "+{libmember.name}" << "" << ""
                                  << QStringList{"Issued Books Report", "1002 SWAMI AND FRIENDS R K NARAYAN 101 ASHA RAO",
                                                 "1003 <HINDI> PREMCHAND 102 BIMAL DAS", "Books Issued : 2"}
                                  << QStringList{"1001", "CHARU"};
    // Copy 1001 was lent twice, to 101 and then to 103. The late fees 2 and 0 add up to "Rs. 2".
    QTest::newRow("history of a copy") << "booklog.rpt" << "+{libmember.name}" << " {book.accessionno} = 1001" << ""
                                       << QStringList{"Book Issue Return History", "Acc. No. 1001 MALGUDI DAYS",
                                                      "101 ASHA RAO 03/01/2005 10/01/2005 12/01/2005 2",
                                                      "103 CHARU O'NEIL 01/04/2005 08/04/2005 08/04/2005 0",
                                                      "Loans : 2 Late Fee : Rs. 2"}
                                       << QStringList{"BIMAL", "1002"};
    // An empty sort leaves the report file's own order in effect. "NEW BOOKS" does not match the
    // vendor stored with a trailing blank, so 1004 is left out and the totals come to 3 copies and
    // 275.50.
    QTest::newRow("picked vendors") << "vnbookpurdtl.rpt" << ""
                                    << "( {book.vendor} = 'BOOK HOUSE' or  {book.vendor} = 'NEW BOOKS')" << ""
                                    << QStringList{"Vendor Wise Purchase Detail report", "Vendor : BOOK HOUSE",
                                                   "01/05/2004 B1 1001 MALGUDI DAYS R K NARAYAN 95.00", "1002",
                                                   "Copies : 2 Amount : Rs. 215.50", "Vendor : NEW BOOKS",
                                                   "09/07/2004 B7 1003 <HINDI> PREMCHAND 60.00",
                                                   "Copies Bought : 3", "Total Amount : Rs. 275.50"}
                                    << QStringList{"1004"};
    // The trailing blank keeps "NEW BOOKS " apart from "NEW BOOKS", so the summary shows two NEW
    // BOOKS rows of one copy each. Together they still reach the full 335.50.
    QTest::newRow("vendor summary") << "vnbookpursum.rpt" << "" << "" << ""
                                    << QStringList{"Vendor Copies First Bought Last Bought Amount",
                                                   "BOOK HOUSE 2 01/05/2004 01/05/2004 215.50",
                                                   "NEW BOOKS 1 09/07/2004 09/07/2004 60.00",
                                                   "NEW BOOKS 1 15/01/2005 15/01/2005 60.00",
                                                   "Total Amount : Rs. 335.50"}
                                    << QStringList{"MALGUDI"};
    // Only 1003 (9 July 2004) and 1004 (15 January 2005) fall between the two dates, for 60 + 60 =
    // 120.00.
    QTest::newRow("purchases by date in a period")
        << "dtbookpurdtl.rpt" << ""
        << " {BOOK.purchasedate} >= date(2004,07,01) and {BOOK.purchasedate} <= date(2005,12,31)"
        << "period = 'From Date :01/07/2004    To Date :31/12/2005'"
        << QStringList{"From Date :01/07/2004 To Date :31/12/2005", "Purchase Date : 09/07/2004",
                       "NEW BOOKS B7 1003", "Purchase Date : 15/01/2005", "NEW BOOKS B9 1004",
                       "Total Amount : Rs. 120.00"}
        << QStringList{"1001", "BOOK HOUSE"};
    // One row per purchase date: 1 May 2004 holds two copies worth 215.50. Vendor names are not
    // part of this summary.
    QTest::newRow("date summary") << "dtbookpursum.rpt" << "" << "" << ""
                                  << QStringList{"Purchase Date Copies Amount", "01/05/2004 2 215.50",
                                                 "09/07/2004 1 60.00", "15/01/2005 1 60.00", "Copies Bought : 4"}
                                  << QStringList{"NEW BOOKS"};
    // The lower bound is later than the upper one, so no book passes. The report must still print
    // its title and zero totals, with no date group heading.
    QTest::newRow("period that selects nothing")
        << "dtbookpurdtl.rpt" << ""
        << " {BOOK.purchasedate} >= date(2005,12,31) and {BOOK.purchasedate} <= date(2004,01,01)" << ""
        << QStringList{"Date Wise Purchase Detail Report", "Copies Bought : 0", "Total Amount : Rs. 0.00"}
        << QStringList{"Purchase Date :"};
}

// Each row is produced from scratch through the same main Report object the windows use.
void TestReportFiles::printsWhatItsWindowAsks()
{
    QFETCH(QString, file);
    QFETCH(QString, sort);
    QFETCH(QString, selection);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    // PrepareReport runs before Report::main() is read, so that each row starts from a prepared
    // main report.
    PrepareReport();
    Report *r = Report::main();
    r->SortFields[0] = sort;
    r->ReportFileName = globals().AppFolder + file;
    // Formula 0 carries the library name and formula 1 the period. Rows without a period pass an
    // empty string.
    r->Formulas[0] = QStringLiteral("libname = '%1'").arg(globals().LibraryName);
    r->Formulas[1] = period;
    r->SelectionFormula = selection;
    QString error;
    const auto out = r->produce(&error);
    QVERIFY2(out, qPrintable(error));
    QString text;
    // Pages are joined with newlines, and simplified() then turns every run of whitespace into one
    // blank. Expected strings are therefore written with single spaces, whatever the layout
    // spacing.
    for (int p = 0; p < out->pages.size(); ++p)
        text += out->pageText(p) + QLatin1Char('\n');
    const QString flat = text.simplified();
    int at = 0;
    for (QString s : shown) {
        // s is a copy from the range-for, so replacing the placeholder leaves the fetched list
        // unchanged.
        s.replace(QLatin1String("<HINDI>"), hindiTitle());
        const int found = flat.indexOf(s, at);
        QVERIFY2(found >= 0, qPrintable(s + "  in  " + flat));
        // The next search starts right after this match. A repeated string such as "Copies : 2" in
        // the subject row has to occur once for each time it is listed.
        at = found + int(s.size());
    }
    // Absence is checked over the whole text, not just after the last match.
    for (const QString &s : notShown)
        QVERIFY2(!flat.contains(s), qPrintable(s + "  in  " + flat));

    // The PDF half needs the external pdftotext tool. Without it, the row ends here as skipped,
    // after the text checks above have run.
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The PDF is written under the test's home folder, named after the report file.
    const QString pdf = m_home->file(file + QStringLiteral(".pdf"));
    QVERIFY2(r->exportPdf(pdf, &error), qPrintable(error));
    const QString pdfText = Squeezed(PdfText(pdf));
    // Only the library name is required in the PDF. Exact rows are compared on the laid-out text,
    // while the PDF must still leave out everything listed in notShown.
    QVERIFY2(pdfText.contains(QLatin1String("CITY LIBRARY")), qPrintable(pdfText));
    for (const QString &s : notShown)
        QVERIFY2(!pdfText.contains(s), qPrintable(s));
}

// Every field the selection windows write into formulas and sort fields
// exists in the report files they name.
void TestReportFiles::fieldsTheWindowsNameAreThere()
{
    // The field names each window writes into its formulas and sort fields, listed per report
    // file.
    const QHash<QString, QStringList> fields = {
        {"member.rpt", {"libmember.memberid", "libmember.city", "libmember.state", "libmember.name"}},
        {"labels.rpt", {"libmember.memberid", "libmember.city", "libmember.state", "libmember.name"}},
        {"memberlog.rpt", {"libmember.memberid", "bookissue.issuedt", "bookissue.duedt", "booktitle.name"}},
        {"authbook.rpt", {"author.name", "publisher.name", "subjects.subname", "booktitle.name", "book.accessionno",
                          "book.inenglish", "book.purchasedate"}},
        {"bookissue.rpt", {"book.accessionno", "booktitle.name", "libmember.name", "bookissue.issuedt", "bookissue.duedt"}},
        {"booklog.rpt", {"book.accessionno", "booktitle.name", "libmember.name", "bookissue.issuedt", "bookissue.duedt"}},
        {"vnbookpurdtl.rpt", {"book.vendor", "book.purchasedate"}},
        {"vnbookpursum.rpt", {"book.vendor", "book.purchasedate"}},
        {"dtbookpurdtl.rpt", {"book.vendor", "book.purchasedate"}},
        {"dtbookpursum.rpt", {"book.vendor", "book.purchasedate"}},
    };
    // The publisher and subject windows use the same field set as the author window, so their
    // files are checked against authbook.rpt's list.
    QHash<QString, QStringList> all = fields;
    all.insert("publbook.rpt", fields.value("authbook.rpt"));
    all.insert("subbook.rpt", fields.value("authbook.rpt"));
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        ReportDefinition def;
        QString error;
        // Report files are loaded from the ":/reports/" resource path here, while the produce test
        // reads them from the application folder.
        QVERIFY2(ReportDefinition::load(QStringLiteral(":/reports/") + it.key(), &def, &error), qPrintable(error));
        // fieldIndex returns a negative number for a name the file does not define, and the
        // failure message names both the file and the field.
        for (const QString &f : it.value())
            QVERIFY2(def.fieldIndex(f) >= 0, qPrintable(it.key() + ": " + f));
    }
}

QTEST_MAIN(TestReportFiles)
#include "tst_reportfiles.moc"
