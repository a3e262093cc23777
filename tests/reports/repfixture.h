#pragma once

// A small library for the report window tests, and a recorder of what each
// press of Print sends to the report engine.

#include "pdftext.h"
#include "data/globals.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportpreview.h"
#include "support/operator.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

inline QString HindiTitle()
{
    return QString::fromUtf8("\u0917\u094b\u0926\u093e\u0928");
}

// Three members (one of a city with a quote in its name), four copies of
// three titles from two vendors (one vendor name with a quote, one copy whose
// vendor text has a blank after it), two open loans and two returned ones.
inline void SeedLibrary()
{
    ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (1,'PREMCHAND'),(2,'R K NARAYAN'),"
                                    "(3,'O''HENRY')"));
    ExecuteStatement(QStringLiteral("insert into publisher (publisherid,name) values (1,'RUPA'),(2,'PENGUIN')"));
    ExecuteStatement(QStringLiteral("insert into subjects (Subid,subname) values (1,'FICTION'),(2,'HISTORY')"));
    const QString vendor = QStringLiteral("insert into vendors (libname,city) values ('?','?')");
    ExecuteStatement(vendor, {"BOOK HOUSE", "PUNE"});
    ExecuteStatement(vendor, {"D'SOUZA BOOKS", "GOA"});
    const QString title = QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,'?',?)");
    ExecuteStatement(title, {1, Devlys::toLegacy(HindiTitle()), false});
    ExecuteStatement(title, {2, "MALGUDI DAYS", true});
    ExecuteStatement(title, {3, "THE GIFT OF THE MAGI", true});
    const QString book = QStringLiteral(
        "insert into book (accessionno,titleid,publisherid,authorid,subject,price,inenglish,vendor,purchasedate,"
        "billno,almirahno,tagno) values (?,?,?,?,'?',?,?,'?',#?#,'?','?',?)");
    ExecuteStatement(book, {1001, 2, 2, 2, "FICTION", 95, true, "BOOK HOUSE", QDate(2004, 5, 1), "B1", "A1", 1});
    ExecuteStatement(book, {1002, 3, 2, 3, "FICTION", 120.5, true, "D'SOUZA BOOKS", QDate(2004, 5, 1), "D4", "A1", 2});
    ExecuteStatement(book, {1003, 1, 1, 1, "HISTORY", 60, false, "BOOK HOUSE", QDate(2004, 7, 9), "B7", "A2", 1});
    ExecuteStatement(book, {1004, 1, 1, 1, "HISTORY", 60, false, "BOOK HOUSE ", QDate(2005, 1, 15), "B9", "A2", 2});
    ExecuteStatement(QStringLiteral("update book set statusid='O' where accessionno in (1002, 1003)"));
    const QString member = QStringLiteral(
        "insert into libmember (memberid,title,name,address,city,state,phone,IssueDt,months,deposit,cardsissued) "
        "values ('?','?','?','?','?','?','?',#?#,?,?,?)");
    ExecuteStatement(member, {"101", "MS.", "ASHA RAO", "4 FC ROAD", "PUNE", "MAHARASHTRA", "020-1111",
                              QDate(2004, 1, 5), 12, 200, 2});
    ExecuteStatement(member, {"102", "MR.", "BIMAL DAS", "9 PARK ST", "ST. JOHN'S", "WEST BENGAL", Absent(),
                              QDate(2004, 2, 5), 6, 100, 1});
    ExecuteStatement(member, {"103", "DR.", "CHARU SEN", "2 MALL", "PUNE", "GOA", Absent(),
                              QDate(2004, 3, 5), 12, 100, 1});
    const QString issue = QStringLiteral(
        "insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee) values (?,'?',#?#,#?#,?,?)");
    ExecuteStatement(issue, {1001, "101", QDate(2005, 1, 3), QDate(2005, 1, 10), QDate(2005, 1, 12), 2});
    ExecuteStatement(issue, {1002, "101", QDate(2005, 2, 1), QDate(2005, 2, 8), Absent(), Absent()});
    ExecuteStatement(issue, {1003, "102", QDate(2005, 3, 1), QDate(2005, 3, 8), Absent(), Absent()});
    ExecuteStatement(issue, {1001, "103", QDate(2005, 4, 1), QDate(2005, 4, 11), QDate(2005, 4, 14), 3});
}

// What the report engine was given at the moment it produced a report, and
// what came out: the preview's text and the same report as a PDF's text.
struct PrintedReport
{
    QString file;  // file name without the folder
    QString title;
    QString selection;
    QString sort;
    QString formula0;
    QString formula1;
    QString text;    // every page, blanks squeezed
    QString pdfText; // empty when pdftotext is missing
};

class ReportRecorder
{
public:
    explicit ReportRecorder(TestHome *home, bool withPdf = true) : m_home(home), m_withPdf(withPdf)
    {
        Report::setMain(nullptr);
        Report::setPreviewHost([this](QWidget *preview) { record(preview); });
    }
    ~ReportRecorder()
    {
        Report::setPreviewHost({});
        qDeleteAll(m_previews);
    }

    QList<PrintedReport> printed;
    PrintedReport last() const { return printed.value(printed.size() - 1); }

private:
    void record(QWidget *preview)
    {
        m_previews << preview;
        Report *r = Report::main();
        PrintedReport p;
        p.file = r->ReportFileName.mid(globals().AppFolder.size());
        p.title = r->WindowTitle;
        p.selection = r->SelectionFormula;
        p.sort = r->SortFields[0];
        p.formula0 = r->Formulas[0];
        p.formula1 = r->Formulas[1];
        if (auto *rp = qobject_cast<ReportPreview *>(preview)) {
            QString text;
            for (int i = 0; i < rp->pageCount(); ++i)
                text += rp->report().pageText(i) + QLatin1Char('\n');
            p.text = text.simplified();
            if (m_withPdf && HavePdfToText()) {
                const QString pdf = m_home->file(QStringLiteral("printed%1.pdf").arg(printed.size()));
                QString error;
                const bool written = WriteReportPdf(rp->report(), pdf, &error);
                p.pdfText = Squeezed(PdfText(pdf));
                printed << p;
                QVERIFY2(written, qPrintable(error));
                QVERIFY2(!p.pdfText.isEmpty(), "the PDF has no text");
                return;
            }
        }
        printed << p;
    }

    TestHome *m_home;
    bool m_withPdf;
    QList<QWidget *> m_previews;
};

// Each text found in the haystack after the one before it.
inline bool ContainsInOrder(const QString &haystack, const QStringList &texts, QString *missing)
{
    qsizetype at = 0;
    for (QString s : texts) {
        s.replace(QLatin1String("<HINDI>"), HindiTitle());
        const qsizetype found = haystack.indexOf(s, at);
        if (found < 0) {
            *missing = s;
            return false;
        }
        at = found + s.size();
    }
    return true;
}

// Controls of a window by their names.
template <typename T> T *Control(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

inline void Choose(QComboBox *combo, const QString &text)
{
    QVERIFY2(combo->findText(text, Qt::MatchFixedString) >= 0, qPrintable(text));
    QVERIFY2(ChooseInCombo(combo, text), qPrintable(text));
}

// A click on a pick-list row, scrolled into view first as a person would.
inline void ClickRow(QTreeView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Checks the pick-list row whose column 0 or 1 reads the text: a click on
// the row, then Space on its check box.
inline void CheckItem(QWidget *window, const QString &text)
{
    auto *view = Control<QTreeView>(window, "LvwName");
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->index(r, c).data().toString() == text) {
                const QModelIndex item = m->index(r, 0);
                QVERIFY(ShowActive(window));
                ClickRow(view, item);
                QCOMPARE(view->currentIndex().row(), r);
                if (item.data(Qt::CheckStateRole).toInt() != Qt::Checked)
                    QTest::keyClick(view, Qt::Key_Space);
                QCOMPARE(item.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
                return;
            }
        }
    }
    QFAIL(qPrintable("no item " + text));
}

inline QStringList ListColumn(QWidget *window, int column)
{
    QAbstractItemModel *m = Control<QTreeView>(window, "LvwName")->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

inline void Click(QWidget *window, const char *button)
{
    QPushButton *b = Control<QPushButton>(window, button);
    QVERIFY2(b, button);
    QVERIFY2(ClickButton(b), button);
}

// A row whose whole expected text is a "No ..." sentence: a selection that
// finds nothing, which the window says in words instead of printing.
inline bool NothingFoundRow(const QStringList &shown)
{
    return shown.size() == 1 && shown.first().startsWith(QLatin1String("No "));
}

// "Between Dates" clicked and the two dates typed, tabbing on.
inline void SetPeriod(QWidget *window, const QDate &from, const QDate &to)
{
    QVERIFY(ShowActive(window));
    QVERIFY(SetTicked(Control<QRadioButton>(window, "OptRange"), true));
    QVERIFY(TypeDate(Control<QDateEdit>(window, "DtpFdt"), from.toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(TypeDate(Control<QDateEdit>(window, "DtpTdt"), to.toString(QStringLiteral("dd/MM/yyyy"))));
}

// A From Date that is no date, and Print pressed while still in the field:
// the message, nothing printed, the operator back in the field. Corrected,
// the report is for the dates typed.
inline void WrongFromDateThenCorrected(QWidget *window, Press press, TestHome *home, ReportRecorder *rec)
{
    SetPeriod(window, QDate(2004, 1, 1), QDate(2005, 12, 31));
    auto *from = Control<QDateEdit>(window, "DtpFdt");
    auto *print = Control<QPushButton>(window, "CmdPrint");
    home->clearMessages();
    QVERIFY(TypeDate(from, QStringLiteral("31/02/2005"), false));
    QVERIFY(PressButton(print, press));
    QCOMPARE(home->messageTexts(), QStringList{"\"31/02/2005\" is not a date. Type it as dd/mm/yyyy."});
    QCOMPARE(rec->printed.size(), 0);
    QVERIFY(from->hasFocus());

    home->clearMessages();
    QTest::keyClicks(from, QStringLiteral("01/01/2004"));
    QVERIFY(PressButton(print, press));
    QVERIFY2(home->messages.isEmpty(), qPrintable(home->messageTexts().join('\n')));
    QCOMPARE(rec->printed.size(), 1);
    QCOMPARE(rec->last().formula1, QStringLiteral("period = 'From Date :01/01/2004    To Date :31/12/2005'"));
}

// Works a window through a list of steps, the way an operator would:
//   opt:Name           choose an option button
//   combo:Name:Text    choose (or, in an editable box, type) a text
//   check:Text         check the pick-list item showing the text
//   click:Text         click the pick-list item showing the text
//   sort:Text          choose a sort field;  desc  press CmdSort once
//   period:yyyy-MM-dd:yyyy-MM-dd   "between dates" with the two dates
inline void Apply(QWidget *window, const QStringList &steps)
{
    for (const QString &step : steps) {
        const QStringList p = step.split(QLatin1Char(':'));
        const QString what = p.value(0);
        if (what == QLatin1String("opt")) {
            auto *o = window->findChild<QRadioButton *>(p.value(1));
            QVERIFY2(o, qPrintable(step));
            QVERIFY2(SetTicked(o, true), qPrintable(step));
        } else if (what == QLatin1String("combo")) {
            auto *c = window->findChild<QComboBox *>(p.value(1));
            QVERIFY2(c, qPrintable(step));
            const QString text = p.mid(2).join(QLatin1Char(':'));
            if (c->isEditable() && c->findText(text, Qt::MatchFixedString) < 0)
                QVERIFY2(TypeInto(c, text), qPrintable(step));
            else
                Choose(c, text);
        } else if (what == QLatin1String("check")) {
            CheckItem(window, p.mid(1).join(QLatin1Char(':')));
        } else if (what == QLatin1String("click")) {
            auto *view = Control<QTreeView>(window, "LvwName");
            const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, p.value(1),
                                                              1, Qt::MatchFixedString);
            QVERIFY2(!hits.isEmpty(), qPrintable(step));
            QVERIFY(ShowActive(window));
            ClickRow(view, hits.first());
        } else if (what == QLatin1String("sort")) {
            Choose(Control<QComboBox>(window, "CmbSort"), p.value(1));
        } else if (what == QLatin1String("desc")) {
            Click(window, "CmdSort");
        } else if (what == QLatin1String("period")) {
            SetPeriod(window, QDate::fromString(p.value(1), Qt::ISODate), QDate::fromString(p.value(2), Qt::ISODate));
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}
