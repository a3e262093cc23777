/*
 * Each desk window's last click is made while a fault is held on the library file, and the test
 * checks what the operator is told, what the file holds and what a second click does. For every
 * action, TestHome gives a fresh home and FaultMaker::prepare runs before addFixture, because a
 * full disk moves the library onto a small tmpfs first. makeAction then builds the window up to
 * its last click, and fileContents takes a snapshot before apply puts the fault on. After the
 * click, remove must come before the file is read again: the snapshot must match and desk.written
 * must count 0, then 1 after the retry. diskFillsPartWay repeats the disk-full fault with one more
 * free page each round, until the action goes through.
 */
#include "books/frmbookpurchase.h"
#include "books/frmquery.h"
#include "circulation/frmissuebook.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "members/frmcardret.h"
#include "members/frmmember.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

// Every desk action, struck by a fault of the library file at the moment it
// writes: the operator is told, nothing is half written, nothing is shown as
// done, and once the fault is gone the same click in the same window does it.

namespace {

// Each kind has its own branch in apply, remove, undo and engineText.
enum class Fault { ReadOnlyFile, ReadOnlyConnection, WriteLock, ExclusiveLock, FileDeleted, DiskFull };

// Connection name used by fileContents and countOnFile to read the file apart from the library
// connection; it is closed after each use, and by the destructor before the small disk is
// unmounted.
const QString kCheck = QStringLiteral("fault-check");
// Second connection, which holds an open write or exclusive transaction for the two lock faults.
const QString kOtherDesk = QStringLiteral("other-desk");
// Long enough to be a real wait, short enough for a quick suite.
constexpr int kBusyTimeoutMs = 250;
// Bytes per write while the small disk is filled, and the unit of setFreePages: with 3 free pages,
// 12288 bytes are cut back off the filler.
constexpr int kPage = 4096;

// Reads errno when called, so it must come straight after the failing system call, before another
// call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Reads the file's flags first so that only the immutable bit changes. Returns false when the
// open, the read or the write of the flags fails, as it does for a process without the right to
// set that attribute.
bool setImmutable(const QString &file, bool on)
{
    const int fd = ::open(nativePath(file).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A file no one can open for writing, whoever the test runs as.
bool unwritable(const QString &file)
{
    // Tried by opening rather than by reading mode bits, since root opens files whatever their
    // mode; only the immutable attribute or a read-only mount stops root.
    QFile f(file);
    return !f.open(QIODevice::ReadWrite);
}

// Puts a fault on the library file and takes it away again; whatever is
// left at the end (a mount, a flag, a lock) is undone on destruction.
class FaultMaker
{
public:
    explicit FaultMaker(Fault fault) : m_fault(fault) {}
    ~FaultMaker();
    FaultMaker(const FaultMaker &) = delete;
    FaultMaker &operator=(const FaultMaker &) = delete;

    // Before the library is filled: a full disk needs the library on a small
    // file system of its own. *skip says why it cannot be had here.
    bool prepare(const QString &home, QString *skip);
    // False with *why when the fault could not be made; *impossible when
    // this machine does not allow it at all.
    bool apply(QString *why, bool *impossible);
    bool remove(QString *why);
    // What the engine says when the fault stops a write.
    QString engineText() const;
    QString how() const { return m_how; }
    // A full disk leaves this many pages free.
    void setFreePages(int pages) { m_freePages = pages; }

private:
    void undo();

    Fault m_fault;
    // Which way the read-only fault was made; undo picks the reverse by comparing this text, and
    // it stays empty when no way worked.
    QString m_how;
    QString m_file;
    QString m_kept;        // the deleted file's data, kept under another name
    QString m_smallDisk;   // mount point of the small file system
    // File that takes up the small disk's room; removing it gives the room back.
    QString m_filler;
    QString m_boundFolder; // read-only bind mount
    // The busy timeout from before the lock faults shortened it; 0 means nothing was saved, so
    // nothing is restored.
    int m_savedTimeout = 0;
    // 0 fills the disk completely.
    int m_freePages = 0;
};

// Asked anew each time, since prepare can reopen the library in another folder.
QString libraryFile()
{
    return Db::filePath();
}

// Only a full disk needs work here: a 1 MiB tmpfs is mounted inside the home, and the library is
// copied onto it and opened there. Every failure returns false with the reason in *skip, so the
// test skips instead of failing.
bool FaultMaker::prepare(const QString &home, QString *skip)
{
    if (m_fault != Fault::DiskFull)
        return true;
    if (::geteuid() != 0) {
        *skip = QStringLiteral("a full disk is made on a small tmpfs, which needs root");
        return false;
    }
    const QString dir = QDir(home).filePath(QStringLiteral("small-disk"));
    QDir().mkpath(dir);
    if (::mount("tmpfs", nativePath(dir).constData(), "tmpfs", 0, "size=1m") != 0) {
        *skip = QStringLiteral("a full disk is made on a small tmpfs, and mounting one was refused here: ")
                + systemError();
        return false;
    }
    m_smallDisk = dir;
    // The library moves there before the test fills it.
    const QString from = libraryFile();
    const QString to = QDir(dir).filePath(QFileInfo(from).fileName());
    // Closed before the copy, so the copy is taken of a file no connection is writing.
    Db::close(QLatin1String(Db::LibraryConnection));
    if (!QFile::copy(from, to)) {
        *skip = QStringLiteral("could not copy the library onto the tmpfs");
        return false;
    }
    // Gives the copy owner write permission, whatever mode it came with.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    // The library is opened again from the tmpfs, so every later write lands on the small disk.
    globals().DbFolder = dir;
    QString error;
    if (!OpenLibraryDatabase(&error)) {
        *skip = error;
        return false;
    }
    return true;
}

// undo runs first. Both connections that could hold a file on the tmpfs are then closed, and the
// lazy detach lets the unmount go through even if something still uses the mount.
FaultMaker::~FaultMaker()
{
    undo();
    if (!m_smallDisk.isEmpty()) {
        // Nothing may hold a file there when it goes.
        Db::close(kCheck);
        Db::close(QLatin1String(Db::LibraryConnection));
        ::umount2(nativePath(m_smallDisk).constData(), MNT_DETACH);
    }
}

bool FaultMaker::apply(QString *why, bool *impossible)
{
    // Taken here, after any move made by prepare.
    m_file = libraryFile();
    *impossible = false;
    switch (m_fault) {
    case Fault::ReadOnlyFile: {
        // A library file no one may write, found so when it is opened: made
        // read-only in the most real way this machine allows (root passes
        // over file modes), then opened by the program itself.
        Db::close(QLatin1String(Db::LibraryConnection));
        // File mode is tried only when not root, because root's writes pass over modes. After it
        // come the immutable attribute, then a bind mount of the folder remounted read-only; the
        // bind and the read-only remount are two separate mount calls.
        if (::geteuid() != 0 && ::chmod(nativePath(m_file).constData(), 0444) == 0) {
            m_how = QStringLiteral("file mode 0444");
        } else if (setImmutable(m_file, true)) {
            m_how = QStringLiteral("immutable file attribute");
        } else {
            const QByteArray folder = nativePath(QFileInfo(m_file).absolutePath());
            if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0) {
                // Set before the remount, so undo unmounts the bind even if the remount fails.
                m_boundFolder = QFileInfo(m_file).absolutePath();
                if (::mount("none", folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
                    m_how = QStringLiteral("read-only bind mount of the library folder");
            }
        }
        // Nothing worked, so the state is put back and the library reopened as usual; *impossible
        // makes the test skip.
        if (m_how.isEmpty()) {
            *impossible = true;
            *why = QStringLiteral("neither a file mode, the immutable attribute nor a read-only bind mount can make"
                                  " the library file read-only here (root without those rights); the read-only"
                                  " connection rows stand in");
            undo();
            OpenLibraryDatabase();
            return false;
        }
        // Checked by a real open, so a method that was set but does not hold is reported.
        if (!unwritable(m_file)) {
            *why = QStringLiteral("the library file is still writable after the ") + m_how;
            return false;
        }
        // The program itself opens the file, and so finds it read-only when it opens it.
        return OpenLibraryDatabase(why);
    }
    case Fault::ReadOnlyConnection: {
        // The library opened read-only, as the engine opens a file it may
        // not write.
        Db::close(QLatin1String(Db::LibraryConnection));
        // Here the file stays writable; only the connection is read-only.
        return Db::openReadOnly(QLatin1String(Db::LibraryConnection), m_file, why);
    }
    case Fault::WriteLock:
    case Fault::ExclusiveLock: {
        // Another desk in the middle of its own write (a write lock lets
        // readers on; an exclusive one keeps them out too).
        m_savedTimeout = Db::busyTimeout();
        // Shortened so the library stops waiting for the other desk's lock after 250 ms.
        Db::setBusyTimeout(kBusyTimeoutMs);
        if (!Db::open(kOtherDesk, m_file, why))
            return false;
        // "begin immediate" takes the write lock at once and lets readers on; "begin exclusive"
        // keeps readers out too. *why gets the error text even when r.ok holds.
        const DbResult r = Db::exec(m_fault == Fault::WriteLock ? QStringLiteral("begin immediate")
                                                                : QStringLiteral("begin exclusive"),
                                    {}, kOtherDesk);
        *why = r.error;
        return r.ok;
    }
    case Fault::FileDeleted: {
        // Deleted from its folder while open; its data is kept under another
        // name (as in a recycle bin) so it can come back.
        m_kept = m_file + QStringLiteral(".deleted");
        // The hard link keeps the data under the ".deleted" name, and unlink then removes the
        // library's own name while the open connection still uses the file. Success means that
        // name is gone.
        if (::link(nativePath(m_file).constData(), nativePath(m_kept).constData()) != 0
            || ::unlink(nativePath(m_file).constData()) != 0) {
            *why = systemError();
            return false;
        }
        return !QFileInfo::exists(m_file);
    }
    case Fault::DiskFull: {
        // Writes 4096-byte blocks until write fails, counting in size the bytes written.
        m_filler = QDir(m_smallDisk).filePath(QStringLiteral("filler"));
        const int fd = ::open(nativePath(m_filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            *why = systemError();
            return false;
        }
        const QByteArray block(kPage, 'x');
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, block.constData(), size_t(block.size()))) > 0;)
            size += n;
        // Taken at once, before ftruncate or close can change errno.
        int error = errno;
        // Only a disk that really filled is cut back. For example, with size 20480 and 2 pages
        // free, the filler is truncated to 12288; std::max keeps the length from going below 0.
        if (error == ENOSPC && m_freePages > 0 && ::ftruncate(fd, std::max<off_t>(0, size - off_t(m_freePages) * kPage)) != 0)
            error = errno;
        ::close(fd);
        // Any end other than a full disk, including a failed ftruncate, is reported.
        if (error != ENOSPC) {
            *why = QString::fromLocal8Bit(std::strerror(error));
            return false;
        }
        return true;
    }
    }
    return false;
}

// A connection that found the file read-only is closed before undo and reopened after it. The
// other faults need only undo and a check that the file is back at its path.
bool FaultMaker::remove(QString *why)
{
    switch (m_fault) {
    case Fault::ReadOnlyFile:
    case Fault::ReadOnlyConnection:
        // A connection that found the file read-only stays so: the library
        // is opened again, as the operator does by choosing it once more.
        Db::close(QLatin1String(Db::LibraryConnection));
        undo();
        return OpenLibraryDatabase(why);
    case Fault::WriteLock:
    case Fault::ExclusiveLock:
    case Fault::FileDeleted:
    case Fault::DiskFull:
        undo();
        return QFileInfo::exists(m_file);
    }
    return false;
}

// Each branch first checks what is left over, so the destructor can call this again after remove
// without doing anything twice.
void FaultMaker::undo()
{
    switch (m_fault) {
    case Fault::ReadOnlyFile:
        if (m_how == QLatin1String("file mode 0444"))
            ::chmod(nativePath(m_file).constData(), 0644);
        else if (m_how == QLatin1String("immutable file attribute"))
            setImmutable(m_file, false);
        if (!m_boundFolder.isEmpty()) {
            // The library connection holds the file under the mount, so it is closed before the
            // unmount.
            Db::close(QLatin1String(Db::LibraryConnection));
            ::umount2(nativePath(m_boundFolder).constData(), MNT_DETACH);
            m_boundFolder.clear();
        }
        m_how.clear();
        break;
    case Fault::ReadOnlyConnection:
        break;
    case Fault::WriteLock:
    case Fault::ExclusiveLock:
        if (Db::isOpen(kOtherDesk)) {
            Db::exec(QStringLiteral("rollback"), {}, kOtherDesk);
            Db::close(kOtherDesk);
        }
        // Restored only when apply saved a timeout.
        if (m_savedTimeout > 0)
            Db::setBusyTimeout(m_savedTimeout);
        break;
    case Fault::FileDeleted:
        if (!m_kept.isEmpty() && QFileInfo::exists(m_kept))
            ::rename(nativePath(m_kept).constData(), nativePath(m_file).constData());
        break;
    case Fault::DiskFull:
        if (!m_filler.isEmpty())
            QFile::remove(m_filler);
        break;
    }
}

// The part of the engine's message that must appear in something told to the operator; callers
// test with contains.
QString FaultMaker::engineText() const
{
    switch (m_fault) {
    case Fault::ReadOnlyFile:
    case Fault::ReadOnlyConnection:
        return QStringLiteral("attempt to write a readonly database");
    case Fault::FileDeleted:
        return QStringLiteral("moved or deleted");
    case Fault::WriteLock:
    case Fault::ExclusiveLock:
        return QStringLiteral("database is locked");
    case Fault::DiskFull:
        return QStringLiteral("database or disk is full");
    }
    return {};
}

// Member 101 with two free cards and copy 2 out; copies 1 and 3 in almirah
// A (3 the last tag), copy 4 in almirah B.
bool addFixture()
{
    // Copy 2's issue is dated today and due five days later, so the loan is current.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString due = QDate::currentDate().addDays(5).toString(Qt::ISODate);
    // Run in order, since later rows use the ids of earlier ones. Member 101 has 3 cards issued
    // and 2 available, the third holding copy 2; almirah A's last tag is 3 and B's is 1.
    const QList<QPair<QString, QVariantList>> rows{
        {"insert into subjects (subid,subname) values (1,'FICTION')", {}},
        {"insert into author (authorid,name) values (1,'PREMCHAND')", {}},
        {"insert into publisher (publisherid,name) values (1,'RUPA')", {}},
        {"insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true)", {}},
        {"insert into almirah (almirahno,lasttagno) values ('A',3),('B',1)", {}},
        {"insert into book (accessionno,titleid,authorid,publisherid,subject,edition,price,inenglish,almirahno,tagno,"
         "statusid) values (1,1,1,1,'FICTION','FIRST',250,true,'A',1,'I'),(2,1,1,1,'FICTION','FIRST',250,true,'A',2,'O'),"
         "(3,1,1,1,'FICTION','FIRST',250,true,'A',3,'I'),(4,1,1,1,'FICTION','FIRST',250,true,'B',1,'I')",
         {}},
        {"insert into libmember (memberid,name,title,issuedt,deposit,cardsissued,cardsavailable,cardsreturned,"
         "cardslost,refund,city,state,phone,months) values ('101','ARORA','MR.','2024-01-02',300,3,2,0,0,0,'JAIPUR',"
         "'RAJASTHAN','2223',12)",
         {}},
        {"insert into cardsissued (memberid,cardsissued,issuedt,deposit) values ('101',3,'2024-01-02',300)", {}},
        {"insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (2,'101',?,?)", {today, due}},
    };
    // Stops at the first failing statement, with a warning that names it.
    for (const auto &[sql, binds] : rows) {
        const DbResult r = Db::exec(sql, binds);
        if (!r.ok) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
            return false;
        }
    }
    return true;
}

// Whether the file is whole, and every row of every table, as another
// program reading the file sees them.
QStringList fileContents(const QString &file)
{
    // One line for integrity, then one line per row, ordered by rowid so that two snapshots
    // compare line by line. A table that cannot be read adds an error line instead of ending the
    // list.
    QStringList out;
    if (!Db::open(kCheck, file))
        return {QStringLiteral("cannot open ") + file};
    out << QStringLiteral("integrity: ") + Db::scalar(QStringLiteral("pragma integrity_check"), {}, kCheck).toString();
    for (const QString &table : Schema::tableNames()) {
        const Recordset rs = Db::query(QStringLiteral("select * from %1 order by rowid").arg(table), {}, kCheck);
        if (rs.failed())
            out << table + QStringLiteral(": ") + rs.error();
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList values;
            for (const QVariant &v : rs.rowAt(r))
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << table + QStringLiteral(": ") + values.join(QLatin1Char('|'));
        }
    }
    Db::close(kCheck);
    return out;
}

// -1 when the file cannot be opened or the query fails, so it can be told apart from a count of 0.
qint64 countOnFile(const QString &file, const QString &sql)
{
    if (!Db::open(kCheck, file))
        return -1;
    bool ok = false;
    const qint64 n = Db::scalar(sql, {}, kCheck, &ok).toLongLong();
    Db::close(kCheck);
    return ok ? n : -1;
}

// Found by object name anywhere under w; a warning names any control that is not found.
template <class T>
T *control(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

// Focus comes first so that the Return key goes to this box.
void enter(QWidget *w, const char *box, const QString &text)
{
    QLineEdit *e = control<QLineEdit>(w, box);
    e->setFocus();
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
}

// One desk action, made ready up to its last click.
struct DeskAction
{
    std::unique_ptr<QWidget> window;
    // The action's last click; the fault goes on just before it.
    QPushButton *button = nullptr;
    QString doneMessage;             // shown when done; empty when the window shows it otherwise
    std::function<bool()> showsDone; // the window shows the action as done
    QString written;                 // counts 1 on the file once the action is written
};

// Opens member 101 and types 1 into the count. Issue also types a deposit of 100, so cards go 3 to
// 4, available 2 to 3 and deposit 300 to 400. Return gives 1 returned, available 2 to 1 and refund
// 100.
DeskAction cardAction(const char *option, const char *field, const char *button, const char *done,
                      const char *written)
{
    DeskAction a;
    auto *w = new Frmcardret;
    a.window.reset(w);
    w->show();
    enter(w, "txtmemberid", QStringLiteral("101"));
    control<QRadioButton>(w, option)->setChecked(true);
    QTest::keyClicks(control<QLineEdit>(w, field), QStringLiteral("1"));
    // qstrcmp compares the C strings by content.
    if (qstrcmp(option, "ChkIssue") == 0)
        QTest::keyClicks(control<QLineEdit>(w, "txtDeposit"), QStringLiteral("100"));
    a.button = control<QPushButton>(w, button);
    a.doneMessage = QLatin1String(done);
    // A transaction done empties the count, so it cannot be clicked twice.
    QLineEdit *count = control<QLineEdit>(w, field);
    a.showsDone = [count] { return count->text().isEmpty(); };
    a.written = QLatin1String(written);
    return a;
}

// A name that matches no branch gives an action with a null button, which the tests'
// QVERIFY(desk.button) stops.
DeskAction makeAction(const QString &name)
{
    if (name == QLatin1String("card issue"))
        return cardAction("ChkIssue", "TxtCardIssued", "CmdIssue", "Issue done",
                          "select count(*) from libmember m where memberid = '101' and cardsissued = 4"
                          " and cardsavailable = 3 and deposit = 400"
                          " and (select count(*) from cardsissued c where c.memberid = m.memberid) = 2");
    if (name == QLatin1String("card return"))
        return cardAction("ChkReturn", "txtcardreturn", "CmdReturn", "return done",
                          "select count(*) from libmember m where memberid = '101' and cardsreturned = 1"
                          " and cardsavailable = 1 and refund = 100"
                          " and (select count(*) from cardsreturned r where r.memberid = m.memberid) = 1");

    DeskAction a;
    // No doneMessage here: the window reports a save in its status label. It counts as done when
    // that label ends in " saved." or the name box is emptied.
    if (name == QLatin1String("member save")) {
        auto *w = new FrmMember;
        a.window.reset(w);
        w->show();
        control<QPushButton>(w, "cmdadd")->click();
        control<QLineEdit>(w, "txtname")->setText(QStringLiteral("KAPOOR"));
        control<QLineEdit>(w, "txtcardissue")->setText(QStringLiteral("2"));
        control<QLineEdit>(w, "txtDeposit")->setText(QStringLiteral("200"));
        a.button = control<QPushButton>(w, "cmdsave");
        QLabel *status = control<QLabel>(w, "LblStatus");
        QLineEdit *typed = control<QLineEdit>(w, "txtname");
        a.showsDone = [status, typed] { return status->text().endsWith(QLatin1String(" saved.")) || typed->text().isEmpty(); };
        a.written = QStringLiteral("select count(*) from libmember where name = 'KAPOOR' and cardsissued = 2"
                                   " and cardsavailable = 2 and deposit = 200");
    } else if (name == QLatin1String("purchase save")) {
        // One list line adds accession 10 to almirah B, whose last tag 1 becomes 2, so the written
        // check looks for tag 2.
        auto *w = new FrmBookPurchase;
        a.window.reset(w);
        w->show();
        control<QComboBox>(w, "CmbVendor")->setEditText(QStringLiteral("ARYA"));
        control<QLineEdit>(w, "TxtBill")->setText(QStringLiteral("B-7"));
        control<QLineEdit>(w, "TxtAccNo")->setText(QStringLiteral("10"));
        control<QRadioButton>(w, "OptTitle1")->setChecked(true);
        control<QComboBox>(w, "CmbTitleEng")->setEditText(QStringLiteral("GABAN"));
        control<QComboBox>(w, "CmbAuthor")->setEditText(QStringLiteral("PREMCHAND"));
        control<QComboBox>(w, "CmbPublisher")->setEditText(QStringLiteral("RUPA"));
        control<QComboBox>(w, "CmbSubject")->setEditText(QStringLiteral("FICTION"));
        control<QLineEdit>(w, "TxtPrice")->setText(QStringLiteral("120"));
        control<QLineEdit>(w, "TxtAlmirahNo")->setText(QStringLiteral("B"));
        control<QPushButton>(w, "CmdToList")->click();
        a.button = control<QPushButton>(w, "CmdSave");
        // Saved lines leave the list.
        a.showsDone = [w] { return w->lineCount() == 0; };
        a.written = QStringLiteral("select count(*) from book b join booktitle t on t.titleid = b.titleid"
                                   " where b.accessionno = 10 and t.name = 'GABAN' and b.almirahno = 'B' and b.tagno = 2"
                                   " and (select lasttagno from almirah where almirahno = 'B') = 2");
    } else if (name == QLatin1String("book issue") || name == QLatin1String("book return")) {
        // Member 101 starts with lblFree showing "2". Issuing copy 1 leaves 1 card available;
        // returning copy 2 leaves 3.
        auto *w = new FrmIssueBook;
        a.window.reset(w);
        w->show();
        enter(w, "TxtMemberId", QStringLiteral("101"));
        QLabel *free = control<QLabel>(w, "lblFree");
        if (name == QLatin1String("book issue")) {
            enter(w, "TxtAccession", QStringLiteral("1"));
            a.button = control<QPushButton>(w, "cmdIssueBook");
            a.doneMessage = QStringLiteral("ISSUE DONE");
            QLineEdit *accession = control<QLineEdit>(w, "TxtAccession");
            a.showsDone = [free, accession] { return free->text() != QLatin1String("2") || accession->text().isEmpty(); };
            a.written = QStringLiteral("select count(*) from book where accessionno = 1 and statusid = 'O'"
                                       " and (select count(*) from bookissue where accessionno = 1 and memberid = '101'"
                                       " and returndt is null) = 1"
                                       " and (select cardsavailable from libmember where memberid = '101') = 1");
        } else {
            FlexGrid *grid = control<FlexGrid>(w, "MSFMember");
            // Clicks the centre of the first cell, which selects the row of copy 2, the copy that
            // is out.
            const QModelIndex first = grid->model()->index(0, 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
            a.button = control<QPushButton>(w, "cmdreturn");
            a.doneMessage = QStringLiteral("Return Done");
            a.showsDone = [free, grid] { return free->text() != QLatin1String("2") || grid->textMatrix(1, 1) != QLatin1String("2"); };
            a.written = QStringLiteral("select count(*) from book where accessionno = 2 and statusid = 'I'"
                                       " and (select count(*) from bookissue where accessionno = 2 and returndt is null) = 0"
                                       " and (select cardsavailable from libmember where memberid = '101') = 3");
        }
    } else if (name == QLatin1String("book move") || name == QLatin1String("mark lost")) {
        auto *w = new FrmQuery;
        a.window.reset(w);
        w->show();
        // Back to searching once done.
        a.showsDone = [w] { return w->isSearching(); };
        if (name == QLatin1String("book move")) {
            // Copy 3 holds A's last tag, so moving it to B takes A from 3 to 2 and B from 1 to 2.
            enter(w, "TxtAccession", QStringLiteral("3"));
            QLineEdit *almirah = control<QLineEdit>(w, "TxtAlmirah");
            almirah->selectAll();
            QTest::keyClicks(almirah, QStringLiteral("B"));
            a.button = control<QPushButton>(w, "CmdSave");
            a.doneMessage = QStringLiteral("Book Detail Updated");
            // The last tag of A comes back; B gives its next one.
            a.written = QStringLiteral("select count(*) from book where accessionno = 3 and almirahno = 'B' and tagno = 2"
                                       " and (select lasttagno from almirah where almirahno = 'A') = 2"
                                       " and (select lasttagno from almirah where almirahno = 'B') = 2");
        } else {
            // Copy 4 is marked lost: its status becomes 'L' and one booklost row is added.
            enter(w, "TxtAccession", QStringLiteral("4"));
            a.button = control<QPushButton>(w, "CmdLost");
            a.doneMessage = QStringLiteral("Book Lost");
            a.written = QStringLiteral("select count(*) from book where accessionno = 4 and statusid = 'L'"
                                       " and (select count(*) from booklost where accessionno = 4) = 1");
        }
    }
    return a;
}

// Also the order of the data rows.
const char *const kActions[] = {"card issue", "card return", "member save", "purchase save",
                                "book issue", "book return", "book move", "mark lost"};

// Texts the windows show on success; a purchase save is known by " saved, accession " inside its
// line. Any of them in a faulted run means the window claimed a success.
bool isDoneMessage(const QString &text)
{
    static const QStringList done{"Issue done", "return done", "Lost card entry done", "ISSUE DONE", "Return Done",
                                  "Book Detail Updated", "Book Lost"};
    return done.contains(text) || text.contains(QLatin1String(" saved, accession "));
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a Fault.
Q_DECLARE_METATYPE(Fault)

class TestDeskFaults : public QObject
{
    Q_OBJECT

private slots:
    // Runs on the file alone.
    void initTestCase()
    {
        if (TestHome::onServer())
            QSKIP("faults of a library file (read-only, locked, deleted)");
    }
    void actionUnderFault_data();
    void actionUnderFault();
    void diskFillsPartWay_data();
    void diskFillsPartWay();
};

// Eight actions times six faults give 48 rows, each named "action, fault".
void TestDeskFaults::actionUnderFault_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Fault>("fault");
    const QList<QPair<const char *, Fault>> faults{
        {"read-only file", Fault::ReadOnlyFile},
        {"read-only connection", Fault::ReadOnlyConnection},
        {"write lock of another desk", Fault::WriteLock},
        {"exclusive lock of another desk", Fault::ExclusiveLock},
        {"file deleted while open", Fault::FileDeleted},
        {"disk full", Fault::DiskFull},
    };
    for (const char *action : kActions) {
        for (const auto &[faultName, fault] : faults)
            QTest::addRow("%s, %s", action, faultName) << QString::fromLatin1(action) << fault;
    }
}

void TestDeskFaults::actionUnderFault()
{
    QFETCH(QString, action);
    QFETCH(Fault, fault);
    TestHome home;
    QVERIFY(home.isValid());
    FaultMaker maker(fault);
    QString why;
    // Prepare comes before the fixture, because a full disk moves the library and the fixture must
    // be written to the moved file.
    if (!maker.prepare(home.path(), &why))
        QSKIP(qPrintable(why));
    QVERIFY(addFixture());
    const QString file = libraryFile();
    DeskAction desk = makeAction(action);
    QVERIFY(desk.button);
    QVERIFY(desk.button->isEnabled());
    // The set-up alone must have shown no message.
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join(QLatin1Char('\n'))));
    QVERIFY(!desk.showsDone());
    // Taken before the fault, to compare with the file once the fault is gone.
    const QStringList before = fileContents(file);

    bool impossible = false;
    const bool applied = maker.apply(&why, &impossible);
    // Only the read-only file fault can set impossible, when this machine offers no way to make
    // it.
    if (impossible)
        QSKIP(qPrintable(why));
    QVERIFY2(applied, qPrintable(why));
    if (!maker.how().isEmpty())
        qInfo("read-only through the %s", qPrintable(maker.how()));
    desk.button->click();
    // Message boxes and status lines are both counted as told.
    const QStringList told = home.messageTexts() + home.statusLines;
    QVERIFY2(!told.isEmpty(), "nothing was said");
    bool explained = false;
    for (const QString &text : told) {
        QVERIFY2(!isDoneMessage(text), qPrintable(told.join(QLatin1Char('\n'))));
        // At least one text must carry the engine's words; none may be a done message.
        explained = explained || text.contains(maker.engineText());
    }
    QVERIFY2(explained, qPrintable(told.join(QLatin1Char('\n'))));
    QVERIFY2(!desk.showsDone(), "the window shows the action as done");

    // The fault is removed before the file is read, so the checks see it as another program would.
    QVERIFY2(maker.remove(&why), qPrintable(why));
    QCOMPARE(fileContents(file), before);
    // Nothing of the action may be on the file.
    QCOMPARE(countOnFile(file, desk.written), 0);

    // The same click in the same window now does it.
    home.clearMessages();
    QVERIFY(desk.button->isEnabled());
    desk.button->click();
    // The retry may show no box starting with "Error".
    for (const QString &text : home.messageTexts())
        QVERIFY2(!text.startsWith(QLatin1String("Error")), qPrintable(text));
    if (!desk.doneMessage.isEmpty())
        QVERIFY2((home.messageTexts() + home.statusLines).contains(desk.doneMessage),
                 qPrintable(home.messageTexts().join(QLatin1Char('\n'))));
    QVERIFY(desk.showsDone());
    // Exactly one match: the action was written once.
    QCOMPARE(countOnFile(file, desk.written), 1);
}

void TestDeskFaults::diskFillsPartWay_data()
{
    QTest::addColumn<QString>("action");
    // One row per action, named after it.
    for (const char *action : kActions)
        QTest::newRow(action) << QString::fromLatin1(action);
}

// The disk fills at every point of the action's writes in turn, a page of
// room more each time: the action is done whole or not at all, and the
// window says which.
void TestDeskFaults::diskFillsPartWay()
{
    QFETCH(QString, action);
    TestHome home;
    QVERIFY(home.isValid());
    FaultMaker maker(Fault::DiskFull);
    QString why;
    if (!maker.prepare(home.path(), &why))
        QSKIP(qPrintable(why));
    QVERIFY(addFixture());
    const QString file = libraryFile();
    DeskAction desk = makeAction(action);
    QVERIFY(desk.button && desk.button->isEnabled());
    const QStringList before = fileContents(file);
    // Counts the rounds in which the disk was too full.
    int refused = 0;
    bool impossible = false;
    // Each round leaves pages free, clicks and removes the filler; the first round with no failure
    // must be a whole success and ends the loop. If 3 pages suffice, refused ends at 2.
    for (int pages = 1; pages <= 32; ++pages) {
        home.clearMessages();
        maker.setFreePages(pages);
        QVERIFY2(maker.apply(&why, &impossible), qPrintable(why));
        desk.button->click();
        const QStringList told = home.messageTexts() + home.statusLines;
        QVERIFY2(maker.remove(&why), qPrintable(why));
        // A failure is known by a text starting "Error :" or holding the engine's disk-full words.
        const bool failed = std::any_of(told.cbegin(), told.cend(), [&maker](const QString &t) {
            return t.startsWith(QLatin1String("Error :")) || t.contains(maker.engineText());
        });
        const QString at = QStringLiteral("%1 pages free: ").arg(pages) + told.join(QLatin1Char('\n'));
        if (!failed) {
            QVERIFY2(desk.showsDone(), qPrintable(at));
            if (!desk.doneMessage.isEmpty())
                QVERIFY2(told.contains(desk.doneMessage), qPrintable(at));
            QCOMPARE(countOnFile(file, desk.written), 1);
            break;
        }
        ++refused;
        QVERIFY2(!desk.showsDone(), qPrintable(at));
        for (const QString &text : told)
            QVERIFY2(!isDoneMessage(text), qPrintable(at));
        QVERIFY2(told.join(QLatin1Char(' ')).contains(maker.engineText()), qPrintable(at));
        // After every refusal the file must equal the snapshot: nothing half written.
        QCOMPARE(fileContents(file), before);
        // The button stays usable for the next round.
        QVERIFY2(desk.button->isEnabled(), qPrintable(at));
    }
    // The disk was too full for it at first, and then it went through.
    QVERIFY(refused > 0);
    // Fails if all 32 rounds were refused, since the count is then still 0.
    QCOMPARE(countOnFile(file, desk.written), 1);
}

// QTEST_MAIN makes the application and runs the private slots in order, each data row in turn.
QTEST_MAIN(TestDeskFaults)
#include "tst_deskfaults.moc"
