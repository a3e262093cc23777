// Desk work for the crash tests: random desk actions on the library of a data
// home, through the program's own windows, until the process is killed.
//
//   crashdriver HOME SEED
//
// Prints "done <action>" after each action returned. New desk actions join
// the table in actions(): one entry, one function that works a window.

#include "books/frmbookpurchase.h"
#include "data/database.h"
#include "data/globals.h"
#include "members/frmcardret.h"
#include "members/frmmember.h"
#include "shell/apphome.h"
#include "widgets/message.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

QRandomGenerator rng;

template <class T>
T *control(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

QString anyMember()
{
    return Db::scalar(QStringLiteral("select memberid from libmember order by random() limit 1")).toString();
}

void show(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

void cardAction(const char *option, const char *field, const char *button, const QString &count)
{
    Frmcardret w;
    show(&w);
    QLineEdit *id = control<QLineEdit>(&w, "txtmemberid");
    id->setText(anyMember());
    QTest::keyClick(id, Qt::Key_Return);
    control<QRadioButton>(&w, option)->setChecked(true);
    QTest::keyClicks(control<QLineEdit>(&w, field), count);
    if (qstrcmp(button, "CmdIssue") == 0)
        QTest::keyClicks(control<QLineEdit>(&w, "txtDeposit"), QString::number(100 * count.toInt()));
    control<QPushButton>(&w, button)->click();
}

void memberSave()
{
    FrmMember w;
    show(&w);
    control<QPushButton>(&w, "cmdadd")->click();
    control<QLineEdit>(&w, "txtname")->setText(QStringLiteral("MEMBER %1").arg(rng.bounded(100000)));
    control<QLineEdit>(&w, "txtcardissue")->setText(QString::number(1 + rng.bounded(3)));
    control<QLineEdit>(&w, "txtDeposit")->setText(QStringLiteral("300"));
    control<QPushButton>(&w, "cmdsave")->click();
}

void purchaseSave()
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
}

struct Action
{
    const char *name;
    std::function<void()> run;
};

// Book issue and return, book move and mark lost join here as their windows land.
const QList<Action> &actions()
{
    static const QList<Action> table{
        {"card-issue", [] { cardAction("ChkIssue", "TxtCardIssued", "CmdIssue", QString::number(1 + rng.bounded(2))); }},
        {"card-return", [] { cardAction("ChkReturn", "txtcardreturn", "CmdReturn", QStringLiteral("1")); }},
        {"card-lost", [] { cardAction("ChkLost", "txtcardlost", "Cmdlost", QStringLiteral("1")); }},
        {"member-save", memberSave},
        {"purchase-save", purchaseSave},
    };
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crashdriver HOME SEED [ACTIONS]\n");
        return 2;
    }
    rng.seed(quint32(QByteArray(argv[2]).toUInt()));
    if (!PrepareHome(QString::fromLocal8Bit(argv[1])))
        return 1;
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    if (!OpenLibraryDatabase())
        return 1;
    const bool verbose = qEnvironmentVariableIsSet("CRASHDRIVER_VERBOSE");
    setMessageHandler([verbose](const MessageRecord &m) {
        if (verbose)
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
    const int limit = argc > 3 ? QByteArray(argv[3]).toInt() : -1;
    for (int n = 0; limit < 0 || n < limit; ++n) {
        const Action &a = actions().at(int(rng.bounded(actions().size())));
        a.run();
        std::printf("done %s\n", a.name);
        std::fflush(stdout);
    }
    return 0;
}
