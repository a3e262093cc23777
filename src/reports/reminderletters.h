#pragma once

#include <QDate>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class ReportRows;
struct ReportDefinition;

// Letters to members who keep books past their due date: one letter per
// member listing their overdue books and the fee so far, on the library's
// letterhead, from a template the library may edit in the data home.

struct LetterLoan
{
    qlonglong accession = 0;
    QString title; // as printed: Devanagari for a Hindi title
    QDate issued;
    QDate due;
    int daysLate = 0;
    int fee = 0;
};

struct LetterMember
{
    QString id, title, name, address, city, state, phone;
    QList<LetterLoan> loans;
    int fee() const;
};

enum class LetterLanguage { English, Hindi };

// The members of the overdue list's records (read with the overdue report's
// fields), each once, in the order they first come, with their loans.
QList<LetterMember> LetterMembers(const ReportDefinition &definition, const ReportRows &rows);

// The template's file in the data home, put there from the program's copy
// when missing. Empty with *error when it cannot be.
QString LetterTemplateFile(LetterLanguage language, QString *error);

// Lays the letters out on the device, each from a new page. False with the
// reason when the template or the library's details cannot be read.
bool PrintLetters(QPagedPaintDevice *device, const QList<LetterMember> &members, LetterLanguage language,
                  const QDate &today, QString *error);

// Writes the letters to a PDF file (replaced whole or not at all).
bool WriteLettersPdf(const QString &path, const QList<LetterMember> &members, LetterLanguage language,
                     const QDate &today, QString *error);

// Remembers that each loan of the letters was reminded on the day, in one
// transaction. False with the reason when nothing was written (empty when the
// transaction itself failed, which has been shown).
bool RememberReminders(const QList<LetterMember> &members, const QDate &day, QString *error);

// A date as the letters write it.
QString LetterDate(const QDate &date);
