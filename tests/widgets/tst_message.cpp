/*
 * Qt Test checks for the message helpers: which yes/no questions count as destructive and answer
 * No on Enter, routing file dialogs through an installed handler, and sizing a box so its title
 * fits. Tests that need a real box first clear the message handler, then arm a zero-delay
 * single-shot timer. The timer fires once the modal box's own event loop is running, finds the box
 * as the active modal widget and presses Return on it. A flag or measured value set inside the
 * timer proves a box actually appeared, so a run where none opened fails instead of checking an
 * answer nobody gave.
 */
#include "widgets/message.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestMessage : public QObject
{
    Q_OBJECT

private slots:
    void destructiveQuestionsDefaultToNo_data();
    void destructiveQuestionsDefaultToNo();
    void enterOnDeleteQuestionAnswersNo();
    void enterOnOverwriteQuestionAnswersNo_data();
    void enterOnOverwriteQuestionAnswersNo();
    void fileDialogsCanBeAnswered();
    void shortTextLeavesRoomForTheTitle();
};

// Three questions about deleting, exiting or marking lost are destructive, while a plain update
// question is not. The last row has deleting wording under a delete title but only an Ok button,
// so it shows that a box must be a question before it can be destructive.
void TestMessage::destructiveQuestionsDefaultToNo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("destructive");
    QTest::newRow("delete") << "Are you sure about deleting Subject POETRY" << "Delete Confirmation" << true << true;
    QTest::newRow("exit") << "Do You Want to Exit From Application" << "Exit Confirmation " << true << true;
    QTest::newRow("mark lost") << "Are you sure about marking lost book of Accession No. 12?" << kAppTitle << true
                               << true;
    QTest::newRow("update") << "Update Details?" << kAppTitle << true << false;
    QTest::newRow("ok message") << "Are you sure text in a plain message" << "Delete Confirmation" << false << false;
}

// Enter on a question that deletes or exits must answer No.
void TestMessage::destructiveQuestionsDefaultToNo()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, question);
    QFETCH(bool, destructive);
    // The icon is always Question; only the button set changes with the row.
    const MessageRecord rec{text, title, question ? MsgButtons::YesNo : MsgButtons::Ok, MsgIcon::Question};
    QCOMPARE(IsDestructiveQuestion(rec), destructive);
}

void TestMessage::enterOnDeleteQuestionAnswersNo()
{
    // Clearing the handler makes ShowMessage open a real QMessageBox, which the timer below needs
    // to find.
    setMessageHandler({});
    bool sawBox = false;
    QTimer::singleShot(0, this, [&sawBox] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        sawBox = true;
        // Return takes the box's default button, so the answer shows which button was the default.
        QTest::keyClick(box, Qt::Key_Return);
    });
    const MsgAnswer answer = ShowMessage(QStringLiteral("Are you sure about deleting author PREMCHAND"),
                                         QStringLiteral("Delete Confirmation"), MsgButtons::YesNo, MsgIcon::Question);
    QVERIFY(sawBox);
    QCOMPARE(answer, MsgAnswer::No);
}

// The same overwrite text runs twice: once through the caller-marked destructive helper and once
// as an ordinary question.
void TestMessage::enterOnOverwriteQuestionAnswersNo_data()
{
    QTest::addColumn<bool>("markedDestructive");
    QTest::newRow("marked by the caller") << true;
    QTest::newRow("plain question") << false;
}

// A question whose title and text say nothing of deleting is destructive
// when its caller says so, and Enter then answers No.
void TestMessage::enterOnOverwriteQuestionAnswersNo()
{
    QFETCH(bool, markedDestructive);
    setMessageHandler({});
    bool sawBox = false;
    QTimer::singleShot(0, this, [&sawBox] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        sawBox = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    const QString text = QStringLiteral("Database with name Library1.mdb already exists in the directory. "
                                        "Overwrite the database?");
    const bool yes = markedDestructive ? AskBeforeDestroying(text, QStringLiteral("File Already Exists"))
                                       : AskYesNo(text, QStringLiteral("File Already Exists"));
    QVERIFY(sawBox);
    // Enter gives No (false) when the question is marked destructive and Yes (true) otherwise, so
    // the expected answer is the negation of the flag.
    QCOMPARE(yes, !markedDestructive);
}

void TestMessage::fileDialogsCanBeAnswered()
{
    QList<FileDialogRequest> asked;
    // The handler records each request and returns a fixed path without showing any dialog.
    setFileDialogHandler([&asked](const FileDialogRequest &r) {
        asked << r;
        return QStringLiteral("/tmp/chosen.mdb");
    });
    QCOMPARE(AskFileName({FileDialogKind::Save, QStringLiteral("Back Up Library"), QStringLiteral("/tmp/x.mdb"),
                          QStringLiteral("Library files (*.mdb)")}),
             QStringLiteral("/tmp/chosen.mdb"));
    // The handler captures the local list by reference, so it is removed before that list goes out
    // of scope.
    setFileDialogHandler({});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, FileDialogKind::Save);
    QCOMPARE(asked.first().caption, QStringLiteral("Back Up Library"));
}

// A one-word message under a long title: the box is wide enough for the
// title and the title bar's buttons, so no window manager cuts it.
void TestMessage::shortTextLeavesRoomForTheTitle()
{
    setMessageHandler({});
    const QString title = QStringLiteral("Add Confirmation of a Long Title");
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        // The bold title's pixel width plus a 100-pixel allowance for the title bar's buttons is
        // the smallest width the box may have.
        needed = QFontMetrics(bold).horizontalAdvance(title) + 100;
        QTest::keyClick(box, Qt::Key_Return);
    });
    ShowMessage(QStringLiteral("Done"), title);
    // A zero here means the timer never found a box, so the width comparison would mean nothing.
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

QTEST_MAIN(TestMessage)
#include "tst_message.moc"
