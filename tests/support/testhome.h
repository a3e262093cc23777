#pragma once

#include "widgets/message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A fresh data home with its libmain.mdb, the shared connection open on it,
// and every message box answered by the test instead of a person.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    // Whether the library lives on a PostgreSQL server: the suite's second
    // run (QUILLMERE_TEST_SERVER names the server's socket folder) gives
    // each home a fresh database there instead of the home's file. Tests
    // about the file itself run on the file alone.
    static bool onServer();
    // The library's place: its file, or its address on the server.
    QString libraryPlace() const;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Messages shown so far; answers come from answer() (Yes by default).
    QList<MessageRecord> messages;
    // Successes told in a window's status line instead of a box.
    QStringList statusLines;
    std::function<MsgAnswer(const MessageRecord &)> answer;
    QStringList messageTexts() const;
    void clearMessages()
    {
        messages.clear();
        statusLines.clear();
    }

private:
    QTemporaryDir m_dir;
    QString m_database; // on a server: this home's database
    bool m_valid = false;
};

// Writes the library refuses, as a full disk or a record another program
// locked would: every statement that does `event` ("insert", "update",
// "update of statusid") to a row of table for which `when` holds (every
// row when empty) fails with message. AllowWrites takes the refusal away.
// Names and texts are the test's own.
bool RefuseWrites(const QString &name, const QString &event, const QString &table, const QString &when,
                  const QString &message);
bool AllowWrites(const QString &name, const QString &table);

// After rows were written with their ids given, the ids the library hands
// out next follow the largest, as the embedded file's keys do by themselves.
bool IdsFollowRows();

// While it lives, the library runs with the rollback journal, as on a network
// file system: there a reader keeps another desk's commit out, which the
// write-ahead log of a local disk never does. The library is opened again in
// that mode, and again as usual at the end.
class RollbackJournal
{
public:
    RollbackJournal();
    ~RollbackJournal();
    RollbackJournal(const RollbackJournal &) = delete;
    RollbackJournal &operator=(const RollbackJournal &) = delete;
    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
};
