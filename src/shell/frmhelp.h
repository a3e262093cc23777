#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

// The user guide: its parts listed at the side, back and forward, and a
// search through the text. Each part says which windows it is about, so F1
// in a window opens the guide at its part.
class FrmHelp : public QWidget
{
    Q_OBJECT
public:
    explicit FrmHelp(QWidget *parent = nullptr);

    // Shows a part by its anchor (first-start, members, desk...).
    void showSection(const QString &anchor);
    QString currentSection() const { return m_section; }

    struct Section
    {
        QString anchor;
        QString heading;
        QStringList windows; // objectNames of the windows it is about
    };
    // The parts of the guide, read from its text.
    static QList<Section> sections();
    // The picture files the guide shows, as it names them.
    static QStringList pictures();
    // The part about a window, or the first part when none is.
    static QString sectionFor(const QString &windowName);

private:
    void setupUi();
    void find(bool backwards);

    QListWidget *lstContents;
    QTextBrowser *txtGuide;
    QPushButton *cmdBack, *cmdForward, *cmdFind;
    QLineEdit *txtFind;
    QString m_section;
};
