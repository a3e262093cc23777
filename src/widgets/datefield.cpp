#include "widgets/datefield.h"

#include "widgets/message.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

const QString kShown = QStringLiteral("dd/MM/yyyy");
// The value of a field left blank; shown as nothing.
const QDate kBlankDate(1900, 1, 1);

int fullYear(int year, int digits, const QDate &today)
{
    if (digits > 2)
        return year;
    const int limit = today.year() + 20;
    int y = limit - limit % 100 + year;
    if (y > limit)
        y -= 100;
    return y;
}

bool onlyDateCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('/') && c != QLatin1Char('-')
            && c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

DateField::DateField(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    setDisplayFormat(kShown);
    setCalendarPopup(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The value follows the text on Enter or on leaving, so a half-typed
    // "5/8/19" is not taken for 2019 and re-written under the cursor.
    setKeyboardTracking(false);
    setToolTip(QStringLiteral("Type the date as dd/mm/yyyy (5/8/1975, 05081975 and 5-8-75 work too), "
                              "or pick it from the calendar"));
}

QDate DateField::parse(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{2}|\\d{4})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return {};
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const QString y = m.captured(3);
    const QDate d(fullYear(y.toInt(), int(y.size()), today), month, day);
    return d.isValid() ? d : QDate();
}

bool DateField::blankAllowed() const
{
    return !specialValueText().isEmpty();
}

bool DateField::isBlank() const
{
    return blankAllowed() && date() == minimumDate();
}

void DateField::setBlankAllowed(bool allowed)
{
    if (allowed) {
        setMinimumDate(kBlankDate);
        setSpecialValueText(QStringLiteral(" "));
    } else {
        setSpecialValueText(QString());
    }
}

void DateField::clearDate()
{
    if (blankAllowed())
        setDate(minimumDate());
}

bool DateField::blankText(const QString &text) const
{
    return blankAllowed() && text.trimmed().isEmpty();
}

QString DateField::problem() const
{
    const QString text = lineEdit()->text();
    if (blankText(text))
        return {};
    const QDate d = parse(text);
    if (!d.isValid())
        return QStringLiteral("\"%1\" is not a date. Type it as dd/mm/yyyy.").arg(text.trimmed());
    if (d < minimumDate() || d > maximumDate()) {
        if (maximumDate() <= QDate::currentDate() && d > maximumDate())
            return QStringLiteral("The date cannot lie in the future.");
        return QStringLiteral("The date must lie between %1 and %2.")
            .arg(minimumDate().toString(kShown), maximumDate().toString(kShown));
    }
    return {};
}

QValidator::State DateField::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (!onlyDateCharacters(input) || input.size() > 12)
        return QValidator::Invalid;
    if (blankText(input))
        return QValidator::Acceptable;
    const QDate d = parse(input);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate())
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

void DateField::fixup(QString &input) const
{
    const QDate d = parse(input);
    if (d.isValid())
        input = d.toString(kShown);
}

QDateTime DateField::dateTimeFromText(const QString &text) const
{
    if (blankText(text))
        return QDateTime(minimumDate(), QTime(0, 0));
    const QDate d = parse(text);
    return QDateTime(d.isValid() ? d : date(), QTime(0, 0));
}

QString DateField::textFromDateTime(const QDateTime &dateTime) const
{
    return dateTime.date().toString(kShown);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (refuseIfWrong()) {
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typed characters go straight into the text: the stock editor would
    // treat them section by section and turn 5/8/1975 into 05/10/8197.
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        QLineEdit *edit = lineEdit();
        QString next = edit->text();
        int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (edit->hasSelectedText())
            next.remove(from, edit->selectedText().size());
        next.insert(from, text);
        int pos = from + int(text.size());
        if (validate(next, pos) != QValidator::Invalid) {
            edit->setText(next);
            edit->setCursorPosition(pos);
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Plain line editing, not the stock section clearing.
        QLineEdit *edit = lineEdit();
        QString next = edit->text();
        int at = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            at = edit->selectionStart();
            next.remove(at, edit->selectedText().size());
        } else if (key == Qt::Key_Backspace && at > 0) {
            next.remove(--at, 1);
        } else if (key == Qt::Key_Delete && at < next.size()) {
            next.remove(at, 1);
        }
        edit->setText(next);
        edit->setCursorPosition(at);
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    if (refuseIfWrong())
        return;
    QDateEdit::focusOutEvent(event);
}

bool DateField::refuseIfWrong()
{
    if (m_refusing)
        return false;
    const QString why = problem();
    if (why.isEmpty()) {
        const QDate d = blankText(lineEdit()->text()) ? minimumDate() : parse(lineEdit()->text());
        if (d != date())
            setDate(d);
        return false;
    }
    m_refusing = true;
    ShowMessage(why);
    m_refusing = false;
    setFocus();
    lineEdit()->selectAll();
    return true;
}
