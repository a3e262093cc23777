// One desk of a race: works a window of the library in a data home up to its
// last click, says "ready", waits for a line on its input (the other desks
// get theirs at the same moment), clicks, says "waiting" the first time it
// waits for another desk's lock, and tells what the operator was shown
// ("message <text>") and how it ended ("outcome done" or "outcome refused").
//
//   racedriver HOME SCENARIO DESK
//
// SCENARIO names the race (see scenarios()); DESK (0, 1, 2...) picks this
// desk's part in it.

#include "books/frmbookpurchase.h"
#include "books/frmquery.h"
#include "circulation/frmissuebook.h"
#include "data/database.h"
#include "data/globals.h"
#include "masters/frmauthor.h"
#include "members/frmmember.h"
#include "shell/apphome.h"
#include "widgets/message.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QStringList shownMessages;

template <class T>
T *control(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(3);
    }
    return c;
}

void show(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

void enter(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A desk made ready up to its last step: `go` takes that step and tells
// whether the window showed it done.
struct Desk
{
    std::unique_ptr<QWidget> window;
    std::function<bool()> go;
};

// Issue a copy to a member in the book transactions window.
Desk issue(const QString &member, const QString &copy)
{
    auto *w = new FrmIssueBook;
    show(w);
    enter(control<QLineEdit>(w, "TxtMemberId"), member);
    enter(control<QLineEdit>(w, "TxtAccession"), copy);
    QPushButton *button = control<QPushButton>(w, "cmdIssueBook");
    return {std::unique_ptr<QWidget>(w), [button] {
                button->click();
                return shownMessages.contains(QStringLiteral("ISSUE DONE"));
            }};
}

// A new member; a desk told its proposed id was taken meanwhile saves again,
// as the message asks, at most as often as there are desks.
Desk newMember(int desk)
{
    auto *w = new FrmMember;
    show(w);
    control<QPushButton>(w, "cmdadd")->click();
    QTest::keyClicks(control<QLineEdit>(w, "txtname"), QStringLiteral("RACER %1").arg(desk));
    QTest::keyClicks(control<QLineEdit>(w, "txtcardissue"), QStringLiteral("1"));
    QTest::keyClicks(control<QLineEdit>(w, "txtDeposit"), QStringLiteral("100"));
    QPushButton *save = control<QPushButton>(w, "cmdsave");
    QLabel *status = control<QLabel>(w, "LblStatus");
    return {std::unique_ptr<QWidget>(w), [save, status] {
                for (int attempt = 0; attempt < 3; ++attempt) {
                    save->click();
                    if (status->text().endsWith(QLatin1String(" saved.")))
                        return true;
                }
                return false;
            }};
}

// A bill of copies into almirah R, accession numbers of its own; a line
// is saved at a time, so the desks' lines interleave.
constexpr int kBillLines = 8;
Desk purchase(int desk)
{
    auto *w = new FrmBookPurchase;
    show(w);
    control<QComboBox>(w, "CmbVendor")->setEditText(QStringLiteral("ARYA"));
    control<QLineEdit>(w, "TxtBill")->setText(QStringLiteral("RACE-%1").arg(desk));
    for (int i = 0; i < kBillLines; ++i) {
        control<QLineEdit>(w, "TxtAccNo")->setText(QString::number(100 + 10 * desk + i));
        control<QRadioButton>(w, "OptTitle1")->setChecked(true);
        control<QComboBox>(w, "CmbTitleEng")->setEditText(QStringLiteral("GODAN"));
        control<QComboBox>(w, "CmbAuthor")->setEditText(QStringLiteral("PREMCHAND"));
        control<QComboBox>(w, "CmbPublisher")->setEditText(QStringLiteral("RUPA"));
        control<QComboBox>(w, "CmbSubject")->setEditText(QStringLiteral("FICTION"));
        control<QLineEdit>(w, "TxtPrice")->setText(QStringLiteral("100"));
        control<QLineEdit>(w, "TxtAlmirahNo")->setText(QStringLiteral("R"));
        control<QPushButton>(w, "CmdToList")->click();
    }
    QPushButton *save = control<QPushButton>(w, "CmdSave");
    return {std::unique_ptr<QWidget>(w), [w, save] {
                save->click();
                return w->lineCount() == 0;
            }};
}

// A copy of almirah A moved into almirah B in Find and Update.
Desk move(const QString &copy)
{
    auto *w = new FrmQuery;
    show(w);
    enter(control<QLineEdit>(w, "TxtAccession"), copy);
    QLineEdit *almirah = control<QLineEdit>(w, "TxtAlmirah");
    almirah->setFocus();
    almirah->selectAll();
    QTest::keyClicks(almirah, QStringLiteral("B"));
    QPushButton *save = control<QPushButton>(w, "CmdSave");
    return {std::unique_ptr<QWidget>(w), [save] {
                save->click();
                // "\rTag No. N" follows when another desk took the tag shown.
                return std::any_of(shownMessages.cbegin(), shownMessages.cend(), [](const QString &m) {
                    return m.startsWith(QLatin1String("Book Detail Updated"));
                });
            }};
}

// Names typed into the authors list one after another, each confirmed with
// Enter; done when every one was added here.
Desk authors(const QStringList &names)
{
    auto *w = new FrmAuthor;
    show(w);
    QLineEdit *box = control<QLineEdit>(w, "TxtName");
    box->setFocus();
    return {std::unique_ptr<QWidget>(w), [box, names] {
                bool all = true;
                for (const QString &name : names) {
                    box->clear();
                    QTest::keyClicks(box, name);
                    QTest::keyClick(box, Qt::Key_Return);
                    all = all && box->text().isEmpty();
                }
                return all;
            }};
}

QStringList authorNames(const QString &stem)
{
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << stem + QString::number(i);
    return names;
}

Desk prepare(const QString &scenario, int desk)
{
    const QString nth = QString::number(desk);
    if (scenario == QLatin1String("same-copy"))
        return issue(QString::number(101 + desk), QStringLiteral("1"));
    if (scenario == QLatin1String("last-card"))
        return issue(QStringLiteral("101"), QString::number(1 + desk));
    if (scenario == QLatin1String("new-members"))
        return newMember(desk);
    if (scenario == QLatin1String("purchase-bills"))
        return purchase(desk);
    if (scenario == QLatin1String("moves-into-one-almirah"))
        return move(QString::number(1 + desk));
    if (scenario == QLatin1String("same-author"))
        return authors(authorNames(QStringLiteral("RACE AUTHOR ")));
    if (scenario == QLatin1String("new-authors"))
        return authors(authorNames(QStringLiteral("RACE AUTHOR %1-").arg(nth)));
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: racedriver HOME SCENARIO DESK\n");
        return 2;
    }
    if (!PrepareHome(QString::fromLocal8Bit(argv[1])))
        return 1;
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    QString error;
    if (!OpenLibraryDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    setMessageHandler([](const MessageRecord &m) {
        shownMessages << m.text;
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
    Desk desk = prepare(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    if (!desk.go) {
        std::fprintf(stderr, "unknown race %s\n", argv[2]);
        return 2;
    }
    // What the preparation showed is no part of the race.
    shownMessages.clear();
    bool announced = false;
    setDataBusyHook([&announced](bool busy) {
        if (busy && !announced) {
            announced = true;
            std::printf("waiting\n");
            std::fflush(stdout);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const bool done = desk.go();
    for (const QString &text : std::as_const(shownMessages))
        std::printf("message %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::printf("outcome %s\n", done ? "done" : "refused");
    std::fflush(stdout);
    return 0;
}
