// Desk work for the crash tests: random desk actions on the library of a data
// home, through the program's own windows, until the process is killed.
//
//   crashdriver HOME SEED [ACTIONS]   work (ACTIONS of them, or until killed)
//   crashdriver --sample HOME         fill the home's library with a small sample library
//
// With CRASHDRIVER_SERVER set to a server library's address, the work is
// done on that library instead of the home's file; CRASHDRIVER_WITHOUT
// names actions to leave out.
//
// Prints "write <action>" just before the click that makes an action write,
// so a test can kill it there whatever the machine's speed; then
// "done <action> ok", then tab-separated <table> <key column> <key> <rows>,
// after each action that
// its window reported done, with the row it wrote as read back from the file
// (the proof that must survive a kill), or "done <action> refused" after one
// the window turned down (no free card, no copy to lend...). New desk actions
// join the table in actions(): one entry, one function that works a window
// and tells whether it was done. Every choice goes through the seeded
// generator, one draw per choice whatever the library holds, so a seed gives
// the same run on the same library.

#include "books/frmbookpurchase.h"
#include "admin/frmaddlib.h"
#include "admin/frmcreateuser.h"
#include "admin/frmlibdtl.h"
#include "books/frmquery.h"
#include "circulation/frmissuebook.h"
#include "data/backup.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "members/frmcardret.h"
#include "masters/frmauthor.h"
#include "masters/frmpublisher.h"
#include "masters/frmsubject.h"
#include "members/frmmember.h"
#include "shell/apphome.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/deskproof.h"
#include "support/operator.h"
#include "widgets/flexgrid.h"
#include "widgets/message.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QRandomGenerator>
#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cstdio>
#include <functional>

namespace {

QRandomGenerator rng;
QStringList shownMessages;
const char *currentAction = "";
QString dataHome;

// What the action being worked wrote, read back from the file once done.
DeskProof proof;

// The row a condition picks by its key, as a proof of the columns named.
DeskProof keyedRow(const QString &table, const QStringList &columns, const QString &condition, const QVariantList &values)
{
    const Recordset rs = Db::query(QStringLiteral("select %1 from %2 where %3").arg(columns.join(QLatin1Char(',')), table,
                                                                                   condition),
                                   values);
    DeskProof p;
    if (rs.failed() || rs.recordCount() != 1)
        return p;
    p.table = table;
    for (int c = 0; c < columns.size(); ++c) {
        const QVariant v = rs.valueAt(0, c);
        p.conditions.append({columns.at(c) + (v.isNull() ? QStringLiteral(" is") : QStringLiteral(" =")), v});
    }
    return p;
}

// Rows of a table holding the values an action just wrote: as many as
// there are now, its own among them. A row that is not there at all still
// gives a proof, which then fails.
DeskProof rowsLike(const QString &table, const QList<QPair<QString, QVariant>> &equal)
{
    DeskProof p;
    p.table = table;
    for (const auto &[column, value] : equal)
        p.conditions.append({column + (value.isNull() ? QStringLiteral(" is") : QStringLiteral(" =")), value});
    p.atLeast = std::max<qint64>(1, p.rowsFound(QLatin1String(Db::LibraryConnection)));
    return p;
}

// A member's counter that only grows, at least at its value now.
DeskProof counterAtLeast(const QString &member, const QString &counter)
{
    const QVariant now = Db::scalar(QStringLiteral("select %1 from libmember where memberid = ?").arg(counter), {member});
    return {QStringLiteral("libmember"),
            {{QStringLiteral("memberid ="), member}, {counter + QStringLiteral(" >="), now.toString()}}};
}

// From the key or click that makes the action write to its end, for the
// several-desks benchmark (CRASHDRIVER_TIMES).
QElapsedTimer writeTimer;

// Said just before the key or click that makes the action write, so that a
// kill can land in the write.
void announceWrite()
{
    std::printf("write %s\n", currentAction);
    std::fflush(stdout);
    writeTimer.start();
}

void press(QPushButton *button)
{
    announceWrite();
    button->click();
}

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

// Members whose rows a proof of this run names: they are neither deleted
// nor edited again, so those proofs hold at the end of the run.
QSet<QString> provenMembers;

QString anyMember()
{
    const QString member = pick(QStringLiteral("select memberid from libmember order by memberid"));
    provenMembers.insert(member);
    return member;
}

// A member no proof of this run names yet, if there is one.
QString untouchedMember(const QString &extraCondition = QStringLiteral("1 = 1"))
{
    const Recordset rs = Db::query(
        QStringLiteral("select memberid from libmember m where %1 order by memberid").arg(extraCondition));
    QStringList free;
    for (int r = 0; r < rs.recordCount(); ++r) {
        if (!provenMembers.contains(rs.valueAt(r, 0).toString()))
            free << rs.valueAt(r, 0).toString();
    }
    if (free.isEmpty())
        return {};
    return free.at(int(rng.bounded(quint32(free.size()))));
}

// A status line may say more after its first words ("Return Done, fee
// Rs 3, receipt 12").
bool shown(const QString &message)
{
    return std::any_of(shownMessages.cbegin(), shownMessages.cend(),
                       [&message](const QString &m) { return m.startsWith(message); });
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
    const QString member = control<QLineEdit>(&w, "txtmemberid")->text();
    press(control<QPushButton>(&w, button));
    if (qstrcmp(button, "CmdIssue") == 0)
        proof = rowsLike(QStringLiteral("cardsissued"),
                         {{"memberid", member}, {"cardsissued", count.toLongLong()}, {"issuedt", Today()}});
    else if (qstrcmp(button, "CmdReturn") == 0)
        proof = rowsLike(QStringLiteral("cardsreturned"),
                         {{"memberid", member}, {"cardsreturned", count.toLongLong()}, {"returndt", Today()}});
    else
        proof = counterAtLeast(member, QStringLiteral("cardslost"));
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
    press(control<QPushButton>(&w, "cmdsave"));
    // "Member 123 saved." The id box is empty again by now: the id is read
    // from what the save said, so this desk never deletes the member later.
    const QString status = control<QLabel>(&w, "LblStatus")->text();
    const QString saved = status.section(QLatin1Char(' '), 1, 1);
    provenMembers.insert(saved);
    proof = keyedRow(QStringLiteral("libmember"), {"memberid", "name"}, QStringLiteral("memberid = ?"), {saved});
    return status.endsWith(QLatin1String(" saved."));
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
    press(control<QPushButton>(&w, "CmdSave"));
    proof = keyedRow(QStringLiteral("book"), {"accessionno", "titleid", "price", "billno"}, QStringLiteral("accessionno = ?"),
                    {next + lines - 1});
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
    press(control<QPushButton>(&w, "cmdIssueBook"));
    proof = rowsLike(QStringLiteral("bookissue"),
                     {{"accessionno", copy.toLongLong()}, {"memberid", member}, {"issuedt", Today()}});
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
    const QVariant issued = Db::scalar(QStringLiteral("select issuedt from bookissue where accessionno = ?"
                                                     " and returndt is null"),
                                      {loan.at(0)});
    press(control<QPushButton>(&w, "cmdreturn"));
    proof = rowsLike(QStringLiteral("bookissue"), {{"accessionno", loan.at(0).toLongLong()},
                                                   {"memberid", loan.at(1).toString()},
                                                   {"issuedt", issued.toDate()},
                                                   {"returndt", Today()}});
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
    press(control<QPushButton>(&w, "CmdSave"));
    // A later move may take the copy elsewhere: nothing of it stays for sure.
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
    press(control<QPushButton>(&w, "CmdLost"));
    proof = rowsLike(QStringLiteral("booklost"), {{"accessionno", copy.toLongLong()}, {"lostdate", Today()}});
    return shown(QStringLiteral("Book Lost"));
}

// A copy of the library in use, as File > Back Up takes it.
bool backUp()
{
    const QString folder = QDir(dataHome).filePath(QStringLiteral("backups"));
    const QString copy = QDir(folder).filePath(QStringLiteral("copy-%1.mdb").arg(rng.bounded(4)));
    announceWrite();
    proof = {};
    return BackupDatabase(QLatin1String(Db::LibraryConnection), copy);
}

// The member window shown on one member, found by id through Query.
void callUpMember(FrmMember *w, const QString &member)
{
    show(w);
    control<QPushButton>(w, "cmdquery")->click();
    enter(control<QLineEdit>(w, "txtMemid"), member);
}

// A member found by id and given a new phone number.
bool memberUpdate()
{
    const QString member = untouchedMember();
    if (member.isEmpty())
        return false;
    provenMembers.insert(member);
    FrmMember w;
    callUpMember(&w, member);
    QLineEdit *phone = control<QLineEdit>(&w, "TxtPhone");
    const QString number = QString::number(9000000 + rng.bounded(999999));
    phone->setText(number);
    press(control<QPushButton>(&w, "cmdsave"));
    proof = keyedRow(QStringLiteral("libmember"), {"memberid", "phone"}, QStringLiteral("memberid = ?"), {member});
    return Db::scalar(QStringLiteral("select phone from libmember where memberid = ?"), {member}).toString() == number;
}

// A member who holds no book is deleted; one who does is refused. Never
// the newest member: the next one added would take the same id again.
bool memberDelete()
{
    const QString member = untouchedMember(QStringLiteral(
        "m.memberid <> (select memberid from libmember order by length(memberid) desc, memberid desc limit 1)"));
    if (member.isEmpty())
        return false;
    provenMembers.insert(member);
    FrmMember w;
    callUpMember(&w, member);
    press(control<QPushButton>(&w, "CmdDel"));
    return Db::scalar(QStringLiteral("select count(*) from libmember where memberid = ?"), {member}).toInt() == 0;
}

// A member books any copy by an author.
bool advanceBooking()
{
    const QString member = anyMember();
    FrmQuery w;
    show(&w);
    QComboBox *author = control<QComboBox>(&w, "CmbAuthor");
    const int entry = author->findText(QStringLiteral("PREMCHAND"));
    if (entry < 0)
        return false;
    author->setCurrentIndex(entry);
    QLineEdit *box = control<QLineEdit>(&w, "txtmemberid");
    box->setText(member);
    announceWrite();
    QTest::keyClick(box, Qt::Key_Return);
    const auto told = std::find_if(shownMessages.cbegin(), shownMessages.cend(),
                                   [](const QString &m) { return m.startsWith(QLatin1String("Booking Number is :")); });
    if (told == shownMessages.cend())
        return false;
    // "Booking Number is :12": the booking's own key.
    const qlonglong booking = told->section(QLatin1Char(':'), 1).trimmed().toLongLong();
    proof = keyedRow(QStringLiteral("advancedbooking"), {"bookingid", "memberid", "author"}, QStringLiteral("bookingid = ?"),
                     {booking});
    return true;
}

// A software user created, or its rights written again: the same name
// always gets the same rights, so a rewrite keeps what an earlier one proved.
bool userRights()
{
    const int n = int(rng.bounded(4));
    const QString name = QStringLiteral("DESK%1").arg(n);
    FrmCreateUser w;
    show(&w);
    control<QComboBox>(&w, "CmbUser")->setEditText(name);
    control<QLineEdit>(&w, "TxtPassword")->setText(QStringLiteral("pw"));
    control<QLineEdit>(&w, "TxtConfirm")->setText(QStringLiteral("pw"));
    QComboBox *status = control<QComboBox>(&w, "CmbStatus");
    status->setCurrentIndex(status->findText(QStringLiteral("ADMIN")));
    QTreeWidget *menu = control<QTreeWidget>(&w, "lvwMenu");
    for (int i = 0; i < menu->topLevelItemCount(); ++i)
        menu->topLevelItem(i)->setCheckState(0, (i + n) % 3 == 0 ? Qt::Checked : Qt::Unchecked);
    // Each desk user stays an ADMIN who can open Software Users, so the
    // save is never refused for leaving the library without one.
    for (int i = 0; i < menu->topLevelItemCount(); ++i) {
        if (menu->topLevelItem(i)->text(1).compare(QLatin1String("MnuCreateUser"), Qt::CaseInsensitive) == 0)
            menu->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    QString ticked;
    for (int i = 0; i < menu->topLevelItemCount() && ticked.isEmpty(); ++i) {
        if (menu->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked = menu->topLevelItem(i)->text(1);
    }
    press(control<QPushButton>(&w, "CmdOk"));
    if (!shown(QStringLiteral("User Created"))
        && !shown(QStringLiteral("Details Updated. Rights will take effect from next login")))
        return false;
    if (!ticked.isEmpty())
        proof = {QStringLiteral("userdtl"),
                 {{QStringLiteral("\"user\" ="), name}, {QStringLiteral("menu ="), ticked}, {QStringLiteral("show ="), true}}};
    return true;
}

// The library's contact person changed in Library Details.
bool libraryDetail()
{
    FrmLibDtl w;
    show(&w);
    QPushButton *command = control<QPushButton>(&w, "Command1");
    command->click();
    const QString person = QStringLiteral("CONTACT %1").arg(rng.bounded(1000));
    control<QLineEdit>(&w, "TxtContactPerson")->setText(person);
    for (const char *field : {"TxtAdd1", "TxtCity", "TxtState"}) {
        QLineEdit *box = control<QLineEdit>(&w, field);
        if (box->text().trimmed().isEmpty())
            box->setText(QStringLiteral("JAIPUR"));
    }
    press(command);
    return Db::scalar(QStringLiteral("select contactperson from libdtl")).toString() == person;
}

// A new name typed into a master list (authors, publishers, subjects) and
// Enter; sometimes one already there, which the list refuses.
template <class Window>
bool nameAdd(const QString &prefix, const QString &table, const char *idColumn, const char *nameColumn)
{
    const QString name = QStringLiteral("%1 %2").arg(prefix).arg(rng.bounded(40));
    Window w;
    show(&w);
    QLineEdit *box = control<QLineEdit>(&w, "TxtName");
    box->setFocus();
    QTest::keyClicks(box, name);
    announceWrite();
    QTest::keyClick(box, Qt::Key_Return);
    if (!box->text().isEmpty() || std::any_of(shownMessages.cbegin(), shownMessages.cend(), [](const QString &m) {
            return m.contains(QLatin1String("already exist"));
        }))
        return false;
    proof = keyedRow(table, {idColumn, nameColumn}, QLatin1String(nameColumn) + QStringLiteral(" = ?"), {name});
    return true;
}

// Another library added to the list, its file in a folder of its own.
bool addLibrary()
{
    const QString folder = QDir(dataHome).filePath(QStringLiteral("branches"));
    QDir().mkpath(folder);
    auto *w = new FrmAddLib;
    const bool filled = ShowActive(w) && TypeInto(w, "TxtLibname", QStringLiteral("BRANCH %1").arg(rng.bounded(6)))
        && TypeInto(w, "TxtDBPath", folder);
    if (filled) {
        announceWrite();
        PressAccessKey(w, 'A');
    }
    const bool added = filled && !w->isVisible();
    delete w;
    return added;
}

// The library in use replaced by its newest copy, through File > Restore.
bool restoreLibrary()
{
    const QStringList copies = QDir(QDir(dataHome).filePath(QStringLiteral("backups")))
                                   .entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Time);
    if (copies.isEmpty())
        return false;
    const QString copy = QDir(QDir(dataHome).filePath(QStringLiteral("backups"))).filePath(copies.first());
    setFileDialogHandler([copy](const FileDialogRequest &) { return copy; });
    announceWrite();
    MDIMain::instance()->menuAction(QStringLiteral("MnuRestore"))->trigger();
    return std::any_of(shownMessages.cbegin(), shownMessages.cend(),
                       [](const QString &m) { return m.startsWith(QLatin1String("Library restored from")); });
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
        {"author-add", [] { return nameAdd<FrmAuthor>(QStringLiteral("AUTHOR"), QStringLiteral("author"), "authorid", "name"); }},
        {"backup", backUp},
        {"member-update", memberUpdate},
        {"member-delete", memberDelete},
        {"booking", advanceBooking},
        {"user-rights", userRights},
        {"library-detail", libraryDetail},
        {"publisher-add",
         [] { return nameAdd<FrmPublisher>(QStringLiteral("PUBLISHER"), QStringLiteral("publisher"), "publisherid", "name"); }},
        {"subject-add", [] { return nameAdd<FrmSubject>(QStringLiteral("SUBJECT"), QStringLiteral("subjects"), "subid", "subname"); }},
        {"add-library", addLibrary},
        {"restore", restoreLibrary},
    };
    // Actions left out of a run (CRASHDRIVER_WITHOUT, by name, comma between).
    static const QList<Action> chosen = [] {
        const QStringList without = qEnvironmentVariable("CRASHDRIVER_WITHOUT").split(QLatin1Char(','));
        QList<Action> out;
        for (const Action &a : table) {
            if (!without.contains(QLatin1String(a.name)))
                out << a;
        }
        return out;
    }();
    return chosen;
}

const QString kLibraryFile = QStringLiteral("Library1.mdb");

bool openHome(const QString &home)
{
    if (!PrepareHome(home))
        return false;
    // Several desks on a server library: its address stands for the file.
    const QString server = qEnvironmentVariable("CRASHDRIVER_SERVER");
    globals().DbFolder = server.isEmpty() ? withTrailingSeparator(QDir(home).absolutePath()) : server;
    globals().DbFileName = server.isEmpty() ? kLibraryFile : QString();
    QString error;
    if (OpenLibraryDatabase(&error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

// A small library, added through Add Library, with members, copies on
// their almirahs, loans out and back, lost copies and card ledgers, all
// agreeing with each other.
int fillSample(const QString &home)
{
    if (!PrepareHome(home))
        return 1;
    auto *w = new FrmAddLib;
    const bool filled = ShowActive(w) && TypeInto(w, "TxtLibname", QStringLiteral("CITY")) && TypeInto(w, "TxtDBPath", home);
    if (filled)
        PressAccessKey(w, 'A');
    const bool added = filled && !w->isVisible();
    delete w;
    if (!added || !QFileInfo::exists(QDir(home).filePath(kLibraryFile)) || !openHome(home)) {
        std::fprintf(stderr, "the library could not be added\n");
        return 1;
    }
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
        std::fprintf(stderr, "usage: crashdriver HOME SEED [[each] ACTIONS] | crashdriver --sample HOME\n");
        return 2;
    }
    rng.seed(quint32(QByteArray(argv[2]).toUInt()));
    dataHome = QString::fromLocal8Bit(argv[1]);
    if (!openHome(dataHome))
        return 1;
    const bool verbose = qEnvironmentVariableIsSet("CRASHDRIVER_VERBOSE");
    const bool timed = qEnvironmentVariableIsSet("CRASHDRIVER_TIMES");
    setMessageHandler([verbose](const MessageRecord &m) {
        if (verbose)
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        shownMessages << m.text;
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
    // The main window, unseen, for what only its menu does (Restore).
    auto *main = new MDIMain;
    Q_UNUSED(main);
    // "each": every action once, in turn, before the random ones.
    const bool each = argc > 3 && qstrcmp(argv[3], "each") == 0;
    const int limit = argc > 4 ? QByteArray(argv[4]).toInt() : argc > 3 && !each ? QByteArray(argv[3]).toInt() : -1;
    for (int n = 0; limit < 0 || n < limit; ++n) {
        const Action &a = each && n < actions().size() ? actions().at(n) : actions().at(int(rng.bounded(actions().size())));
        shownMessages.clear();
        currentAction = a.name;
        proof = {};
        writeTimer.invalidate();
        const bool done = a.run();
        if (timed && writeTimer.isValid())
            std::printf("time %s %s %.3f\n", a.name, done ? "ok" : "refused", writeTimer.nsecsElapsed() / 1e6);
        const QString written = done && !proof.isEmpty() ? QLatin1Char('\t') + proof.text() : QString();
        std::printf("done %s %s%s\n", a.name, done ? "ok" : "refused", qPrintable(written));
        std::fflush(stdout);
    }
    return 0;
}
