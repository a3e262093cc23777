#include "shell/apphome.h"

#include "data/globals.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ResolveHome(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        if (a.startsWith(QLatin1String("--home=")))
            return QDir(a.mid(7)).absolutePath();
    }
    const QString env = qEnvironmentVariable("QUILLMERE_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool PrepareHome(const QString &home, QString *error)
{
    QDir dir(home);
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(QStringLiteral("pictures"))) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(home));
        return false;
    }
    globals().AppFolder = withTrailingSeparator(dir.absolutePath());
    const QString registry = dir.absoluteFilePath(kRegistryFileName);
    if (!QFileInfo::exists(registry))
        return Schema::createTemplate(registry, error);
    return true;
}
