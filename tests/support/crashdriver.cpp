// Desk work for the crash tests: random desk actions on the library of a data
// home, through the program's own windows, until the process is killed.
//
//   crashdriver HOME SEED [ACTIONS]   work (ACTIONS of them, or until killed)
//   crashdriver --sample HOME         fill the home's library with a small sample library
//
// Prints "done <action> ok" after each action that its window reported done,
// "done <action> refused" after one the window turned down (no free card, no
// copy to lend...). New desk actions join the table in actions(): one entry,
// one function that works a window and tells whether it was done. Every
// choice goes through the seeded generator, one draw per choice whatever the
// library holds, so a seed gives the same run on the same library.

#include "books/frmbookpurchase.h"
#include "books/frmquery.h"
#include "circulation/frmissuebook.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "members/frmcardret.h"
#include "members/frmmember.h"
#include "shell/apphome.h"
#include "shell/samplelibrary.h"
#include "widgets/flexgrid.h"
#include "widgets/message.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

QRandomGenerator rng;
QStringList shownMessages;

template <class T>
T *control(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// One row of a read, chosen by the generator; an empty row when the read
// gives none.
Recordset::Row pickRow(const QString &sql)
{
    const quint32 draw = rng.generate();
    const Recordset rs = Db::query(sql);
    if (rs.failed() || rs.isEmpty())
        return {};
    return rs.rowAt(int(draw % quint32(rs.recordCount())));
}

QString pick(const QString &sql)
{
    const Recordset::Row row = pickRow(sql);
    return row.isEmpty() ? QString() : row.first().toString();
}

QString anyMember()
{
    return pick(QStringLiteral("select memberid from libmember order by memberid"));
}

bool shown(const QString &message)
{
    return shownMessages.contains(message);
}

void show(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

void enter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

bool cardAction(const char *option, const char *field, const char *button, const QString &count, const char *done)
{
    Frmcardret w;
    show(&w);
    enter(control<QLineEdit>(&w, "txtmemberid"), anyMember());
    control<QRadioButton>(&w, option)->setChecked(true);
    QTest::keyClicks(control<QLineEdit>(&w, field), count);
    if (qstrcmp(button, "CmdIssue") == 0)
        QTest::keyClicks(control<QLineEdit>(&w, "txtDeposit"), QString::number(100 * count.toInt()));
    control<QPushButton>(&w, button)->click();
    return shown(QLatin1String(done));
}

bool memberSave()
{
    FrmMember w;
    show(&w);
    control<QPushButton>(&w, "cmdadd")->click();
    control<QLineEdit>(&w, "txtname")->setText(QStringLiteral("MEMBER %1").arg(rng.bounded(100000)));
    control<QLineEdit>(&w, "txtcardissue")->setText(QString::number(1 + rng.bounded(3)));
    control<QLineEdit>(&w, "txtDeposit")->setText(QStringLiteral("300"));
    control<QPushButton>(&w, "cmdsave")->click();
    return control<QLabel>(&w, "LblStatus")->text().endsWith(QLatin1String(" saved."));
}

bool purchaseSave()
{
    FrmBookPurchase w;
    show(&w);
    control<QComboBox>(&w, "CmbVendor")->setEditText(QStringLiteral("ARYA"));
    control<QLineEdit>(&w, "TxtBill")->setText(QStringLiteral("B%1").arg(rng.bounded(1000)));
    const int next = Db::scalar(QStringLiteral("select coalesce(max(accessionno), 0) + 1 from book")).toInt();
    const int lines = 1 + int(rng.bounded(4));
    for (int i = 0; i < lines; ++i) {
        control<QLineEdit>(&w, "TxtAccNo")->setText(QString::number(next + i));
        control<QRadioButton>(&w, "OptTitle1")->setChecked(true);
        control<QComboBox>(&w, "CmbTitleEng")->setEditText(rng.bounded(2) ? QStringLiteral("GODAN") : QStringLiteral("GABAN"));
        control<QComboBox>(&w, "CmbAuthor")->setEditText(QStringLiteral("PREMCHAND"));
        control<QComboBox>(&w, "CmbPublisher")->setEditText(QStringLiteral("RUPA"));
        control<QComboBox>(&w, "CmbSubject")->setEditText(QStringLiteral("FICTION"));
        control<QLineEdit>(&w, "TxtPrice")->setText(QStringLiteral("100"));
        control<QLineEdit>(&w, "TxtAlmirahNo")->setText(QStringLiteral("A%1").arg(1 + rng.bounded(3)));
        control<QPushButton>(&w, "CmdToList")->click();
    }
    control<QPushButton>(&w, "CmdSave")->click();
    // Saved lines leave the list; refused ones stay for correction.
    return w.lineCount() == 0;
}

// A member with a free card borrows a copy that is in the library.
bool bookIssue()
{
    const QString member = pick(QStringLiteral("select memberid from libmember where cardsavailable > 0 order by memberid"));
    const QString copy = pick(QStringLiteral("select accessionno from book where statusid = 'I' order by accessionno"));
    if (member.isEmpty() || copy.isEmpty())
        return false;
    FrmIssueBook w;
    show(&w);
    enter(control<QLineEdit>(&w, "TxtMemberId"), member);
    enter(control<QLineEdit>(&w, "TxtAccession"), copy);
    control<QPushButton>(&w, "cmdIssueBook")->click();
    return shown(QStringLiteral("ISSUE DONE"));
}

// An open loan comes back: the member is called up and the book clicked in
// the member's list of books out.
bool bookReturn()
{
    const Recordset::Row loan = pickRow(QStringLiteral("select accessionno, memberid from bookissue"
                                                       " where returndt is null order by accessionno"));
    if (loan.isEmpty())
        return false;
    FrmIssueBook w;
    show(&w);
    enter(control<QLineEdit>(&w, "TxtMemberId"), loan.at(1).toString());
    FlexGrid *grid = control<FlexGrid>(&w, "MSFMember");
    for (int r = 1; r < grid->rows(); ++r) {
        if (grid->textMatrix(r, 1) == loan.at(0).toString()) {
            const QModelIndex cell = grid->model()->index(r - 1, 0);
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            break;
        }
    }
    control<QPushButton>(&w, "cmdreturn")->click();
    return shown(QStringLiteral("Return Done"));
}

void callUp(FrmQuery *w, const QString &accession)
{
    enter(control<QLineEdit>(w, "TxtAccession"), accession);
}

// A copy is shelved in another almirah (or corrected where it stands).
bool bookMove()
{
    const QString copy = pick(QStringLiteral("select accessionno from book where statusid <> 'L' order by accessionno"));
    const QString almirah = QStringLiteral("A%1").arg(1 + rng.bounded(4));
    if (copy.isEmpty())
        return false;
    FrmQuery w;
    show(&w);
    callUp(&w, copy);
    QLineEdit *box = control<QLineEdit>(&w, "TxtAlmirah");
    box->selectAll();
    QTest::keyClicks(box, almirah);
    control<QPushButton>(&w, "CmdSave")->click();
    return shown(QStringLiteral("Book Detail Updated"));
}

bool markLost()
{
    const QString copy = pick(QStringLiteral("select accessionno from book where statusid = 'I' order by accessionno"));
    if (copy.isEmpty())
        return false;
    FrmQuery w;
    show(&w);
    callUp(&w, copy);
    control<QPushButton>(&w, "CmdLost")->click();
    return shown(QStringLiteral("Book Lost"));
}

struct Action
{
    const char *name;
    std::function<bool()> run;
};

const QList<Action> &actions()
{
    static const QList<Action> table{
        {"card-issue", [] { return cardAction("ChkIssue", "TxtCardIssued", "CmdIssue", QString::number(1 + rng.bounded(2)), "Issue done"); }},
        {"card-return", [] { return cardAction("ChkReturn", "txtcardreturn", "CmdReturn", QStringLiteral("1"), "return done"); }},
        {"card-lost", [] { return cardAction("ChkLost", "txtcardlost", "Cmdlost", QStringLiteral("1"), "Lost card entry done"); }},
        {"member-save", memberSave},
        {"purchase-save", purchaseSave},
        {"book-issue", bookIssue},
        {"book-return", bookReturn},
        {"book-move", bookMove},
        {"mark-lost", markLost},
    };
    return table;
}

bool openHome(const QString &home)
{
    if (!PrepareHome(home))
        return false;
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    return OpenLibraryDatabase();
}

// A small library with members, copies on their almirahs, loans out and
// back, lost copies and card ledgers, all agreeing with each other.
int fillSample(const QString &home)
{
    if (!openHome(home))
        return 1;
    QString error;
    if (!GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), SampleSize{30, 150, 400}, &error)) {
        std::fprintf(stderr, "sample library: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--sample") == 0)
        return fillSample(QString::fromLocal8Bit(argv[2]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: crashdriver HOME SEED [ACTIONS] | crashdriver --sample HOME\n");
        return 2;
    }
    rng.seed(quint32(QByteArray(argv[2]).toUInt()));
    if (!openHome(QString::fromLocal8Bit(argv[1])))
        return 1;
    const bool verbose = qEnvironmentVariableIsSet("CRASHDRIVER_VERBOSE");
    setMessageHandler([verbose](const MessageRecord &m) {
        if (verbose)
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        shownMessages << m.text;
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
    const int limit = argc > 3 ? QByteArray(argv[3]).toInt() : -1;
    for (int n = 0; limit < 0 || n < limit; ++n) {
        const Action &a = actions().at(int(rng.bounded(actions().size())));
        shownMessages.clear();
        const bool done = a.run();
        std::printf("done %s %s\n", a.name, done ? "ok" : "refused");
        std::fflush(stdout);
    }
    return 0;
}
