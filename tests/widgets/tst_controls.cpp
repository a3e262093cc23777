#include "widgets/controls.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void listColumnsFitTheirText();
};

// Names and headings are not cut: each column is at least as wide as its
// heading and its longest text, and the last one takes the rest.
void TestControls::listColumnsFitTheirText()
{
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Membership Date"), QStringLiteral("Name"),
                                     QStringLiteral("Id")});
    QWidget window;
    window.resize(700, 300);
    QTreeView *view = MakeListView(&window, "lvwMember", &model);
    view->resize(700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString longName = QStringLiteral("RAMESH SHARMA SON OF SURESH CHANDRA SHARMA");
    model.appendRow({new QStandardItem(QStringLiteral("12/03/2005")), new QStandardItem(longName),
                     new QStandardItem(QStringLiteral("101"))});
    const QFontMetrics fm(view->font());
    QTRY_VERIFY(view->columnWidth(1) > fm.horizontalAdvance(longName));
    const QFontMetrics hm(view->header()->font());
    QVERIFY(view->columnWidth(0) > hm.horizontalAdvance(QStringLiteral("Membership Date")));
    QVERIFY(view->header()->stretchLastSection());
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
