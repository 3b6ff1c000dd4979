/*
 * Turns the four-part version string compiled in at build time into a packed fixed-file-version
 * block and back into dotted text; Versao_exe chains the two.
 */
#include "Versao.h"

#include <QStringList>

#ifndef VEDIR_VERSION
#define VEDIR_VERSION "0.0.0.0"
#endif

FixedFileVersion VersionBlock() {
    // The build writes the version as four dotted numbers; a missing part counts as 0.
    const QStringList parts = QStringLiteral(VEDIR_VERSION).split(u'.');
    quint16 p[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        p[i] = static_cast<quint16>(parts[i].toUInt());
    FixedFileVersion v;
    v.fileVersionMS = (quint32(p[0]) << 16) | p[1];
    v.fileVersionLS = (quint32(p[2]) << 16) | p[3];
    return v;
}

QString VersionText(const FixedFileVersion& version) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.fileVersionMS >> 16)
        .arg(version.fileVersionMS & 0xFFFF)
        .arg(version.fileVersionLS >> 16)
        .arg(version.fileVersionLS & 0xFFFF);
}

QString Versao_exe() {
    return VersionText(VersionBlock());
}
