#pragma once

#include "data/clock.h"

#include <QDate>
#include <QDateEdit>

// A date as people type it: d/m/yyyy, dd/mm/yyyy, ddmmyyyy, d-m-yy or
// d.m.yyyy, shown as dd/mm/yyyy, with the calendar pop-up.
//
// The text is edited as in a line edit: entering the field by Tab selects all
// of it, so typing replaces the whole date; Tab and Shift+Tab leave the field;
// the arrow keys step the day, month or year under the cursor.
//
// What is typed becomes the date when it is settled: on Enter, on leaving the
// field, or when the window acts (SettleDateFields). Until then date() keeps
// the last settled date, so a window reads a date only after settling. A text
// that is no date, or one outside the field's range, is refused with a message
// on Enter, on Tab and when the window acts; left by the mouse it stays as
// typed, never silently replaced by the old date.
class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QDate &date = QDate::currentDate(), QWidget *parent = nullptr);

    // Reads a typed date; an invalid QDate when the text is no date.
    // Two-digit years fall within the hundred years ending 20 years from now.
    static QDate parse(const QString &text, const QDate &today = Today());

    // What is wrong with the typed text, or empty when it is a date in range.
    QString problem() const;

    // Makes the typed text the date (and shows it as dd/mm/yyyy). A text
    // that is no date is refused: the message is shown, the field keeps the
    // text and takes the focus with all of it selected, and false comes back.
    bool settle();

    // A field that may be left blank (a date of birth nobody gave): blank
    // shows as nothing and reads as minimumDate(), which becomes 01/01/1900.
    void setBlankAllowed(bool allowed);
    bool blankAllowed() const;
    bool isBlank() const;
    void clearDate();

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    QString textFromDateTime(const QDateTime &dateTime) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool blankText(const QString &text) const;
};

// Settles the typed text of every date field in the window before it acts
// (button, access key, Enter, menu): a date becomes the field's date; a text
// that is no date stops the action: its message is shown, the focus goes to
// the field and false comes back. A disabled field shows its date again.
// Every window calls it before reading a date.
bool SettleDateFields(QWidget *window);
