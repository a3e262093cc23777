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
};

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
    const MessageRecord rec{text, title, question ? MsgButtons::YesNo : MsgButtons::Ok, MsgIcon::Question};
    QCOMPARE(IsDestructiveQuestion(rec), destructive);
}

void TestMessage::enterOnDeleteQuestionAnswersNo()
{
    setMessageHandler({});
    bool sawBox = false;
    QTimer::singleShot(0, this, [&sawBox] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        sawBox = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    const MsgAnswer answer = ShowMessage(QStringLiteral("Are you sure about deleting author PREMCHAND"),
                                         QStringLiteral("Delete Confirmation"), MsgButtons::YesNo, MsgIcon::Question);
    QVERIFY(sawBox);
    QCOMPARE(answer, MsgAnswer::No);
}

QTEST_MAIN(TestMessage)
#include "tst_message.moc"
