// libFuzzer target: any bytes as the validation log "ERROLOG.XML", read as the log viewer reads it (a
// table with the six columns of a log entry) and laid out as its report, give pages or an AppError,
// never a crash.
#include "data/DataModule.h"
#include "app/RelLog.h"
#include "platform/datapacket.h"
#include "platform/errors.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// Fontconfig keeps a cache for the life of the process, which the leak check at the end would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_errolog";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app; // the report measures its texts with the fonts of the machine
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const DataTable cliente = [] {
        DataTable t({{QStringLiteral("CLNT1"), FieldType::String, 35},
                     {QStringLiteral("ENDERE"), FieldType::String, 30},
                     {QStringLiteral("CGC"), FieldType::String, 18}});
        t.open();
        return t;
    }();
    static const DataTable logo = [] {
        DataTable t({{QStringLiteral("LOGO"), FieldType::Blob, 0},
                     {QStringLiteral("MOSTRA"), FieldType::FixedChar, 1}});
        t.open();
        return t;
    }();
    DataTable log(RegistroLogFields());
    try {
        LoadDataPacketBytes(log, bytes, QStringLiteral("ERROLOG.XML"), PacketFields::Fixed);
    } catch (const AppError&) {
        return 0;
    }
    const Report::Document doc = RelLogDocument(log, cliente, logo);
    if (doc.pageCount() < 1) std::abort();
    for (int p = 0; p < doc.pageCount(); ++p)
        (void)doc.texts(p);
    return 0;
}
