/*
 * Builds the stock controls a window lays out, each given an object name. The list view builder
 * also sizes the columns and the view's minimum width to the model, and fits again after model
 * resets, layout changes and inserted rows. RefuseScan beeps and flashes a field red.
 */
#include "widgets/controls.h"

#include "widgets/datefield.h"
#include "widgets/message.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

QLineEdit *MakeLineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel *MakeHeading(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    // The heading is bold at 1.6 times the default point size.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QDateEdit *MakeDateEdit(QWidget *parent, const char *name, const QDate &date)
{
    // Returned as a QDateEdit, but the object is a DateField, so SettleDateFields finds it among
    // the window's children.
    auto *d = new DateField(date, parent);
    d->setObjectName(QLatin1String(name));
    return d;
}

QTreeView *MakeListView(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *v = new QTreeView(parent);
    v->setObjectName(QLatin1String(name));
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setItemsExpandable(false);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(model);
    // Columns as wide as their heading and the rows first shown (a sample,
    // so 100,000 rows cost nothing), the last one taking the rest.
    QHeaderView *header = v->header();
    header->setStretchLastSection(true);
    header->setResizeContentsPrecision(500);
    auto fit = [v] {
        if (!v->model())
            return;
        const int columns = v->model()->columnCount();
        // The last column is not resized to contents; it stretches to fill the view.
        for (int c = 0; c + 1 < columns; ++c)
            v->resizeColumnToContents(c);
        // The window opens wide enough to show every column without
        // scrolling, up to what a 1024-pixel screen leaves beside the side bar.
        constexpr int kWidest = 860;
        // Starts from the frame on both sides plus a vertical scroll bar's width, so a scroll bar
        // that appears does not cover the last column.
        int needed = 2 * v->frameWidth() + v->verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < columns; ++c)
            needed += c + 1 < columns ? v->header()->sectionSize(c) : v->header()->sectionSizeHint(c);
        // The minimum width only grows: a later fit with fewer or narrower columns never shrinks
        // it.
        if (needed > v->minimumWidth())
            v->setMinimumWidth(std::min(needed, kWidest));
    };
    if (model) {
        // Once per burst of changes, not once per inserted row.
        auto *pending = new QTimer(v);
        // A zero-interval single-shot timer: a start before it fires restarts it, so a burst of
        // signals within one pass of the event loop runs fit once.
        pending->setSingleShot(true);
        pending->setInterval(0);
        QObject::connect(pending, &QTimer::timeout, v, fit);
        auto later = [pending] { pending->start(); };
        // The timer is the context of these connections and a child of the view, so they go when
        // the view goes.
        QObject::connect(model, &QAbstractItemModel::modelReset, pending, later);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, pending, later);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, pending, later);
        // The first fit runs at once, for the rows already in the model.
        fit();
    }
    return v;
}

QProgressDialog *MakeProgressDialog(QWidget *parent, const char *name, const QString &label)
{
    // A range of 0 to 0 shows a busy indicator until the caller sets a range.
    auto *d = new QProgressDialog(label, QStringLiteral("&Cancel"), 0, 0, parent);
    d->setObjectName(QLatin1String(name));
    d->setWindowTitle(kAppTitle);
    d->setWindowModality(Qt::ApplicationModal);
    d->setMinimumDuration(500);
    // With auto close and auto reset off, the dialog stays up at its maximum until the caller
    // closes it.
    d->setAutoClose(false);
    d->setAutoReset(false);
    return d;
}
void RefuseScan(QWidget *field)
{
    QApplication::beep();
    // The beep sounds every time; the flash is skipped while one already shows, so "was" is never
    // taken from the red palette.
    if (!field || field->property("refused").toBool())
        return;
    const QPalette was = field->palette();
    QPalette red = was;
    red.setColor(QPalette::Base, QColor(0xff, 0xc8, 0xc8));
    red.setColor(QPalette::Window, QColor(0xff, 0xc8, 0xc8));
    field->setPalette(red);
    field->setProperty("refused", true);
    // The field is the timer's context, so if it is destroyed within the 800 ms the restore never
    // runs.
    QTimer::singleShot(800, field, [field, was] {
        field->setPalette(was);
        field->setProperty("refused", false);
    });
}
