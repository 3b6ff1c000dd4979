/*
 * Converts between the program's Windows-style paths and this machine's paths by text edits alone.
 */
#include "paths.h"

QString NativePath(const QString& windowsPath) {
    QString p = windowsPath;
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) p.remove(0, 2);
    p.replace(u'\\', u'/');
    return p;
}

QString DisplayPath(const QString& programPath) {
    const QString native = NativePath(programPath);
    QString p;
    p.reserve(native.size());
    for (const QChar c : native)
        if (c != u'/' || !p.endsWith(u'/')) p += c;
    return p;
}

QString ProgramFolder(const QString& nativeFolder) {
    QString p = nativeFolder;
    p.replace(u'/', u'\\');
    if (!p.endsWith(u'\\')) p += u'\\';
    return p;
}
