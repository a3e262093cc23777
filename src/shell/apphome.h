#pragma once

#include <QString>
#include <QStringList>

// The data home: where libmain.mdb, the report files and pictures/ live.
// Chosen by --home DIR, else QUILLMERE_HOME, else the per-user data folder.
QString ResolveHome(const QStringList &arguments);

// Creates the home and its pictures folder, and a fresh libmain.mdb when it
// is missing; sets AppFolder. False with the reason when it cannot.
bool PrepareHome(const QString &home, QString *error = nullptr);

inline const QString kRegistryFileName = QStringLiteral("libmain.mdb");
