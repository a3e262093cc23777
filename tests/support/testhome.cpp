#include "support/testhome.h"

#include "shell/apphome.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/globals.h"

TestHome::TestHome()
{
    if (!m_dir.isValid())
        return;
    DataSourceRegistry::instance().clear();
    globals() = AppGlobals{};
    if (!PrepareHome(m_dir.path()))
        return;
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    m_valid = OpenLibraryDatabase();
    setMessageHandler([this](const MessageRecord &m) {
        if (m.status) {
            statusLines.append(m.text);
            return MsgAnswer::Ok;
        }
        messages.append(m);
        if (answer)
            return answer(m);
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
}

TestHome::~TestHome()
{
    setMessageHandler({});
    Db::close(QLatin1String(Db::LibraryConnection));
    DataSourceRegistry::instance().clear();
    globals() = AppGlobals{};
    // A test that moved the desk's day gives the clock back.
    SetTodaySource({});
}

QStringList TestHome::messageTexts() const
{
    QStringList out;
    for (const MessageRecord &m : messages)
        out << m.text;
    return out;
}

RollbackJournal::RollbackJournal()
{
    Db::setFileSystemProbe([](const QString &) { return QStringLiteral("nfs"); });
    Db::close(QLatin1String(Db::LibraryConnection));
    m_valid = OpenLibraryDatabase() && Db::journalMode() == QLatin1String("delete");
}

RollbackJournal::~RollbackJournal()
{
    Db::setFileSystemProbe({});
    Db::close(QLatin1String(Db::LibraryConnection));
    OpenLibraryDatabase();
}
