#pragma once

#include "widgets/datefield.h"

#include <QDate>
#include <QString>

class QAbstractItemModel;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTreeView;
class QWidget;

// Small builders for the controls every task window lays out, each named
// after its control so tests and rights find it.
QLineEdit *MakeLineEdit(QWidget *parent, const char *name);
// The large centred heading at the top of a task window.
QLabel *MakeHeading(QWidget *parent, const char *name, const QString &text);
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption);
// Date pickers (DateField) take dates as people type them and show dd/mm/yyyy
// whatever the machine's locale. A window settles their typed text before it
// reads them (SettleDateFields).
QDateEdit *MakeDateEdit(QWidget *parent, const char *name, const QDate &date = QDate::currentDate());
// A read-only list of rows over a model (no item objects per row).
QTreeView *MakeListView(QWidget *parent, const char *name, QAbstractItemModel *model);

// A progress window for a long job, with a Cancel button. It keeps other
// windows from being used meanwhile and appears only when the job runs past
// half a second, so short jobs never flash it.
QProgressDialog *MakeProgressDialog(QWidget *parent, const char *name, const QString &label);

// A scan (or typed number) the desk refuses: a beep, and the field flashes
// red for a moment so a busy desk sees which box refused it. The field's
// "refused" property is true while it shows.
void RefuseScan(QWidget *field);
