// libFuzzer target: any bytes as "vexa.ini" give, for the keys of the path reader, a path or an
// AppError, never a crash; the keys that create folders are left out (the fuzzer would create them
// anywhere). Each value read is found again under its section and key written in other cases.
#include "data/DataModule.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
// A file is written for every input: in memory where the machine offers it, not on a disk that would
// flush each rewrite.
QString scratchFolder() {
    return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

QString g_folder;

// The folder goes with the process: libFuzzer ends through exit(), which runs this.
void removeFolder() {
    QDir(g_folder).removeRecursively();
}

void writeIni(const uint8_t* data, size_t size) {
    QFile f(g_folder + QStringLiteral("vexa.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = scratchFolder() + QStringLiteral("/vedir-fuzz-profile-%1/").arg(getpid());
    QDir().mkpath(g_folder);
    std::atexit(removeFolder);
    SetExecutableFolder(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeIni(data, size);

    const IniFile ini(VexaIniPath());
    if (!ini.exists()) std::abort();
    for (const char* key : {"Ano", "Servidor", "SO_Servidor", "Caminho_Base_Dados", "Diretorio_Servidor",
                            "Diretorio_Servidor_TABDEF", "Usuario_Banco", "Charset_Banco"}) {
        const QString k = QString::fromLatin1(key);
        const QString value = ini.readString(QStringLiteral("VEXA"), k, QStringLiteral("\x01"));
        if (ini.readString(QStringLiteral("vexa"), k.toLower(), QStringLiteral("\x01")) != value)
            std::abort();
    }
    if (LeConfiguracao(QStringLiteral("Ano")) !=
        ini.readString(QStringLiteral("VEXA"), QStringLiteral("ANO")))
        std::abort();
    // The start-up's account of what the file lacks names the file, or is empty when it lacks nothing.
    const QString problema = ProblemaVexaIni();
    if (!problema.isEmpty() && !problema.contains(VexaIniPath())) std::abort();

    // The keys the program asks for at every input, and one other key chosen by the input's size (each
    // call reads the file again).
    static const QStringList others = {
        QStringLiteral("BK"),  QStringLiteral("DA"),  QStringLiteral("DA2"), QStringLiteral("BA"),
        QStringLiteral("BA3"), QStringLiteral("B2A"), QStringLiteral("B4A"), QStringLiteral("BKA"),
        QStringLiteral("BKT"), QStringLiteral("DF"),  QStringLiteral("BF"),  QStringLiteral("BKF"),
        QStringLiteral("TB"),  QStringLiteral("AP"),  QStringLiteral("EXE"), QStringLiteral("X")};
    const QStringList keys = {QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("TD"),
                              others[static_cast<qsizetype>(size % others.size())]};
    for (const QString& key : keys) {
        try {
            const QString path = Busca_caminho(key);
            (void)NativePath(path);
            (void)ProgramFolder(NativePath(path));
        } catch (const AppError&) {
        }
    }
    return 0;
}
