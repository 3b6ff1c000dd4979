// The XML data packet of the register files, the validation log and the court chart: writing,
// reading, the register files' fields and paths, bad input and the safe replacement of a file.
#include "heldfiles.h"
#include "testenv.h"

#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/systemerrors.h"
#include "platform/wholefile.h"
#include "registers/RegisterFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Renders one value as its kind and its text, so that two tables whose cells print alike but hold
// different kinds still differ: an integer 3 gives "int:3" and a text "3" gives "text:3". Carriage
// returns, line feeds and tabs inside a text are shown as escapes, so that each row of dump stays
// on one line.
QString repr(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null:
        return QStringLiteral("null");
    case Value::Kind::Text: {
        QString t = v.asString();
        t.replace(u'\r', QLatin1String("\\r"))
            .replace(u'\n', QLatin1String("\\n"))
            .replace(u'\t', QLatin1String("\\t"));
        return QStringLiteral("text:") + t;
    }
    case Value::Kind::Integer:
        return QStringLiteral("int:") + QString::number(v.asInteger());
    case Value::Kind::Decimal:
        return QStringLiteral("dec:") + v.asString();
    case Value::Kind::Float:
        // Seventeen significant digits tell any two doubles apart, so a value that drifts by one
        // bit on its way through a file shows in the comparison: 0.1 + 0.2 prints as
        // 0.30000000000000004, not as 0.3.
        return QStringLiteral("real:") + QString::number(v.asFloat(), 'g', 17);
    case Value::Kind::Date:
        return QStringLiteral("date:") + v.asDate().toString(Qt::ISODate);
    case Value::Kind::Time:
        return QStringLiteral("time:") + v.asTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case Value::Kind::DateTime:
        return QStringLiteral("datetime:") + v.asDateTime().toString(Qt::ISODateWithMs);
    case Value::Kind::Blob:
        return QStringLiteral("blob:") + QString::fromLatin1(v.asBytes().toHex());
    case Value::Kind::Boolean:
        return QStringLiteral("bool:") + v.asString();
    }
    // Reached only when kind() returns a value that none of the cases above names; the result is
    // then an empty string.
    return {};
}

// The fields and every row of a table, one line each, for comparisons that show what differs.
QString dump(const DataTable& t) {
    // The first line lists each field as name:type-number:width, for example "SEQ:3:0 CONTA:0:34";
    // each further line is one visible row, its cells joined by " | ". Because rows are read
    // through visibleRow, rows that a filter hides are left out, so the court chart test can
    // compare the filtered result directly.
    QStringList lines;
    QStringList fields;
    for (const FieldDef& f : t.fields())
        fields << QStringLiteral("%1:%2:%3").arg(f.name).arg(static_cast<int>(f.type)).arg(f.width);
    lines << fields.join(u' ');
    for (int r = 0; r < t.recordCount(); ++r) {
        QStringList cells;
        for (const Value& v : t.visibleRow(r))
            cells << repr(v);
        lines << cells.join(u" | ");
    }
    return lines.join(u'\n');
}

// Appends a record, sets its fields by position and posts it, so values[i] must follow the order
// of the table's FieldDef list. A Row(n) built with no values gives a record of nulls, which
// several tests use as the "empty row".
void appendRow(DataTable& t, const Row& values) {
    t.append();
    for (int i = 0; i < values.size(); ++i)
        t.setValue(i, values[i]);
    t.post();
}

// A value of each type that exercises the format.
Value sample(const FieldDef& f, int variant) {
    // Variant 0 is the hard case for each type: a text holding quotes, ampersand, apostrophe,
    // backslash, angle brackets, CR LF, tab, a euro sign and a trailing space, with the field's
    // name added so each text column differs; the largest 32-bit integer; an amount with cents.
    // Variant 1 gives leading and trailing spaces, a negative integer, the inexact 0.1 + 0.2, the
    // leap day 2012-02-29 and a time with 123 milliseconds. Date-times and blobs are the same in
    // both variants; booleans are true, then false.
    switch (f.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return Value::text(variant == 0 ? QStringLiteral("Ação \"x\" & 'y' \\ <z>\r\n\t€ ") + f.name
                                        : QStringLiteral("  espaços  "));
    case FieldType::Integer:
        return Value::integer(variant == 0 ? 2147483647 : -12);
    case FieldType::Float:
    case FieldType::Decimal:
        return Value::real(variant == 0 ? 1234567.89 : 0.1 + 0.2);
    case FieldType::Date:
        return Value::date(variant == 0 ? QDate(2013, 2, 28) : QDate(2012, 2, 29));
    case FieldType::Time:
        return Value::time(variant == 0 ? QTime(23, 59, 58) : QTime(0, 0, 0, 123));
    case FieldType::DateTime:
        return Value::dateTime(QDateTime(QDate(2013, 1, 2), QTime(3, 4, 5)));
    case FieldType::Boolean:
        return Value::boolean(variant == 0);
    case FieldType::Blob:
        return Value::blob(QByteArray("\x00\x01\xFF", 3));
    }
    return {};
}

QStringList folderEntries(const QString& folder) {
    // Hidden entries are listed too and the list is sorted by name, so that two listings compare
    // equal as string lists whatever order the system returns them in; "." and ".." are left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// fixed chooses LoadDataPacketFixed, which keeps the table's own field list, over LoadDataPacket,
// which takes the file's. A load that does not fail returns "<no error>", so a missing error shows
// up as a mismatched message rather than passing.
QString loadError(DataTable& table, const QString& path, bool fixed = false) {
    try {
        if (fixed)
            LoadDataPacketFixed(table, path);
        else
            LoadDataPacket(table, path);
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// The file is truncated first, so each call leaves exactly the given bytes; f closes when it goes
// out of scope, which flushes the bytes before the caller reads or loads the file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The start of every hand-written packet in these tests, up to and including the opening FIELDS
// element; callers add FIELD elements and then the closing tags and the rows.
const QByteArray kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// Makes a Brazilian C locale available for LC_NUMERIC: the system's, or one compiled into a folder.
bool setBrazilianNumeric(const QString& folder) {
    // A system locale is tried first; a German locale also writes a decimal comma, which is all
    // the test needs. When none is installed, localedef compiles a Brazilian locale into the given
    // folder, waiting at most 60 seconds, and false comes back if it is missing or fails.
    for (const char* name : {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    QProcess p;
    p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"),
                                          QStringLiteral("UTF-8"), folder + QStringLiteral("/pt_BR.UTF-8")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
    // LOCPATH has to name the folder before setlocale is called, or the C library looks only in
    // its default place and the compiled locale is not found; the caller puts the old LOCPATH
    // back.
    qputenv("LOCPATH", folder.toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
}

// The name of a temporary of this program's (see wholefile.h), after the file's name.
const QString kOurTemporary = QStringLiteral(".~vedir.Zz9Aa0Bb1Cc2.tmp");

// Whether a lock can be taken on a file of entries that is not among expected: no one holds it.
bool lockable(const QString& folder, const QStringList& entries, const QStringList& expected) {
    // Each entry that is not in expected is opened read-only and tried with a non-blocking
    // exclusive flock; the first one that gives the lock means some extra file is not held by
    // anyone, and true comes back. Entries that cannot be opened are skipped. False means every
    // extra entry is held, or there is none.
    for (const QString& entry : entries) {
        if (expected.contains(entry)) continue;
        const int fd =
            ::open(QFile::encodeName(QDir(folder).filePath(entry)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // LOCK_NB keeps the test from blocking on a lock that a stopped child process holds;
        // closing the descriptor on the next line drops a lock that was taken, so the check leaves
        // nothing held.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (free) return true;
    }
    return false;
}

} // namespace

class TestDataPacket : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function and each of its data rows. Register windows copy dates as
    // text such as "15/03/2013", and the saves below turn that text into dates with this short
    // format; "31/02/2013" is refused under it.
    void init() { SetShortDateFormat(QStringLiteral("dd/mm/yyyy")); }

    // Each register's fields, with a full row, a row of other values and a row of empty fields.
    void roundTripOfEachFile_data() {
        // One row for each register's field list, plus a list of the types the registers do not
        // use: date-time, boolean, blob and a wide string.
        QTest::addColumn<QVector<FieldDef>>("fields");
        QTest::newRow("unidade") << CamposUnidade();
        QTest::newRow("ordenador") << CamposOrdenador();
        QTest::newRow("legislacao") << CamposLegislacao();
        QTest::newRow("fundada") << CamposFundada();
        QTest::newRow("elenco") << CamposElenco();
        QTest::newRow("errolog") << RegistroLogFields();
        QTest::newRow("outros tipos") << QVector<FieldDef>{{QStringLiteral("QUANDO"), FieldType::DateTime},
                                                           {QStringLiteral("ATIVO"), FieldType::Boolean},
                                                           {QStringLiteral("DADOS"), FieldType::Blob},
                                                           {QStringLiteral("OBS"), FieldType::String, 200}};
    }
    // A table with no rows is saved and loaded first, then the same fields with three rows: a full
    // one, one of nulls and one of other values. Each loaded copy must dump exactly like the table
    // it came from, with the file's fields and with fixed fields.
    void roundTripOfEachFile() {
        QFETCH(QVector<FieldDef>, fields);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("REGISTRO.XML"));

        DataTable empty(fields);
        empty.open();
        SaveDataPacket(empty, path, true);
        const QByteArray emptyBytes = ReadAll(path);
        // One FIELD element per field, and an empty ROWDATA; with no rows there is no change log
        // to write.
        QCOMPARE(emptyBytes.count("<FIELD "), fields.size());
        QVERIFY(emptyBytes.contains("<ROWDATA>\r\n</ROWDATA>"));
        QVERIFY(!emptyBytes.contains("CHANGE_LOG"));
        DataTable loaded;
        LoadDataPacket(loaded, path);
        // Loading opens the table even when the file has no rows.
        QVERIFY(loaded.active());
        QCOMPARE(loaded.recordCount(), 0);
        QCOMPARE(dump(loaded), dump(empty));

        DataTable table(fields);
        table.open();
        Row full, other;
        for (const FieldDef& f : fields) {
            full << sample(f, 0);
            other << sample(f, 1);
        }
        appendRow(table, full);
        appendRow(table, Row(fields.size()));
        appendRow(table, other);
        SaveDataPacket(table, path, true);
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
        // One triple per row: the row's number 1, 2, 3, then 0, then 4, the same value each ROW
        // carries as RowState.
        QVERIFY(bytes.contains("<PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 0 4\"/>"));
        // A null is written by leaving its attribute out, so a row of nulls has RowState alone;
        // reading takes an absent attribute as null, which is how the row of nulls comes back
        // intact.
        QVERIFY(bytes.contains("\r\n<ROW RowState=\"4\"/>\r\n")); // the empty record: no field attribute
        // Two rows carry attributes: the full one and the one of other values.
        QCOMPARE(bytes.count("<ROW RowState=\"4\" "), 2);

        // The table loaded earlier is reused: loading replaces its fields and rows with the
        // file's, so nothing of the empty load remains in the comparison.
        LoadDataPacket(loaded, path);
        QCOMPARE(dump(loaded), dump(table));
        DataTable fixed(fields);
        LoadDataPacketFixed(fixed, path);
        QCOMPARE(dump(fixed), dump(table));

        // false leaves out both the change log and each row's RowState; the rows still read back
        // the same.
        SaveDataPacket(table, path, false); // without the change log
        QVERIFY(!ReadAll(path).contains("RowState"));
        QVERIFY(!ReadAll(path).contains("CHANGE_LOG"));
        LoadDataPacket(loaded, path);
        QCOMPARE(dump(loaded), dump(table));
    }

    // The register windows copy their fields by text; the file holds each value in its field's form,
    // escaped as the format wants and in Windows-1252.
    void writesRegisterAsTheWindowsDo() {
        // The register's fields: EMPRESA, LEI_AUT_DIVIDA, DTLEI, VALOR_AUT_LEI, NUM_CONTRATO,
        // VALOR_CONTRATO, ESPECIE_DIVIDA and CPF_CNPJ, in that order. Most values are given as
        // text, the way the windows copy them, and the save turns each into its field's type: "3"
        // into an integer, "15/03/2013" into a date through the format set in init, "1500000,5"
        // into 1500000.5.
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoFundada);
        DataTable memoria(CamposFundada());
        memoria.open();
        appendRow(memoria,
                  {Value::text(QStringLiteral("3")), Value::text(QStringLiteral("125/2013")),
                   Value::text(QStringLiteral("15/03/2013")), Value::text(QStringLiteral("1500000,5")),
                   Value::text(QStringLiteral("C&A \"1\" 'nº'")), Value::real(1234.56),
                   Value::text(QStringLiteral("2")), Value::text(QStringLiteral("12345678000190"))});
        // The empty text in ESPECIE_DIVIDA is written like a null and reads back as null; the tab
        // and CR LF in NUM_CONTRATO must survive as they are.
        appendRow(memoria, {Value::text(QStringLiteral("12")), Value::text(QStringLiteral("<a\\b>")),
                            Value::text(QStringLiteral("01/01/2000")), Value::text(QStringLiteral("-0,01")),
                            Value::text(QStringLiteral("linha1\r\nlinha2\tfim")), Value(),
                            Value::text(QString()), Value::text(QStringLiteral("Ação Índio"))});
        // A row of nulls: it reads back as the third record with every field null.
        appendRow(memoria, Row(8));
        SaveDataPacket(memoria, path, true);
        // The file must match the fixture byte for byte, so the escaping, the encoding and the
        // order of attributes are all fixed by it.
        COMPARE_FILE(path, FixturePath(QStringLiteral("datapacket/FUNDADA_VEDIR.XML")));

        DataTable xml(CamposFundada());
        LoadDataPacketFixed(xml, path);
        QCOMPARE(xml.recordCount(), 3);
        QCOMPARE(repr(xml.value(QStringLiteral("EMPRESA"))), QStringLiteral("int:3"));
        QCOMPARE(repr(xml.value(QStringLiteral("DTLEI"))), QStringLiteral("date:2013-03-15"));
        QCOMPARE(repr(xml.value(QStringLiteral("VALOR_AUT_LEI"))), QStringLiteral("real:1500000.5"));
        QCOMPARE(xml.asString(QStringLiteral("NUM_CONTRATO")), QStringLiteral("C&A \"1\" 'nº'"));
        // asString shows the amount 1234.56 with a decimal comma, while repr above shows the
        // stored double, so what the windows display and what the file keeps are checked apart.
        QCOMPARE(xml.asString(QStringLiteral("VALOR_CONTRATO")), QStringLiteral("1234,56"));
        xml.next();
        QCOMPARE(xml.asString(QStringLiteral("LEI_AUT_DIVIDA")), QStringLiteral("<a\\b>"));
        QCOMPARE(xml.asString(QStringLiteral("NUM_CONTRATO")), QStringLiteral("linha1\r\nlinha2\tfim"));
        QCOMPARE(xml.asString(QStringLiteral("CPF_CNPJ")), QStringLiteral("Ação Índio"));
        QCOMPARE(repr(xml.value(QStringLiteral("VALOR_AUT_LEI"))), QStringLiteral("real:-0.01"));
        QVERIFY(xml.value(QStringLiteral("ESPECIE_DIVIDA")).isNull());
        xml.next();
        for (const Value& v : xml.currentRow())
            QVERIFY(v.isNull());
    }

    // Amounts are written with a point and read back to the same value whatever the regional settings;
    // dates keep their day.
    void amountsAndDatesUnderAnyLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    }
    void amountsAndDatesUnderAnyLocale() {
        QFETCH(QLocale, locale);
        QTemporaryDir dir;
        // The C library's numeric locale, LOCPATH and Qt's default locale are all saved here; the
        // scope guard puts them back however the test ends, even when a QVERIFY returns early, so
        // later tests do not run with comma decimals.
        const QByteArray oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray oldLocPath = qgetenv("LOCPATH");
        const QLocale oldDefault;
        auto restore = qScopeGuard([&] {
            QLocale::setDefault(oldDefault);
            std::setlocale(LC_NUMERIC, oldNumeric.constData());
            if (oldLocPath.isEmpty())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", oldLocPath);
        });
        // scripts/install-deps installs the locale sources that localedef needs.
        QVERIFY2(setBrazilianNumeric(dir.path()), "no Brazilian C locale for LC_NUMERIC");
        QLocale::setDefault(locale);
        // The C library now writes numbers the Brazilian way.
        char text[16];
        // Proves the comma setting is really in force for the C library; without it, the checks
        // below would pass without the locale ever having been changed.
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        QCOMPARE(QByteArray(text), QByteArray("1,5"));

        const QString path = dir.filePath(ArquivoFundada);
        // The amounts are compared exactly after reading, so the writer must keep every digit: 0.1
        // + 0.2 is not 0.3, and 1e300 and 5e-324 sit near the ends of what a double holds.
        const QVector<double> amounts = {1234567.89, -0.01, 0.1 + 0.2, 1e-7, 123456789012.34, 1e300, 5e-324};
        // Dates cycle with i % 5, so the seven rows reuse the first two dates; the year 1 must be
        // written with four digits, as 00010101.
        const QVector<QDate> dates = {QDate(2013, 1, 1), QDate(2013, 12, 31), QDate(2012, 2, 29),
                                      QDate(1, 1, 1), QDate(9999, 12, 31)};
        DataTable t(CamposFundada());
        t.open();
        for (int i = 0; i < amounts.size(); ++i) {
            Row row(8);
            row[2] = Value::date(dates[i % dates.size()]);
            row[3] = Value::real(amounts[i]);
            // An unscaled -123456789 with a scale of 2 is -1234567.89; it is written with a point
            // and reads back as that double.
            row[5] = Value::decimal(-123456789, 2);
            appendRow(t, row);
        }
        SaveDataPacket(t, path, true);
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.contains("VALOR_AUT_LEI=\"1234567.89\""));
        QVERIFY(bytes.contains("VALOR_CONTRATO=\"-1234567.89\""));
        QVERIFY(bytes.contains("DTLEI=\"20120229\""));
        QVERIFY(bytes.contains("DTLEI=\"00010101\""));
        // No comma anywhere in the file: no value takes the locale's decimal separator.
        QVERIFY(!bytes.contains(','));

        DataTable back(CamposFundada());
        LoadDataPacketFixed(back, path);
        QCOMPARE(back.recordCount(), amounts.size());
        for (int i = 0; i < amounts.size(); ++i) {
            // Record numbers start at 1, so row i of the vectors is record i + 1.
            back.setRecNo(i + 1);
            QCOMPARE(back.value(3).asFloat(), amounts[i]);
            QCOMPARE(back.value(5).asFloat(), -1234567.89);
            QCOMPARE(back.value(2).asDate(), dates[i % dates.size()]);
        }
    }

    // The validation log's time of day.
    void timeOfDay() {
        // The validation log's last field is a time of day. It is written as HH:mm:ss, with a
        // point and three digits only when there are milliseconds: 14:05:09, but 00:00:00.007.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ERROLOG.XML"));
        DataTable log(RegistroLogFields());
        log.open();
        appendRow(log, {Value::text(QStringLiteral("ORCAMTO.TXT")), Value::integer(5),
                        Value::text(QStringLiteral("CAMPO VAZIO")), Value::text(QStringLiteral("MENU X")),
                        Value::date(QDate(2013, 5, 31)), Value::time(QTime(14, 5, 9))});
        appendRow(log, {Value(), Value(), Value(), Value(), Value(), Value::time(QTime(0, 0, 0, 7))});
        SaveDataPacket(log, path, false);
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.contains("<FIELD attrname=\"HORA\" fieldtype=\"time\"/>"));
        QVERIFY(bytes.contains("DATA=\"20130531\" HORA=\"14:05:09\""));
        QVERIFY(bytes.contains("HORA=\"00:00:00.007\""));
        DataTable back;
        LoadDataPacket(back, path);
        QCOMPARE(dump(back), dump(log));

        // The same time written without a point before the milliseconds, as other writers of the format do.
        writeBytes(path, kHead +
                             "<FIELD attrname=\"HORA\" fieldtype=\"time\"/></FIELDS></METADATA><ROWDATA>"
                             "<ROW HORA=\"14:05:09000\"/><ROW HORA=\"14:05:09007\"/></ROWDATA></DATAPACKET>");
        // Without the point the last three digits are the milliseconds: "14:05:09000" is 14:05:09
        // and "14:05:09007" is 14:05:09 and 7 ms.
        LoadDataPacket(back, path);
        QCOMPARE(back.value(0).asTime(), QTime(14, 5, 9));
        back.next();
        QCOMPARE(back.value(0).asTime(), QTime(14, 5, 9, 7));
    }

    // A file written without the change log, by another writer: names without regard to case,
    // whitespace between elements, a missing attribute, RowState of other kinds, an encoding named.
    void readsOtherWritersFiles() {
        // No encoding is named and no mark is present, so the text is read as Windows-1252.
        // Element and attribute names are matched without regard to case; " 2 " reads as 2; a row
        // whose RowState is 8 is still loaded; a bare ROW is a third row of nulls, so three
        // records in all.
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoLegislacao);
        writeBytes(path, "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                         "<datapacket version=\"2.0\">\n <metadata>\n  <fields>\n"
                         "   <field ATTRNAME=\"arquivo\" FieldType=\"String\" width=\"30\"/>\n"
                         "   <FIELD attrname=\"TIPO\" fieldtype=\"i4\"/>\n"
                         "   <FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/>\n"
                         "  </fields>\n  <params LCID=\"1046\"/>\n </metadata>\n <rowdata>\n"
                         "  <row ARQUIVO=\"Or\xE7"
                         "amto\" tipo=\"1\" Lei=\"4.320/64\"/>\n"
                         "  <ROW rowstate=\"8\" TIPO=\" 2 \"/>\n"
                         "  <ROW/>\n"
                         " </rowdata>\n</datapacket>\n");
        DataTable t(CamposLegislacao());
        LoadDataPacketFixed(t, path);
        // A fixed load keeps the table's own spelling of a name even though the file writes it in
        // lower case.
        QCOMPARE(t.fields().first().name, QStringLiteral("ARQUIVO"));
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.asString(QStringLiteral("ARQUIVO")), QStringLiteral("Orçamto"));
        QCOMPARE(repr(t.value(QStringLiteral("TIPO"))), QStringLiteral("int:1"));
        QCOMPARE(t.asString(QStringLiteral("LEI")), QStringLiteral("4.320/64"));
        t.next();
        QCOMPARE(repr(t.value(QStringLiteral("TIPO"))), QStringLiteral("int:2"));
        QVERIFY(t.value(QStringLiteral("ARQUIVO")).isNull());

        // Loaded with the file's own fields, the name keeps the file's spelling, "arquivo", and a
        // lookup by "ARQUIVO" still finds it: fields are found without regard to case.
        DataTable free;
        LoadDataPacket(free, path);
        QCOMPARE(free.fields().first().name, QStringLiteral("arquivo"));
        QCOMPARE(free.asString(QStringLiteral("ARQUIVO")), QStringLiteral("Orçamto"));

        // UTF-8, declared or marked, is read as such.
        writeBytes(path, "\xEF\xBB\xBF<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/></FIELDS></METADATA>"
                         "<ROWDATA><ROW LEI=\"Lei n\xC2\xBA 1\"/></ROWDATA></DATAPACKET>");
        // Here UTF-8 is known from the byte order mark alone, with no encoding named; the next
        // file names it instead and has no mark.
        LoadDataPacket(free, path);
        QCOMPARE(free.asString(QStringLiteral("LEI")), QStringLiteral("Lei nº 1"));
        writeBytes(path,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/></FIELDS></METADATA>"
                   "<ROWDATA><ROW LEI=\"Lei n\xC2\xBA 2\"/></ROWDATA></DATAPACKET>");
        LoadDataPacket(free, path);
        QCOMPARE(free.asString(QStringLiteral("LEI")), QStringLiteral("Lei nº 2"));
    }

    // The court chart: the table keeps its four columns whatever else the file holds; a filter set on
    // the table stays in force.
    void courtChartWithFurtherColumns() {
        // The file lists five fields in another order, one of them nested. The fixed load fills
        // the table's four fields (SEQ, CONTA, DESCRICAO, ULT_NIVEL) by name, drops NATUREZA and
        // keeps the table's width for DESCRICAO, 150, not the file's 200.
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoElenco);
        writeBytes(path, kHead +
                             "<FIELD attrname=\"NATUREZA\" fieldtype=\"nested\"/>"
                             "<FIELD attrname=\"ULT_NIVEL\" fieldtype=\"string\" WIDTH=\"5\"/>"
                             "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"200\"/>"
                             "<FIELD attrname=\"CONTA\" fieldtype=\"string\" WIDTH=\"34\"/>"
                             "<FIELD attrname=\"SEQ\" fieldtype=\"i4\"/>"
                             "</FIELDS></METADATA><ROWDATA>"
                             "<ROW SEQ=\"1\" CONTA=\"1\" DESCRICAO=\"ATIVO\" ULT_NIVEL=\"N\" NATUREZA=\"x\"/>"
                             "<ROW SEQ=\"2\" CONTA=\"1.1\" DESCRICAO=\"CIRCULANTE\" ULT_NIVEL=\"S\"/>"
                             "<ROW SEQ=\"3\" CONTA=\"1.2\" DESCRICAO=\"N\xC3O CIRCULANTE\" ULT_NIVEL=\"S\"/>"
                             "</ROWDATA></DATAPACKET>");
        DataTable cdsxml(CamposElenco());
        // The filter is set before the load; only the two rows whose ULT_NIVEL is "S" are visible
        // afterwards, so loading does not clear it.
        cdsxml.setFilterEquals(QStringLiteral("ULT_NIVEL"), QStringLiteral("S"));
        LoadDataPacketFixed(cdsxml, path);
        // In dump's type numbers, 3 is an integer field and 0 a string, as the field list shows.
        QCOMPARE(dump(cdsxml), QStringLiteral("SEQ:3:0 CONTA:0:34 DESCRICAO:0:150 ULT_NIVEL:0:5\n"
                                              "int:2 | text:1.1 | text:CIRCULANTE | text:S\n"
                                              "int:3 | text:1.2 | text:NÃO CIRCULANTE | text:S"));
    }

    // Bad input: an error that names the file and the problem, and the table as it was.
    void badInput_data() {
        // Each row gives the bytes of a file, whether to load it with fixed fields, and a part of
        // the message the failure must contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("problem");
        const QByteArray fields = "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                  "<FIELD attrname=\"TIPO\" fieldtype=\"i4\"/>"
                                  "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/>";
        const QByteArray good =
            kHead + fields + "</FIELDS></METADATA><ROWDATA><ROW TIPO=\"1\"/></ROWDATA></DATAPACKET>";
        // Wraps a list of FIELD elements and a list of rows in a complete, well-formed packet, so
        // each row below changes one thing only.
        auto packet = [&](const QByteArray& fieldList, const QByteArray& rows) {
            return kHead + fieldList + "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
        };
        QTest::newRow("empty") << QByteArray() << false << "o arquivo está vazio";
        QTest::newRow("not xml") << QByteArray("ARQUIVO;TIPO;LEI\r\nx;1;y\r\n") << false
                                 << "não é XML válido";
        QTest::newRow("not a packet")
            << QByteArray("<?xml version=\"1.0\"?><RELATORIO/>") << false << "não é um pacote de dados";
        QTest::newRow("no FIELDS") << QByteArray(
                                          "<DATAPACKET Version=\"2.0\"><METADATA/><ROWDATA/></DATAPACKET>")
                                   << false << "falta o elemento FIELDS";
        QTest::newRow("rows first") << QByteArray("<DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET>")
                                    << false << "antes da definição dos campos";
        QTest::newRow("unknown type") << packet("<FIELD attrname=\"TIPO\" fieldtype=\"i16\"/>", "") << false
                                      << "o campo TIPO tem o tipo desconhecido \"i16\"";
        QTest::newRow("no type") << packet("<FIELD attrname=\"TIPO\"/>", "") << false
                                 << "o campo TIPO não tem tipo";
        QTest::newRow("no name") << packet("<FIELD fieldtype=\"i4\"/>", "") << false
                                 << "não tem nome (attrname)";
        // Names are compared without regard to case, so TIPO and tipo clash; the message names the
        // second spelling.
        QTest::newRow("twice")
            << packet(
                   "<FIELD attrname=\"TIPO\" fieldtype=\"i4\"/><FIELD attrname=\"tipo\" fieldtype=\"i4\"/>",
                   "")
            << false << "o campo tipo aparece mais de uma vez";
        QTest::newRow("bad width") << packet("<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"x\"/>", "")
                                   << false << "o campo LEI tem a largura inválida \"x\"";
        QTest::newRow("bad i4")
            << packet(fields, "<ROW TIPO=\"1\"/><ROW TIPO=\"1,5\"/>") << false
            << "o valor \"1,5\" do campo TIPO no registro 2 não é um valor inteiro válido";
        // An "i4" value must lie between -2147483648 and 2147483647; 99999999999 lies beyond, and
        // the free load refuses it like the fixed one.
        QTest::newRow("i4 beyond 32 bits")
            << packet(fields, "<ROW TIPO=\"99999999999\"/>") << false
            << "o valor \"99999999999\" do campo TIPO no registro 1 não é um número inteiro de -2147483648 a "
               "2147483647";
        QTest::newRow("i4 beyond 32 bits, fixed fields")
            << packet(fields, "<ROW TIPO=\"1\"/><ROW TIPO=\"-2147483649\"/>") << true
            << "o valor \"-2147483649\" do campo TIPO no registro 2 não é um número inteiro de -2147483648 a "
               "2147483647";
        // The file says "i8", which could hold the value, but the table's field is a 32-bit
        // integer, so 2147483648, one past its largest, is refused.
        QTest::newRow("i8 into a 32-bit field")
            << packet("<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                      "<FIELD attrname=\"TIPO\" fieldtype=\"i8\"/>"
                      "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/>",
                      "<ROW TIPO=\"2147483648\"/>")
            << true << "o valor \"2147483648\" do campo TIPO no registro 1 não é um número inteiro de";
        // A field name must be one that Windows-1252 can represent, or the table could not be
        // written again; it is refused whether it arrives as UTF-8 bytes or, in the next row, as a
        // numeric character reference.
        QTest::newRow("name Windows-1252 lacks, UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                          "<FIELDS><FIELD attrname=\"TIPO\xCE\xA9\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                          "<ROWDATA><ROW TIPO\xCE\xA9=\"1\"/></ROWDATA></DATAPACKET>")
            << false
            << "o nome de campo \"TIPOΩ\" tem o caractere \"Ω\", que a codificação Windows-1252 não "
               "representa";
        QTest::newRow("name Windows-1252 lacks, character reference")
            << packet(fields + "<FIELD attrname=\"X&#x1F600;\" fieldtype=\"i4\"/>", "") << true
            << "o nome de campo \"X😀\" tem o caractere \"😀\", que a codificação Windows-1252 "
               "não representa";
        QTest::newRow("bad r8") << packet("<FIELD attrname=\"V\" fieldtype=\"r8\"/>", "<ROW V=\"1.234,56\"/>")
                                << false
                                << "o valor \"1.234,56\" do campo V no registro 1 não é um valor numérico válido";
        // Dates are read as yyyymmdd and must exist: there is no 30 February, and the dashed form
        // of the next row is refused too.
        QTest::newRow("bad date") << packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>",
                                            "<ROW D=\"20130230\"/>")
                                  << false
                                  << "o valor \"20130230\" do campo D no registro 1 não é uma data válida";
        QTest::newRow("date with dashes")
            << packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>", "<ROW D=\"2013-01-30\"/>") << false
            << "não é uma data válida";
        QTest::newRow("bad time") << packet("<FIELD attrname=\"H\" fieldtype=\"time\"/>",
                                            "<ROW H=\"25:00:00\"/>")
                                  << false << "não é uma hora válida";
        // A file that stops early is reported as incomplete, not as invalid XML: here cut in half,
        // and in the next row short of its last five bytes.
        QTest::newRow("truncated") << good.left(good.size() / 2) << false << "o arquivo está incompleto";
        QTest::newRow("cut before the end")
            << good.left(good.size() - 5) << false << "o arquivo está incompleto";
        QTest::newRow("unclosed attribute")
            << packet(fields, "<ROW TIPO=\"1/>") << false << "não é XML válido";
        // A second root element after the packet makes the whole file invalid.
        QTest::newRow("trailing content") << good + "<DATAPACKET/>" << false << "não é XML válido";
        // XML predefines only five entities and the packet has no document type, so &nbsp; is not
        // valid.
        QTest::newRow("unknown entity")
            << packet(fields, "<ROW LEI=\"&nbsp;\"/>") << false << "não é XML válido";
        // XML 1.0 does not allow the character 0x01, not even inside an attribute value.
        QTest::newRow("control character")
            << packet(fields, QByteArray("<ROW LEI=\"a\x01\"/>")) << false << "não é XML válido";
        // An encoding the reader does not take is refused by its name before anything is read.
        QTest::newRow("other encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?>") + good.mid(good.indexOf("<DATA"))
            << false << "a codificação de caracteres \"EBCDIC\" não é aceita";
        // A fixed load needs each of the table's fields in the file with a type that suits it; a
        // missing TIPO or a TIPO of type date is refused.
        QTest::newRow("missing field")
            << packet("<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                      "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/>",
                      "")
            << true << "falta o campo TIPO no arquivo";
        QTest::newRow("incompatible field")
            << packet("<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                      "<FIELD attrname=\"TIPO\" fieldtype=\"date\"/><FIELD attrname=\"LEI\" "
                      "fieldtype=\"string\" WIDTH=\"16\"/>",
                      "")
            << true << "o campo TIPO tem o tipo \"date\", que não serve ao campo da tabela";
    }
    // The table is open and holds one row before the load; whatever the failure, the message must
    // begin with the quoted path and name the problem, and afterwards the table must still be open
    // with the same fields and row.
    void badInput() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fixed);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoLegislacao);
        writeBytes(path, bytes);
        DataTable t(CamposLegislacao());
        t.open();
        appendRow(t, {Value::text(QStringLiteral("antes")), Value::integer(1), Value()});
        const QString before = dump(t);
        const QString message = loadError(t, path, fixed);
        QVERIFY2(message.startsWith(QStringLiteral("Erro ao ler o arquivo \"%1\": ").arg(path)),
                 qPrintable(message));
        QVERIFY2(message.contains(problem), qPrintable(message));
        QCOMPARE(dump(t), before);
        QVERIFY(t.active());
    }

    // A path that does not exist is a FileError whose message ends "o arquivo não existe."; a path
    // that is a folder names that problem instead.
    void missingOrUnreadableFile() {
        QTemporaryDir dir;
        DataTable t;
        const QString missing = dir.filePath(QStringLiteral("NAO_EXISTE.XML"));
        try {
            LoadDataPacket(t, missing);
            QFAIL("no error");
        } catch (const FileError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Erro ao ler o arquivo \"%1\": o arquivo não existe.").arg(missing));
        }
        QVERIFY(loadError(t, dir.path()).contains(QStringLiteral("o caminho é uma pasta")));
    }

    // A value that cannot be written as its field's type stops the save before the file is touched.
    void valueThatCannotBeWritten_data() {
        // Each row gives a field's position in the register, a text to put there, and the message
        // the save must give. "1.500,00" is refused because only a plain decimal comma, as in
        // "1500000,5", is taken.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("integer")
            << 0 << "3a"
            << "o valor \"3a\" do campo EMPRESA no registro 1 não é um valor inteiro válido";
        QTest::newRow("integer beyond 32 bits")
            << 6 << "99999999999"
            << "o valor \"99999999999\" do campo ESPECIE_DIVIDA no registro 1 não é um número inteiro de "
               "-2147483648 a 2147483647";
        QTest::newRow("text Windows-1252 lacks")
            << 4 << "会计 nº 1"
            << "o texto do campo NUM_CONTRATO no registro 1 tem o caractere \"会\", que a codificação "
               "Windows-1252 não representa";
        QTest::newRow("emoji")
            << 7 << "Ação 😀"
            << "o texto do campo CPF_CNPJ no registro 1 tem o caractere \"😀\", que a codificação "
               "Windows-1252 não representa";
        QTest::newRow("date") << 2 << "31/02/2013"
                              << "o valor \"31/02/2013\" do campo DTLEI no registro 1 não é uma data válida";
        QTest::newRow("amount")
            << 3 << "1.500,00"
            << "o valor \"1.500,00\" do campo VALOR_AUT_LEI no registro 1 não é um valor numérico válido";
    }
    // The file already holds other bytes; after the refused save both they and the folder's
    // listing are unchanged, so no temporary is left behind.
    void valueThatCannotBeWritten() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoFundada);
        writeBytes(path, "conteúdo anterior");
        DataTable t(CamposFundada());
        t.open();
        Row row(8);
        row[field] = Value::text(text);
        appendRow(t, row);
        try {
            SaveDataPacket(t, path, true);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, problem));
        }
        QCOMPARE(ReadAll(path), QByteArray("conteúdo anterior"));
        QCOMPARE(folderEntries(dir.path()), QStringList{ArquivoFundada});
    }

    // The file is replaced through a temporary file of its own in the same folder: a failed write
    // leaves the old file whole and no temporary behind; a good one leaves only the new file, with the
    // old one's permissions. A user's "<file>.tmp" is never touched.
    void replacesTheFileSafely() {
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoOrdenador);
        const QString users = ArquivoOrdenador + QStringLiteral(".tmp");
        writeBytes(dir.filePath(users), "do usuário");
        DataTable t(CamposOrdenador());
        t.open();
        // The register has 13 fields; each row sets only field 5, so each row differs.
        for (int i = 0; i < 20; ++i) {
            Row row(13);
            row[5] = Value::text(QStringLiteral("ORDENADOR %1").arg(i));
            appendRow(t, row);
        }
        SaveDataPacket(t, path, true);
        const QByteArray old = ReadAll(path);
        // The old file is given 0640, so the last successful save can be checked to keep exactly
        // that mode.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QCOMPARE(folderEntries(dir.path()), (QStringList{ArquivoOrdenador, users}));
        // A 21st row, so the next save has more to write than the 200 bytes the limit below
        // allows.
        appendRow(t, Row(13));

        // A disk that fills up: writes beyond 200 bytes fail (as root too).
        const QString message = FileErrorWithSizeLimit(200, [&] { SaveDataPacket(t, path, true); });
        QVERIFY2(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(path)),
                 qPrintable(message));
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(folderEntries(dir.path()), (QStringList{ArquivoOrdenador, users}));

        // A path that is a folder.
        const QString folder = dir.filePath(QStringLiteral("PASTA.XML"));
        // With a folder in the file's place the save must fail and the folder must stay a folder.
        QVERIFY(QDir().mkdir(folder));
        try {
            SaveDataPacket(t, folder, true);
            QFAIL("no error");
        } catch (const FileError& e) {
            QVERIFY(e.message().startsWith(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(folder)));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{ArquivoOrdenador, users, QStringLiteral("PASTA.XML")}));

        // A folder that does not exist.
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 SaveDataPacket(t, dir.filePath(QStringLiteral("NAO/EXISTE.XML")), true));

        // The saved bytes must be exactly what DataPacketBytes builds for the same table: 21 rows,
        // and the mode 0640 kept from the old file.
        SaveDataPacket(t, path, true);
        QCOMPARE(ReadAll(path), DataPacketBytes(t, true, path));
        QCOMPARE(ReadAll(path).count("<ROW "), 21);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(ReadAll(dir.filePath(users)), QByteArray("do usuário"));
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{ArquivoOrdenador, users, QStringLiteral("PASTA.XML")}));

        // A link: the file it names takes the new content, the link stays.
        const QString link = dir.filePath(QStringLiteral("LIGACAO.XML"));
        // Saving through the link writes into the file it names, which grows to 22 rows; the link
        // itself stays a link and is not turned into a plain file.
        QVERIFY(QFile::link(path, link));
        appendRow(t, Row(13));
        SaveDataPacket(t, link, true);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(path).count("<ROW "), 22);
        QCOMPARE(folderEntries(dir.path()), (QStringList{QStringLiteral("LIGACAO.XML"), ArquivoOrdenador,
                                                         users, QStringLiteral("PASTA.XML")}));

        // A chain of links that ends on no file: the file at its end is made, each link relative to its
        // own folder, and the links stay.
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("sub"))));
        // PENDENTE.XML points to sub/MEIO.XML, which points to ../FIM.XML. The second link is read
        // relative to sub, so the file made is FIM.XML in the outer folder, and neither link is
        // replaced.
        QVERIFY(QFile::link(QStringLiteral("sub/MEIO.XML"), dir.filePath(QStringLiteral("PENDENTE.XML"))));
        QVERIFY(QFile::link(QStringLiteral("../FIM.XML"), dir.filePath(QStringLiteral("sub/MEIO.XML"))));
        SaveDataPacket(t, dir.filePath(QStringLiteral("PENDENTE.XML")), true);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("PENDENTE.XML"))).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub/MEIO.XML"))).isSymLink());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("FIM.XML"))).count("<ROW "), 22);
        // Links in a circle.
        QVERIFY(QFile::link(QStringLiteral("CIRCULO.XML"), dir.filePath(QStringLiteral("CIRCULO.XML"))));
        // A link that names itself can never be followed to a file; the save fails with the
        // system's text for ELOOP, and the link stays as it was.
        const QString circle = dir.filePath(QStringLiteral("CIRCULO.XML"));
        try {
            SaveDataPacket(t, circle, true);
            QFAIL("no error");
        } catch (const FileError& e) {
            QCOMPARE(e.message(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
                                      .arg(circle, SystemErrorText(ELOOP)));
        }
        QVERIFY(QFileInfo(circle).isSymLink());
        // Sorted by name, and with no temporary among the entries after all these saves.
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{QStringLiteral("FIM.XML"), QStringLiteral("LIGACAO.XML"), ArquivoOrdenador,
                              users, QStringLiteral("PASTA.XML"), QStringLiteral("PENDENTE.XML"),
                              QStringLiteral("sub")}));
    }

    // What Windows-1252 cannot carry is refused before the file is touched, so that a save never reports
    // success for a file that does not read back; control characters of a text become "?", and read back.
    void charactersWindows1252Lacks() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("REGISTRO.XML"));
        writeBytes(path, "conteúdo anterior");
        // Like loadError: a save that does not fail gives "<no error>", so a missing refusal shows
        // as a different message.
        auto saveError = [&](const DataTable& t) {
            try {
                SaveDataPacket(t, path, true);
            } catch (const AppError& e) {
                return e.message();
            }
            return QStringLiteral("<no error>");
        };

        // Only Ω is refused in the names; Ó in the other field's name is one that Windows-1252
        // holds.
        DataTable named({{QStringLiteral("CÓDIGO"), FieldType::Integer},
                         {QStringLiteral("NOMEΩ"), FieldType::String, 10}});
        named.open();
        QCOMPARE(saveError(named), QStringLiteral("Não foi possível gravar o arquivo \"%1\": o nome de campo "
                                                  "\"NOMEΩ\" tem o caractere \"Ω\", que a codificação "
                                                  "Windows-1252 não representa.")
                                       .arg(path));

        // A register read from a UTF-8 file holds a text that its own format cannot write.
        const QString utf8 = dir.filePath(QStringLiteral("UTF8.XML"));
        // A UTF-8 file can hold text that Windows-1252 lacks; loading it works, and the save must
        // then name the field and the record, here record 2.
        writeBytes(utf8,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/></FIELDS></METADATA><ROWDATA>"
                   "<ROW LEI=\"Lei 1\"/><ROW LEI=\"\xE2\x89\xA4 10\"/></ROWDATA></DATAPACKET>");
        DataTable read;
        LoadDataPacket(read, utf8);
        QCOMPARE(saveError(read),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": o texto do campo LEI "
                                "no registro 2 tem o caractere \"≤\", que a codificação "
                                "Windows-1252 não representa.")
                     .arg(path));
        // The refused save left the old bytes and no temporary: only the two files written by the
        // test remain.
        QCOMPARE(ReadAll(path), QByteArray("conteúdo anterior"));
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{QStringLiteral("REGISTRO.XML"), QStringLiteral("UTF8.XML")}));

        // The control characters 0x01 and 0x1F cannot appear in XML 1.0, so they are written as
        // "?"; the other three characters are each written as one byte and read back as
        // themselves.
        DataTable controls({{QStringLiteral("LEI"), FieldType::String, 16}});
        controls.open();
        // The literal is split because a hex escape takes every hex digit that follows it: "\x01b"
        // would be one escape, not 0x01 followed by "b".
        appendRow(controls, {Value::text(QStringLiteral("a\x01"
                                                        "b\x1F"
                                                        "€ŸÇ"))});
        SaveDataPacket(controls, path, false);
        QVERIFY(ReadAll(path).contains("LEI=\"a?b?\x80\x9F\xC7\""));
        LoadDataPacket(read, path);
        QCOMPARE(read.asString(QStringLiteral("LEI")), QStringLiteral("a?b?€ŸÇ"));
    }

    // Every input kept in the fuzz corpus of the packet reader, among them the ones that once crashed it:
    // read, and when it reads, written and read back as the same table.
    void fuzzCorpusReadsBack() {
        // Inputs the loader refuses are skipped. Each input that loads is written again, unless
        // the writer refuses it, and the written bytes must load back with the same counts of
        // records and fields. At least four inputs must be present and read, so the loop cannot
        // pass with nothing done.
        const QDir corpus(FixturePath(QStringLiteral("../fuzz/corpus/datapacket")));
        const QStringList inputs = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY(inputs.size() >= 4);
        int read = 0;
        for (const QString& input : inputs) {
            const QByteArray bytes = ReadAll(corpus.filePath(input));
            DataTable table;
            try {
                // The third argument is the name the loader uses in its messages in place of a
                // path.
                LoadDataPacketBytes(table, bytes, input);
            } catch (const AppError&) {
                continue;
            }
            ++read;
            QByteArray written;
            try {
                written = DataPacketBytes(table, true, input);
            } catch (const AppError&) {
                continue; // refused before anything is written
            }
            DataTable back;
            try {
                LoadDataPacketBytes(back, written, input);
            } catch (const AppError& e) {
                QFAIL(qPrintable(input + QStringLiteral(": ") + e.message()));
            }
            QCOMPARE(back.recordCount(), table.recordCount());
            QCOMPARE(back.fieldCount(), table.fieldCount());
        }
        QVERIFY(read >= 4);
    }

    // A whole number that the format's "i4" cannot hold stops the opening of a register, with the file
    // and the field named, in the window (fixed fields) and in the generator (the file's fields).
    void registerNumberBeyond32Bits() {
        // The data folder is the program's folder in vexa.ini's form; the year folder ARQ2013 is
        // made by the test before the register is written into it.
        TestEnv env;
        env.writeIni(
            {QStringLiteral("Ano=2013"), QStringLiteral("Caminho_Base_Dados=") + ProgramFolder(env.root())});
        QVERIFY(QDir().mkdir(env.root() + QStringLiteral("ARQ2013")));
        DataTable unidade(CamposUnidade());
        unidade.open();
        appendRow(unidade, Row(15));
        RegravaRegistro(unidade, ArquivoUnidade);
        const QString path = NativePath(CaminhoRegistro(ArquivoUnidade));
        QByteArray bytes = ReadAll(path);
        // The saved row of nulls appears as a bare ROW with RowState 4, as in the round trip; here
        // it is given a DDD and a CEP that no "i4" can hold.
        bytes.replace("<ROW RowState=\"4\"/>", "<ROW RowState=\"4\" DDD=\"48\" CEP=\"99999999999\"/>");
        writeBytes(path, bytes);
        // Both loads refuse the value with the same message: the window's, with the register's
        // fields, and the generator's, with the file's.
        for (const bool fixed : {true, false}) {
            DataTable t(fixed ? CamposUnidade() : QVector<FieldDef>{});
            try {
                CarregaRegistro(t, ArquivoUnidade, fixed);
                QFAIL("no error");
            } catch (const AppError& e) {
                QCOMPARE(e.message(),
                         QStringLiteral("Erro ao ler o arquivo \"%1\": o valor \"99999999999\" do campo "
                                        "CEP no registro 1 não é um número inteiro de -2147483648 a "
                                        "2147483647.")
                             .arg(path));
            }
        }
        // An "i8" column of a file read with its own fields holds 64 bits.
        bytes.replace("attrname=\"CEP\" fieldtype=\"i4\"", "attrname=\"CEP\" fieldtype=\"i8\"");
        writeBytes(path, bytes);
        DataTable loader;
        CarregaRegistro(loader, ArquivoUnidade, false);
        QCOMPARE(loader.value(QStringLiteral("CEP")).asInteger(), 99999999999LL);
        QVERIFY_THROWS_EXCEPTION(AppError, CarregaRegistro(unidade, ArquivoUnidade, true));
    }

    // A save that is killed leaves its temporary; the next save of that file removes it, but never one
    // that a living save holds, nor any other file.
    void killedSavesLeaveNoLitter() {
        // 20000 long rows make each save of this table last long enough for the parent to catch
        // its temporary on disk.
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoOrdenador);
        DataTable big(CamposOrdenador());
        big.open();
        for (int i = 0; i < 20000; ++i) {
            Row row(13);
            row[5] = Value::text(QStringLiteral("ORDENADOR DE DESPESA NÚMERO %1").arg(i));
            row[7] = Value::text(QStringLiteral("RUA DAS FLORES, ESQUINA COM A AVENIDA CENTRAL"));
            row[11] = Value::integer(88000000 + i);
            appendRow(big, row);
        }
        DataTable small(CamposOrdenador());
        small.open();
        appendRow(small, Row(13));
        // A one-row file as the baseline; a save of it is told apart from one of the big table by
        // counting ROW elements.
        SaveDataPacket(small, path, true);

        // Others' files that look alike stay.
        const QStringList others = {ArquivoOrdenador + QStringLiteral(".bak"),
                                    ArquivoOrdenador + QStringLiteral(".~abc12.tmp"),
                                    ArquivoOrdenador + QStringLiteral(".~abc123.tmp"),
                                    ArquivoUnidade + QStringLiteral(".~abc123.tmp")};
        for (const QString& other : others)
            writeBytes(dir.filePath(other), "outro");
        QStringList expected = others;
        expected << ArquivoOrdenador;
        expected.sort();

        // A child process saves the big table over and over; it is stopped while it writes a temporary.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;) {
                try {
                    SaveDataPacket(big, path, true);
                } catch (...) {
                    _exit(1);
                }
            }
        }
        // The guard kills and reaps the child on any early return from a failed check, so no
        // process is left writing into the folder.
        auto childGuard = qScopeGuard([&] {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        });
        QStringList during;
        for (int tries = 0; during.isEmpty(); ++tries) {
            QVERIFY2(tries < 1000000, "the child never wrote a temporary");
            // No extra entry yet: poll again without stopping the child, so it is stopped only
            // when a temporary may be present.
            if (folderEntries(dir.path()).size() == expected.size()) continue;
            QCOMPARE(kill(child, SIGSTOP), 0);
            int status = 0;
            // WUNTRACED makes waitpid return once the child has actually stopped, so the listing
            // below is taken while nothing changes.
            QCOMPARE(waitpid(child, &status, WUNTRACED), child);
            QVERIFY(WIFSTOPPED(status));
            // Stopped with a temporary that it holds (not in the moment between creating and locking it).
            const QStringList entries = folderEntries(dir.path());
            // An extra entry that no one holds is the moment between creating a temporary and
            // locking it, or one being removed; then the child is let go on and the loop tries
            // again.
            if (entries.size() > expected.size() && !lockable(dir.path(), entries, expected)) {
                during = entries;
                break;
            }
            QCOMPARE(kill(child, SIGCONT), 0);
        }
        // Exactly one temporary beside the expected files: the one the stopped child holds.
        QCOMPARE(during.size(), expected.size() + 1);

        // Held by the stopped save: it stays.
        SaveDataPacket(small, path, true);
        // The held temporary is left where it is, while the file itself is replaced with one row.
        QCOMPARE(folderEntries(dir.path()), during);
        QCOMPARE(ReadAll(path).count("<ROW "), 1);

        // Killed: the next save removes it.
        QCOMPARE(kill(child, SIGKILL), 0);
        QCOMPARE(waitpid(child, nullptr, 0), child);
        childGuard.dismiss();
        QCOMPARE(folderEntries(dir.path()), during);
        // The one entry present during the stop and not among the expected names is the child's
        // temporary.
        const QString leftOver = QSet<QString>(during.begin(), during.end())
                                     .subtract(QSet<QString>(expected.begin(), expected.end()))
                                     .values()
                                     .first();
        // Its name is the register's name, then ".~vedir.", and it ends in ".tmp".
        QVERIFY2(leftOver.startsWith(ArquivoOrdenador + QStringLiteral(".~vedir.")) &&
                     leftOver.endsWith(QStringLiteral(".tmp")),
                 qPrintable(leftOver));
        // Nobody holds the temporary now, so this save removes it and the listing is back to the
        // expected names.
        SaveDataPacket(small, path, true);
        QCOMPARE(folderEntries(dir.path()), expected);
        QCOMPARE(ReadAll(path).count("<ROW "), 1);
        for (const QString& other : others)
            QCOMPARE(ReadAll(dir.filePath(other)), QByteArray("outro"));

        // The validation log the same way: a temporary that nobody holds goes with the next save.
        const QString log = dir.filePath(QStringLiteral("ERROLOG.XML"));
        // A temporary in this program's form, holding a cut-off packet and held by no one.
        writeBytes(log + kOurTemporary, "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET");
        DataTable entries(RegistroLogFields());
        entries.open();
        SaveDataPacket(entries, log, true);
        QVERIFY(!QFileInfo::exists(log + kOurTemporary));
        QVERIFY(QFileInfo::exists(log));
    }

    // Before a save only this program's temporaries of that file go, and only those that nobody holds:
    // other programs' files of like names stay untouched, and so does a temporary of ours that another
    // process holds with a lock of either kind, also where the system grants no lease (another user's
    // file, a network folder), or has open for writing without a lock (seen through a lease).
    void aSaveRemovesOnlyItsOwnFreeTemporaries_data() {
        // way picks how another process holds this program's temporary; lease false makes it
        // another user's file and takes away this thread's power to lease it.
        QTest::addColumn<int>("way");    // a FileHeldElsewhere::Way, or -1: nobody holds it
        QTest::addColumn<bool>("lease"); // false: the temporary another user's, leases refused
        const int nobody = -1;
        const int flock = int(FileHeldElsewhere::Way::Flock), posix = int(FileHeldElsewhere::Way::PosixLock);
        QTest::newRow("held by nobody") << nobody << true;
        QTest::newRow("held by nobody, no lease") << nobody << false;
        QTest::newRow("held with flock") << flock << true;
        QTest::newRow("held with flock, no lease") << flock << false;
        QTest::newRow("held with a POSIX lock") << posix << true;
        QTest::newRow("held with a POSIX lock, no lease") << posix << false;
        QTest::newRow("open for writing") << int(FileHeldElsewhere::Way::OpenForWriting) << true;
    }
    void aSaveRemovesOnlyItsOwnFreeTemporaries() {
        QFETCH(int, way);
        QFETCH(bool, lease);
        QTemporaryDir dir;
        // Rows that count on leases are skipped where the folder does not grant them.
        if (lease && !LeasesWork(dir.path())) QSKIP("this system grants no leases");
        const QString log = dir.filePath(QStringLiteral("ERROLOG.XML"));
        // Near misses of this program's form: another marker, a code of another length after
        // ".~vedir.", and text after ".tmp"; each must still hold its own name at the end.
        const QStringList others = {
            QStringLiteral("ERROLOG.XML.~backup.tmp"), QStringLiteral("ERROLOG.XML.~Zz9Aa0.tmp"),
            QStringLiteral("ERROLOG.XML.0badcafe.tmp"), QStringLiteral("ERROLOG.XML.~vedir.curto.tmp"),
            QStringLiteral("ERROLOG.XML.~vedir.Zz9Aa0Bb1Cc2.tmp.bak")};
        for (const QString& other : others)
            writeBytes(dir.filePath(other), other.toUtf8());
        const QString ours = log + kOurTemporary;
        writeBytes(ours, "<?xml");
        // The holder keeps the temporary held for the rest of the test, in the chosen way.
        std::unique_ptr<FileHeldElsewhere> holder;
        if (way >= 0) {
            holder = std::make_unique<FileHeldElsewhere>(ours, FileHeldElsewhere::Way(way));
            QVERIFY(holder->holds());
        }
        std::optional<WithoutRootPowers> noLease;
        if (!lease) {
            if (::geteuid() != 0) QSKIP("another user's file needs root to make");
            // Giving the file to another user needs root; the dropped power then means the save
            // cannot take a lease on it and can only go by the locks.
            QCOMPARE(::chown(QFile::encodeName(ours).constData(), 65534, 65534), 0);
            noLease.emplace(WithoutRootPowers::Leases);
            if (!noLease->works()) QSKIP("this thread cannot drop its capabilities");
        }
        DataTable entries(RegistroLogFields());
        entries.open();
        SaveDataPacket(entries, log, true);
        // The thread's powers come back before the checks.
        noLease.reset();
        QVERIFY(QFileInfo::exists(log));
        // The temporary is gone when no one held it, and still there in every row where someone
        // did.
        QCOMPARE(QFileInfo::exists(ours), way >= 0);
        for (const QString& other : others)
            QCOMPARE(ReadAll(dir.filePath(other)), other.toUtf8());
        // The near misses, the new log and, when it was held, the temporary: nothing else.
        QCOMPARE(folderEntries(dir.path()).size(), others.size() + 1 + (way >= 0 ? 1 : 0));
    }

    // The temporary is never readable by more people than the old file while it is written, and the new
    // file takes the old one's exact permissions; a file that its user may not write is not replaced,
    // also by a process of root's when it has no write permission bit at all.
    void permissionsOfTheOldFile_data() {
        // The old file's mode; whether the file is another user's; a mask the temporary's
        // permissions must fit while it is written; and the refusal's reason, empty when the save
        // must succeed. 0640 and 0604 both give a temporary of at most 0600, which gets the old
        // mode only once it takes the file's place.
        QTest::addColumn<int>("mode");        // the old file's
        QTest::addColumn<bool>("foreign");    // the old file another user's, written without root's override
        QTest::addColumn<int>("widest");      // the temporary's permissions while it is written, at most
        QTest::addColumn<QString>("refused"); // the reason, or empty
        QTest::newRow("0600") << 0600 << false << 0600 << QString();
        QTest::newRow("0640") << 0640 << false << 0600 << QString();
        QTest::newRow("0604") << 0604 << false << 0600 << QString();
        QTest::newRow("0200, write only") << 0200 << false << 0200 << QString();
        // A file without write permission is refused, and so is one with no permission bits at
        // all, even for root.
        QTest::newRow("0444, protected") << 0444 << false << 0 << SystemErrorText(EACCES);
        QTest::newRow("0000") << 0000 << false << 0 << SystemErrorText(EACCES);
        QTest::newRow("another user's 0644") << 0644 << true << 0 << SystemErrorText(EACCES);
    }
    void permissionsOfTheOldFile() {
        QFETCH(int, mode);
        QFETCH(bool, foreign);
        QFETCH(int, widest);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("REGISTRO.XML"));
        writeBytes(path, "anterior");
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        // Only root can give the file to another user; the foreign row is skipped below when not
        // root.
        if (foreign && ::geteuid() == 0) QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        std::optional<WithoutRootPowers> asUser;
        if (foreign) {
            if (::geteuid() != 0) QSKIP("another user's file needs root to make");
            asUser.emplace(WithoutRootPowers::PermissionBits);
            if (!asUser->works()) QSKIP("this thread cannot drop its capabilities");
        }
        QString message;
        try {
            // WholeFile is used directly, so the temporary can be looked at between the write and
            // the commit.
            WholeFile file(path);
            file.write("novo");
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(file.temporaryPath()).constData(), &st), 0);
            // Any bit outside the mask fails: with a mask of 0600, a temporary of 0640 leaves 0040
            // and fails, and the mode is shown in octal.
            QVERIFY2((st.st_mode & 07777 & ~mode_t(widest)) == 0,
                     qPrintable(QString::number(st.st_mode & 07777, 8)));
            file.commit();
        } catch (const FileError& e) {
            message = e.message();
        }
        asUser.reset();
        // In every row only the register is left: neither a refused save nor a good one leaves a
        // temporary.
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("REGISTRO.XML")});
        struct stat st;
        QCOMPARE(::stat(native.constData(), &st), 0);
        // The mode is exactly the old one, whether the file was replaced or not.
        QCOMPARE(int(st.st_mode & 07777), mode);
        if (refused.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(ReadAll(path), QByteArray("novo"));
        } else {
            QCOMPARE(message,
                     QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, refused));
            QCOMPARE(ReadAll(path), QByteArray("anterior"));
        }
    }

    // Paths come from the configuration at every use; an empty register is created with its fields
    // and rewritten from a table.
    void registerFilesInTheDataFolder() {
        TestEnv env;
        const QString base = ProgramFolder(env.root()); // "\\work\\...\\", as vexa.ini writes folders
        env.writeIni({QStringLiteral("Ano=2013"), QStringLiteral("Caminho_Base_Dados=") + base});
        // The path is the data folder, "ARQ" with the year, then the register's name, written with
        // backslashes as vexa.ini writes folders; the court chart lives under TABDEF, not in a
        // year folder.
        QCOMPARE(CaminhoRegistro(ArquivoUnidade), base + QStringLiteral("ARQ2013\\UNIDADE_VEDIR.XML"));
        QCOMPARE(CaminhoElenco(), base + QStringLiteral("TABDEF\\ELENCO_VEDIR.XML"));
        QVERIFY(QDir().mkdir(env.root() + QStringLiteral("ARQ2013")));
        QVERIFY(!ExisteRegistro(ArquivoLegislacao));

        // The empty register carries its fields: a fixed load of it gives an open table with no
        // rows.
        CriaRegistroVazio(ArquivoLegislacao);
        QVERIFY(ExisteRegistro(ArquivoLegislacao));
        DataTable cdsxml(CamposLegislacao());
        CarregaRegistro(cdsxml, ArquivoLegislacao, true);
        QCOMPARE(cdsxml.recordCount(), 0);
        appendRow(cdsxml, {Value::text(QStringLiteral("Lei Orçamentária")), Value::integer(1),
                           Value::text(QStringLiteral("1.234/2012"))});
        // Rewritten from the table and read back with the file's own fields, it dumps the same as
        // the table.
        RegravaRegistro(cdsxml, ArquivoLegislacao);
        DataTable loader;
        CarregaRegistro(loader, ArquivoLegislacao, false);
        QCOMPARE(dump(loader), dump(cdsxml));

        // For each of these registers, the empty file reads back with exactly the register's field
        // list and no rows.
        for (const QString& name : {ArquivoUnidade, ArquivoOrdenador, ArquivoFundada}) {
            QVERIFY(!CamposRegistro(name).isEmpty());
            CriaRegistroVazio(name);
            CarregaRegistro(loader, name, false);
            QCOMPARE(dump(loader), dump(DataTable(CamposRegistro(name))));
        }

        // The path is read from the configuration at each call: a new year in the ini points to
        // ARQ2014 at once, and no register exists there.
        env.writeIni({QStringLiteral("Ano=2014"), QStringLiteral("Caminho_Base_Dados=") + base});
        QCOMPARE(CaminhoRegistro(ArquivoLegislacao), base + QStringLiteral("ARQ2014\\LEGISLACAO_VEDIR.XML"));
        QVERIFY(!ExisteRegistro(ArquivoLegislacao));
    }
};

// A core application with no widgets: none of these tests opens a window.
QTEST_GUILESS_MAIN(TestDataPacket)
#include "test_datapacket.moc"
