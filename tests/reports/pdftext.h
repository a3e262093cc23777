#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// The text of a PDF file as pdftotext (poppler-utils) reads it, each page's
// lines in reading order; empty when the tool is missing or fails.
inline bool HavePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Blanks squeezed, so a test need not know how pdftotext spaced the columns.
inline QString Squeezed(const QString &text)
{
    return text.simplified();
}
