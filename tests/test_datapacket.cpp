// The XML data packet of the register files, the validation log and the court chart: writing,
// reading, the register files' fields and paths, bad input and the safe replacement of a file.
#include "testenv.h"

#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "registers/RegisterFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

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
    return {};
}

// The fields and every row of a table, one line each, for comparisons that show what differs.
QString dump(const DataTable& t) {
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

void appendRow(DataTable& t, const Row& values) {
    t.append();
    for (int i = 0; i < values.size(); ++i)
        t.setValue(i, values[i]);
    t.post();
}

// A value of each type that exercises the format.
Value sample(const FieldDef& f, int variant) {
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
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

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

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// Makes a Brazilian C locale available for LC_NUMERIC: the system's, or one compiled into a folder.
bool setBrazilianNumeric(const QString& folder) {
    for (const char* name : {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    QProcess p;
    p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"),
                                          QStringLiteral("UTF-8"), folder + QStringLiteral("/pt_BR.UTF-8")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
    qputenv("LOCPATH", folder.toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
}

} // namespace

class TestDataPacket : public QObject {
    Q_OBJECT

  private slots:
    void init() { SetShortDateFormat(QStringLiteral("dd/mm/yyyy")); }

    // Each register's fields, with a full row, a row of other values and a row of empty fields.
    void roundTripOfEachFile_data() {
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
    void roundTripOfEachFile() {
        QFETCH(QVector<FieldDef>, fields);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("REGISTRO.XML"));

        DataTable empty(fields);
        empty.open();
        SaveDataPacket(empty, path, true);
        const QByteArray emptyBytes = ReadAll(path);
        QCOMPARE(emptyBytes.count("<FIELD "), fields.size());
        QVERIFY(emptyBytes.contains("<ROWDATA>\r\n</ROWDATA>"));
        QVERIFY(!emptyBytes.contains("CHANGE_LOG"));
        DataTable loaded;
        LoadDataPacket(loaded, path);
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
        QVERIFY(bytes.contains("<PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 0 4\"/>"));
        QVERIFY(bytes.contains("\r\n<ROW RowState=\"4\"/>\r\n")); // the empty record: no field attribute
        QCOMPARE(bytes.count("<ROW RowState=\"4\" "), 2);

        LoadDataPacket(loaded, path);
        QCOMPARE(dump(loaded), dump(table));
        DataTable fixed(fields);
        LoadDataPacketFixed(fixed, path);
        QCOMPARE(dump(fixed), dump(table));

        SaveDataPacket(table, path, false); // without the change log
        QVERIFY(!ReadAll(path).contains("RowState"));
        QVERIFY(!ReadAll(path).contains("CHANGE_LOG"));
        LoadDataPacket(loaded, path);
        QCOMPARE(dump(loaded), dump(table));
    }

    // The register windows copy their fields by text; the file holds each value in its field's form,
    // escaped as the format wants and in Windows-1252.
    void writesRegisterAsTheWindowsDo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoFundada);
        DataTable memoria(CamposFundada());
        memoria.open();
        appendRow(memoria,
                  {Value::text(QStringLiteral("3")), Value::text(QStringLiteral("125/2013")),
                   Value::text(QStringLiteral("15/03/2013")), Value::text(QStringLiteral("1500000,5")),
                   Value::text(QStringLiteral("C&A \"1\" 'nº'")), Value::real(1234.56),
                   Value::text(QStringLiteral("2")), Value::text(QStringLiteral("12345678000190"))});
        appendRow(memoria, {Value::text(QStringLiteral("12")), Value::text(QStringLiteral("<a\\b>")),
                            Value::text(QStringLiteral("01/01/2000")), Value::text(QStringLiteral("-0,01")),
                            Value::text(QStringLiteral("linha1\r\nlinha2\tfim")), Value(),
                            Value::text(QString()), Value::text(QStringLiteral("Ação Índio"))});
        appendRow(memoria, Row(8));
        SaveDataPacket(memoria, path, true);
        COMPARE_FILE(path, FixturePath(QStringLiteral("datapacket/FUNDADA_VEDIR.XML")));

        DataTable xml(CamposFundada());
        LoadDataPacketFixed(xml, path);
        QCOMPARE(xml.recordCount(), 3);
        QCOMPARE(repr(xml.value(QStringLiteral("EMPRESA"))), QStringLiteral("int:3"));
        QCOMPARE(repr(xml.value(QStringLiteral("DTLEI"))), QStringLiteral("date:2013-03-15"));
        QCOMPARE(repr(xml.value(QStringLiteral("VALOR_AUT_LEI"))), QStringLiteral("real:1500000.5"));
        QCOMPARE(xml.asString(QStringLiteral("NUM_CONTRATO")), QStringLiteral("C&A \"1\" 'nº'"));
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
        const QByteArray oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray oldLocPath = qgetenv("LOCPATH");
        const QLocale oldDefault;
        const bool numeric = setBrazilianNumeric(dir.path());
        if (!numeric) qWarning("no Brazilian C locale for LC_NUMERIC; only QLocale is changed");
        QLocale::setDefault(locale);
        auto restore = qScopeGuard([&] {
            QLocale::setDefault(oldDefault);
            std::setlocale(LC_NUMERIC, oldNumeric.constData());
            if (oldLocPath.isEmpty())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", oldLocPath);
        });
        if (numeric) { // the C library now writes numbers the Brazilian way
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            QCOMPARE(QByteArray(text), QByteArray("1,5"));
        }

        const QString path = dir.filePath(ArquivoFundada);
        const QVector<double> amounts = {1234567.89, -0.01, 0.1 + 0.2, 1e-7, 123456789012.34, 1e300, 5e-324};
        const QVector<QDate> dates = {QDate(2013, 1, 1), QDate(2013, 12, 31), QDate(2012, 2, 29),
                                      QDate(1, 1, 1), QDate(9999, 12, 31)};
        DataTable t(CamposFundada());
        t.open();
        for (int i = 0; i < amounts.size(); ++i) {
            Row row(8);
            row[2] = Value::date(dates[i % dates.size()]);
            row[3] = Value::real(amounts[i]);
            row[5] = Value::decimal(-123456789, 2);
            appendRow(t, row);
        }
        SaveDataPacket(t, path, true);
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.contains("VALOR_AUT_LEI=\"1234567.89\""));
        QVERIFY(bytes.contains("VALOR_CONTRATO=\"-1234567.89\""));
        QVERIFY(bytes.contains("DTLEI=\"20120229\""));
        QVERIFY(bytes.contains("DTLEI=\"00010101\""));
        QVERIFY(!bytes.contains(','));

        DataTable back(CamposFundada());
        LoadDataPacketFixed(back, path);
        QCOMPARE(back.recordCount(), amounts.size());
        for (int i = 0; i < amounts.size(); ++i) {
            back.setRecNo(i + 1);
            QCOMPARE(back.value(3).asFloat(), amounts[i]);
            QCOMPARE(back.value(5).asFloat(), -1234567.89);
            QCOMPARE(back.value(2).asDate(), dates[i % dates.size()]);
        }
    }

    // The validation log's time of day.
    void timeOfDay() {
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
        LoadDataPacket(back, path);
        QCOMPARE(back.value(0).asTime(), QTime(14, 5, 9));
        back.next();
        QCOMPARE(back.value(0).asTime(), QTime(14, 5, 9, 7));
    }

    // A file written without the change log, by another writer: names without regard to case,
    // whitespace between elements, a missing attribute, RowState of other kinds, an encoding named.
    void readsOtherWritersFiles() {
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
        QCOMPARE(t.fields().first().name, QStringLiteral("ARQUIVO"));
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.asString(QStringLiteral("ARQUIVO")), QStringLiteral("Orçamto"));
        QCOMPARE(repr(t.value(QStringLiteral("TIPO"))), QStringLiteral("int:1"));
        QCOMPARE(t.asString(QStringLiteral("LEI")), QStringLiteral("4.320/64"));
        t.next();
        QCOMPARE(repr(t.value(QStringLiteral("TIPO"))), QStringLiteral("int:2"));
        QVERIFY(t.value(QStringLiteral("ARQUIVO")).isNull());

        DataTable free;
        LoadDataPacket(free, path);
        QCOMPARE(free.fields().first().name, QStringLiteral("arquivo"));
        QCOMPARE(free.asString(QStringLiteral("ARQUIVO")), QStringLiteral("Orçamto"));

        // UTF-8, declared or marked, is read as such.
        writeBytes(path, "\xEF\xBB\xBF<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/></FIELDS></METADATA>"
                         "<ROWDATA><ROW LEI=\"Lei n\xC2\xBA 1\"/></ROWDATA></DATAPACKET>");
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
        cdsxml.setFilterEquals(QStringLiteral("ULT_NIVEL"), QStringLiteral("S"));
        LoadDataPacketFixed(cdsxml, path);
        QCOMPARE(dump(cdsxml), QStringLiteral("SEQ:3:0 CONTA:0:34 DESCRICAO:0:150 ULT_NIVEL:0:5\n"
                                              "int:2 | text:1.1 | text:CIRCULANTE | text:S\n"
                                              "int:3 | text:1.2 | text:NÃO CIRCULANTE | text:S"));
    }

    // Bad input: an error that names the file and the problem, and the table as it was.
    void badInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("problem");
        const QByteArray fields = "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                  "<FIELD attrname=\"TIPO\" fieldtype=\"i4\"/>"
                                  "<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"16\"/>";
        const QByteArray good =
            kHead + fields + "</FIELDS></METADATA><ROWDATA><ROW TIPO=\"1\"/></ROWDATA></DATAPACKET>";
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
        QTest::newRow("twice")
            << packet(
                   "<FIELD attrname=\"TIPO\" fieldtype=\"i4\"/><FIELD attrname=\"tipo\" fieldtype=\"i4\"/>",
                   "")
            << false << "o campo tipo aparece mais de uma vez";
        QTest::newRow("bad width") << packet("<FIELD attrname=\"LEI\" fieldtype=\"string\" WIDTH=\"x\"/>", "")
                                   << false << "o campo LEI tem a largura inválida \"x\"";
        QTest::newRow("bad i4")
            << packet(fields, "<ROW TIPO=\"1\"/><ROW TIPO=\"1,5\"/>") << false
            << "o valor \"1,5\" do campo TIPO no registro 2 não é um número inteiro válido";
        QTest::newRow("bad r8") << packet("<FIELD attrname=\"V\" fieldtype=\"r8\"/>", "<ROW V=\"1.234,56\"/>")
                                << false
                                << "o valor \"1.234,56\" do campo V no registro 1 não é um número válido";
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
        QTest::newRow("truncated") << good.left(good.size() / 2) << false << "o arquivo está incompleto";
        QTest::newRow("cut before the end")
            << good.left(good.size() - 5) << false << "o arquivo está incompleto";
        QTest::newRow("unclosed attribute")
            << packet(fields, "<ROW TIPO=\"1/>") << false << "não é XML válido";
        QTest::newRow("trailing content") << good + "<DATAPACKET/>" << false << "não é XML válido";
        QTest::newRow("unknown entity")
            << packet(fields, "<ROW LEI=\"&nbsp;\"/>") << false << "não é XML válido";
        QTest::newRow("control character")
            << packet(fields, QByteArray("<ROW LEI=\"a\x01\"/>")) << false << "não é XML válido";
        QTest::newRow("other encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?>") + good.mid(good.indexOf("<DATA"))
            << false << "a codificação de caracteres \"EBCDIC\" não é aceita";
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
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("integer")
            << 0 << "3a"
            << "o valor \"3a\" do campo EMPRESA no registro 1 não é um número inteiro válido";
        QTest::newRow("date") << 2 << "31/02/2013"
                              << "o valor \"31/02/2013\" do campo DTLEI no registro 1 não é uma data válida";
        QTest::newRow("amount")
            << 3 << "1.500,00"
            << "o valor \"1.500,00\" do campo VALOR_AUT_LEI no registro 1 não é um número válido";
    }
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

    // The file is replaced through a temporary file in the same folder: a failed write leaves the old
    // file whole and no temporary behind; a good one leaves only the new file.
    void replacesTheFileSafely() {
        QTemporaryDir dir;
        const QString path = dir.filePath(ArquivoOrdenador);
        DataTable t(CamposOrdenador());
        t.open();
        for (int i = 0; i < 20; ++i) {
            Row row(13);
            row[5] = Value::text(QStringLiteral("ORDENADOR %1").arg(i));
            appendRow(t, row);
        }
        SaveDataPacket(t, path, true);
        const QByteArray old = ReadAll(path);
        QCOMPARE(folderEntries(dir.path()), QStringList{ArquivoOrdenador});
        appendRow(t, Row(13));

        // A disk that fills up: writes beyond 200 bytes fail (as root too).
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 200;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            SaveDataPacket(t, path, true);
        } catch (const FileError& e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(path)),
                 qPrintable(message));
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(folderEntries(dir.path()), QStringList{ArquivoOrdenador});

        // A path that is a folder.
        const QString folder = dir.filePath(QStringLiteral("PASTA.XML"));
        QVERIFY(QDir().mkdir(folder));
        try {
            SaveDataPacket(t, folder, true);
            QFAIL("no error");
        } catch (const FileError& e) {
            QVERIFY(e.message().startsWith(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(folder)));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(folderEntries(dir.path()), (QStringList{ArquivoOrdenador, QStringLiteral("PASTA.XML")}));

        // A folder that does not exist.
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 SaveDataPacket(t, dir.filePath(QStringLiteral("NAO/EXISTE.XML")), true));

        SaveDataPacket(t, path, true);
        QCOMPARE(ReadAll(path).count("<ROW "), 21);
        QCOMPARE(folderEntries(dir.path()), (QStringList{ArquivoOrdenador, QStringLiteral("PASTA.XML")}));
    }

    // Paths come from the configuration at every use; an empty register is created with its fields
    // and rewritten from a table.
    void registerFilesInTheDataFolder() {
        TestEnv env;
        const QString base = ProgramFolder(env.root()); // "\\work\\...\\", as vexa.ini writes folders
        env.writeIni({QStringLiteral("Ano=2013"), QStringLiteral("Caminho_Base_Dados=") + base});
        QCOMPARE(CaminhoRegistro(ArquivoUnidade), base + QStringLiteral("ARQ2013\\UNIDADE_VEDIR.XML"));
        QCOMPARE(CaminhoElenco(), base + QStringLiteral("TABDEF\\ELENCO_VEDIR.XML"));
        QVERIFY(QDir().mkdir(env.root() + QStringLiteral("ARQ2013")));
        QVERIFY(!ExisteRegistro(ArquivoLegislacao));

        CriaRegistroVazio(ArquivoLegislacao);
        QVERIFY(ExisteRegistro(ArquivoLegislacao));
        DataTable cdsxml(CamposLegislacao());
        CarregaRegistro(cdsxml, ArquivoLegislacao, true);
        QCOMPARE(cdsxml.recordCount(), 0);
        appendRow(cdsxml, {Value::text(QStringLiteral("Lei Orçamentária")), Value::integer(1),
                           Value::text(QStringLiteral("1.234/2012"))});
        RegravaRegistro(cdsxml, ArquivoLegislacao);
        DataTable loader;
        CarregaRegistro(loader, ArquivoLegislacao, false);
        QCOMPARE(dump(loader), dump(cdsxml));

        for (const QString& name : {ArquivoUnidade, ArquivoOrdenador, ArquivoFundada}) {
            QVERIFY(!CamposRegistro(name).isEmpty());
            CriaRegistroVazio(name);
            CarregaRegistro(loader, name, false);
            QCOMPARE(dump(loader), dump(DataTable(CamposRegistro(name))));
        }

        env.writeIni({QStringLiteral("Ano=2014"), QStringLiteral("Caminho_Base_Dados=") + base});
        QCOMPARE(CaminhoRegistro(ArquivoLegislacao), base + QStringLiteral("ARQ2014\\LEGISLACAO_VEDIR.XML"));
        QVERIFY(!ExisteRegistro(ArquivoLegislacao));
    }
};

QTEST_GUILESS_MAIN(TestDataPacket)
#include "test_datapacket.moc"
