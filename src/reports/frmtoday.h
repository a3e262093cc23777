#pragma once

#include <QDate>
#include <QMap>
#include <QWidget>

class QChartView;
class QGridLayout;
class QLabel;
class QPushButton;

// The desk's day at a glance: issued and returned today, books out, overdue
// now, new members this month and cash taken today; issues and returns of
// the last 30 days, loans a month over a year, and the ten titles most lent
// this year. Each figure opens the list behind it.
class FrmToday : public QWidget
{
    Q_OBJECT
public:
    explicit FrmToday(QWidget *parent = nullptr);

    // Reads every figure again; false when one could not be read (shown).
    bool refresh();
    // A figure by its name ("issued", "returned", "out", "overdue",
    // "members", "cash"), as shown.
    QString figure(const QString &name) const;
    QStringList topTitles() const { return m_top; }

private:
    void setupUi();
    QPushButton *addFigure(QGridLayout *grid, int row, int column, const char *name, const QString &caption,
                           const QString &window);
    void showCharts(const QMap<QDate, int> &issues, const QMap<QDate, int> &returns, const QList<int> &months,
                    const QDate &firstMonth);

    QMap<QString, QPushButton *> m_figures;
    QLabel *lblCash;
    QChartView *m_daily = nullptr;
    QChartView *m_monthly = nullptr;
    QLabel *lblTop;
    QStringList m_top;
};
