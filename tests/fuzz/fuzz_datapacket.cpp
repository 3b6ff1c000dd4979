// libFuzzer target: any bytes handed to the data-packet reader give a table or an AppError, never a
// crash; whatever was read writes out and reads back, and a second round writes the same bytes.
#include "platform/datapacket.h"
#include "platform/errors.h"
#include "registers/RegisterFiles.h"

#include <cstdint>
#include <cstdlib>

namespace {
const QString kName = QStringLiteral("fuzz.xml");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    DataTable chart(CamposElenco()); // a table with fields of its own
    try {
        LoadDataPacketBytes(chart, bytes, kName, PacketFields::Fixed);
    } catch (const AppError&) {
    }

    DataTable table;
    try {
        LoadDataPacketBytes(table, bytes, kName);
    } catch (const AppError&) {
        return 0;
    }
    QByteArray first;
    try {
        first = DataPacketBytes(table, true, kName);
    } catch (const AppError&) {
        return 0; // refused before anything is written: a name or a value the format cannot carry
    }
    // A packet this program wrote must read back; after one round the values have the types of the
    // format (a "fixed" column becomes "r8"), so the second and third writes must be identical.
    DataTable second;
    LoadDataPacketBytes(second, first, kName);
    const QByteArray secondBytes = DataPacketBytes(second, false, kName);
    DataTable third;
    LoadDataPacketBytes(third, secondBytes, kName);
    if (DataPacketBytes(third, false, kName) != secondBytes) std::abort();
    if (third.recordCount() != table.recordCount() || third.fieldCount() != table.fieldCount()) std::abort();
    return 0;
}
