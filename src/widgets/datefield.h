#pragma once

#include <QDate>
#include <QDateEdit>

// A date as people type it: d/m/yyyy, dd/mm/yyyy, ddmmyyyy, d-m-yy or
// d.m.yyyy, shown as dd/mm/yyyy, with the calendar pop-up. An impossible date
// or one outside the field's range is refused with a message when the operator
// leaves the field or presses Enter, and the field keeps the focus.
class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QDate &date = QDate::currentDate(), QWidget *parent = nullptr);

    // Reads a typed date; an invalid QDate when the text is no date.
    // Two-digit years fall within the hundred years ending 20 years from now.
    static QDate parse(const QString &text, const QDate &today = QDate::currentDate());

    // What is wrong with the typed text, or empty when it is a date in range.
    QString problem() const;

    // A field that may be left blank (a date of birth nobody gave): blank
    // shows as nothing and reads as minimumDate(), which becomes 01/01/1900.
    void setBlankAllowed(bool allowed);
    bool blankAllowed() const;
    bool isBlank() const;
    void clearDate();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    QString textFromDateTime(const QDateTime &dateTime) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool refuseIfWrong();
    bool blankText(const QString &text) const;
    bool m_refusing = false;
};
