#pragma once
// The executable's version, as the caption and the status bar show it.
#include <QString>
#include <QtGlobal>

// The fixed file version of a version block: four unsigned 16-bit parts packed in two 32-bit words.
struct FixedFileVersion {
    quint32 fileVersionMS = 0; // major (high half), minor (low half)
    quint32 fileVersionLS = 0; // release (high half), build (low half)
};

// The version block of the running executable. The version is compiled into the program.
FixedFileVersion VersionBlock();
// "major.minor.release.build", each part in decimal without leading zeros.
QString VersionText(const FixedFileVersion& version);
// The running executable's version text ("8.21.14.19"); read afresh on every call.
QString Versao_exe();
