#include "widgets/datefield.h"

#include "widgets/message.h"

#include <QCoreApplication>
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
    // The date follows the text when it is settled, not at every key: a
    // half-typed "5/8/19" would be taken for 2019 and announced to the window.
    setKeyboardTracking(false);
    // The stock editor moves the cursor section by section and, when the
    // cursor crosses into another section, puts back the old date over a
    // half-typed text. Here the text is edited as in a line edit.
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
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
        if (maximumDate() <= Today() && d > maximumDate())
            return QStringLiteral("The date cannot lie in the future.");
        return QStringLiteral("The date must lie between %1 and %2.")
            .arg(minimumDate().toString(kShown), maximumDate().toString(kShown));
    }
    return {};
}

bool DateField::settle()
{
    const QString why = problem();
    if (!why.isEmpty()) {
        ShowMessage(why);
        setFocus(Qt::OtherFocusReason);
        lineEdit()->selectAll();
        return false;
    }
    const QString text = lineEdit()->text();
    // Also writes the text back as dd/mm/yyyy when the date is unchanged.
    setDate(blankText(text) ? minimumDate() : parse(text));
    return true;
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

QAbstractSpinBox::StepEnabled DateField::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

// Up and Down (and the wheel) step the day, month or year under the cursor
// of the text as typed, and leave that part selected for the next step.
void DateField::stepBy(int steps)
{
    QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    QDate from = blankText(text) ? Today() : parse(text);
    if (!from.isValid() || from < minimumDate() || from > maximumDate())
        from = isBlank() ? Today() : date();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int part = 0;
    for (int i = 0; i < at && i < text.size(); ++i) {
        if (!text.at(i).isDigit() && (i == 0 || text.at(i - 1).isDigit()))
            ++part;
    }
    // ddmmyyyy typed without separators
    if (part == 0 && !text.contains(QRegularExpression(QStringLiteral("\\D"))) && text.size() >= 6)
        part = at < 2 ? 0 : at < 4 ? 1 : 2;
    QDate to = part == 0 ? from.addDays(steps) : part == 1 ? from.addMonths(steps) : from.addYears(steps);
    to = qBound(minimumDate(), to, maximumDate());
    setDate(to);
    static const int starts[] = {0, 3, 6};
    static const int lengths[] = {2, 2, 4};
    const int p = qMin(part, 2);
    edit->setSelection(starts[p], lengths[p]);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (settle()) {
            lineEdit()->selectAll();
            // The window may act on Enter as well.
            event->ignore();
            emit editingFinished();
        } else {
            event->accept();
        }
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        lineEdit()->selectAll();
        event->accept();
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
    if (plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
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

void DateField::focusInEvent(QFocusEvent *event)
{
    // The stock editor writes the old date over the text here; a text that
    // was refused stays as typed, for the operator to correct.
    const QString typed = lineEdit()->text();
    const bool refused = !problem().isEmpty();
    QDateEdit::focusInEvent(event);
    if (refused && lineEdit()->text() != typed)
        lineEdit()->setText(typed);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        break;
    default:
        // Entered by Tab or a shortcut: the next digit replaces the whole date.
        lineEdit()->selectAll();
        break;
    }
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    if (problem().isEmpty()) {
        QDateEdit::focusOutEvent(event);
        return;
    }
    // Left by the mouse, for a message or another window: the stock editor
    // would put the old date back, and a Save clicked next would store a date
    // the operator no longer sees. The text stays; the window refuses it when
    // it acts.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

bool DateField::focusNextPrevChild(bool next)
{
    // Tab leaves the field (the stock editor steps day, month, year), once
    // the text is a date. A field disabled while it has the focus passes it
    // on without a word.
    if (isEnabled() && !settle())
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool SettleDateFields(QWidget *window)
{
    if (!window)
        return true;
    const auto fields = window->findChildren<DateField *>();
    for (DateField *field : fields) {
        if (!field->isEnabled()) {
            // Not for the operator to correct, and not used: show its date.
            field->setDate(field->date());
            continue;
        }
        if (!field->settle())
            return false;
    }
    return true;
}
