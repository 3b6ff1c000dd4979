// The validation-log report: its groups, page flow and page count, the blank page of an empty log,
// the log viewer's one failure message, the preview (zoom, navigation, search), printing and every
// file output, with the PDF read back by poppler's tools.
#include "heldfiles.h"
#include "testenv.h"

#include "app/RelLog.h"
#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/report.h"
#include "platform/report_output.h"
#include "platform/report_output_p.h"
#include "platform/report_preview.h"
#include "platform/systemerrors.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <cerrno>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Report;

namespace {

struct Entry {
    QString arquivo;
    int linha;
    QString descricao;
    QString resolver;
    QDate data = QDate(2013, 11, 13);
    QTime hora = QTime(10, 20, 30);
};

DataTable logTable(const QVector<Entry>& entries) {
    DataTable t(RegistroLogFields());
    t.open();
    for (const Entry& e : entries) {
        t.append();
        t.setValue(QStringLiteral("ARQUIVO"), Value::text(e.arquivo));
        t.setValue(QStringLiteral("LINHA"), Value::integer(e.linha));
        t.setValue(QStringLiteral("DESCRICAO"), Value::text(e.descricao));
        t.setValue(QStringLiteral("RESOLVER"), Value::text(e.resolver));
        t.setValue(QStringLiteral("DATA"), Value::date(e.data));
        t.setValue(QStringLiteral("HORA"), Value::time(e.hora));
        t.post();
    }
    return t;
}

// ---- Reading a PDF back with poppler's tools, as a reader of the file would ----

// One of poppler's command-line tools run on a file: ok is false, with the reason in error, when it fails.
struct Poppler {
    bool ok = false;
    QByteArray output;
    QString error;
};

Poppler poppler(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    Poppler r;
    r.ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.output = p.readAllStandardOutput();
    if (!r.ok)
        r.error = QStringLiteral("%1 %2: %3 %4")
                      .arg(tool, arguments.join(u' '), p.errorString(),
                           QString::fromLocal8Bit(p.readAllStandardError()));
    return r;
}

// The text of each page as pdftotext reads it, each line with its runs of white space made one blank.
QStringList pageTexts(const QByteArray& pdftotext) {
    QStringList pages = QString::fromUtf8(pdftotext).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages) {
        QStringList lines = page.split(u'\n');
        for (QString& line : lines)
            line = line.simplified();
        lines.removeAll(QString());
        page = lines.join(u'\n');
    }
    return pages;
}

// The rows of the table that pdffonts prints: the cells of each row cut where the dashes under the
// header end (a font's name may hold blanks).
QVector<QStringList> fontTable(const QByteArray& output) {
    const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    QVector<QStringList> rows;
    if (lines.size() < 2) return rows;
    QVector<std::pair<qsizetype, qsizetype>> columns;
    static const QRegularExpression dashes(QStringLiteral("-+"));
    for (auto it = dashes.globalMatch(lines[1]); it.hasNext();) {
        const auto m = it.next();
        columns.append({m.capturedStart(), m.capturedLength()});
    }
    for (const QString& line : lines.mid(2)) {
        QStringList cells;
        for (const auto& [start, length] : columns)
            cells << line.mid(start, length).trimmed();
        rows.append(cells);
    }
    return rows;
}

QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

const QString kEntidade = QStringLiteral("MUNICÍPIO DE SÃO JOÃO DO ITÁ");

} // namespace

class TestReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    int m_previews = 0;
    Document m_shown;
    bool m_maximised = false;
    double m_zoom = 0;

    QString logPath() const { return m_env->root() + QStringLiteral("ARQ2013/ERROLOG.XML"); }

    void writeLog(const QVector<Entry>& entries) { SaveDataPacket(logTable(entries), logPath(), false); }

    // Runs the log viewer; the preview is inspected instead of shown.
    void viewLog() {
        m_dialogs->shown.clear();
        MostraUltimoLog(nullptr);
    }

    static QVector<const DrawItem*> items(const Document& doc, int page, DrawItem::Kind kind) {
        QVector<const DrawItem*> out;
        for (const DrawItem& d : doc.pages[page].items)
            if (d.kind == kind) out.append(&d);
        return out;
    }

    // The texts of a page between the page header and the page footer.
    static QStringList bodyTexts(const Document& doc, int page) {
        QStringList out;
        for (const DrawItem& d : doc.pages[page].items)
            if (d.kind == DrawItem::Kind::Text && d.rect.top() > 6.35 + 37.3 - 0.01 &&
                d.rect.top() < 297 - 6.35 - 10.6 - 0.01)
                out.append(d.text);
        return out;
    }

    Document sampleDocument() {
        writeLog({{QStringLiteral("ORCAMTO.TXT"), 3, QStringLiteral("CÓDIGO DA UNIDADE NÃO INFORMADO"),
                   QStringLiteral("VEXA > CADASTROS > UNIDADES")},
                  {QStringLiteral("EMPENHO.TXT"), 9, QStringLiteral("CPF/CNPJ DO CREDOR INVÁLIDO"),
                   QStringLiteral("VEXA > CADASTROS > CREDORES")}});
        viewLog();
        return m_shown;
    }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QStandardPaths::setTestModeEnabled(true);
        m_env = std::make_unique<TestEnv>();
        m_env->createDatabase({QStringLiteral("report/entidade.sql")});
        m_env->openDataModule();
        SetRelLogPreviewRunner([this](ReportPreview& preview) {
            ++m_previews;
            m_shown = preview.document();
            m_maximised = preview.windowState().testFlag(Qt::WindowMaximized);
            m_zoom = preview.zoom();
        });
    }

    void cleanupTestCase() {
        SetRelLogPreviewRunner({});
        m_env.reset();
    }

    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_previews = 0;
        m_shown = Document();
        QFile::remove(logPath());
    }

    void cleanup() { m_dialogs.reset(); }

    // One file group per file in the order of the entries; a repeated problem printed once; two
    // problems of one record under one "Linha:" box; the page header with the entity and the first row's
    // time.
    void groupsFollowTheEntries() {
        writeLog(
            {{QStringLiteral("ORCAMTO.TXT"), 3, QStringLiteral("CAMPO X VAZIO"), QStringLiteral("MENU A")},
             {QStringLiteral("ORCAMTO.TXT"), 3, QStringLiteral("CAMPO X VAZIO"), QStringLiteral("MENU A")},
             {QStringLiteral("ORCAMTO.TXT"), 3, QStringLiteral("CAMPO Y VAZIO"), QStringLiteral("MENU B")},
             {QStringLiteral("DOTACAO.TXT"), 1, QStringLiteral("CAMPO Z VAZIO"), QStringLiteral("MENU C")},
             {QStringLiteral("EMPENHO.TXT"), 7, QStringLiteral("CPF/CNPJ INVÁLIDO"),
              QStringLiteral("MENU D")},
             {QStringLiteral("EMPENHO.TXT"), 8, QStringLiteral("CPF/CNPJ INVÁLIDO"),
              QStringLiteral("MENU D")}});
        viewLog();
        QCOMPARE(m_dialogs->shown.size(), 0);
        QCOMPARE(m_previews, 1);
        QVERIFY(m_maximised);
        QCOMPARE(m_zoom, 0.8);
        QCOMPARE(m_shown.pageCount(), 1);

        auto box = [&](const QString& n) {
            return QStringList{QStringLiteral("Linha:"), n, QStringLiteral("Problema"),
                               QStringLiteral("Solução")};
        };
        QStringList expected;
        expected << QStringLiteral("Arquivo: ") << QStringLiteral("ORCAMTO.TXT") << box(QStringLiteral("3"))
                 << QStringLiteral("CAMPO X VAZIO") << QStringLiteral("MENU A")
                 << QStringLiteral("CAMPO Y VAZIO") << QStringLiteral("MENU B") << QStringLiteral("Arquivo: ")
                 << QStringLiteral("DOTACAO.TXT") << box(QStringLiteral("1"))
                 << QStringLiteral("CAMPO Z VAZIO") << QStringLiteral("MENU C") << QStringLiteral("Arquivo: ")
                 << QStringLiteral("EMPENHO.TXT") << box(QStringLiteral("7"))
                 << QStringLiteral("CPF/CNPJ INVÁLIDO") << QStringLiteral("MENU D")
                 << box(QStringLiteral("8")) << QStringLiteral("CPF/CNPJ INVÁLIDO")
                 << QStringLiteral("MENU D");
        QCOMPARE(bodyTexts(m_shown, 0), expected);
        QCOMPARE(items(m_shown, 0, DrawItem::Kind::Box).size(), 4); // one grey box per record number

        const QStringList all = m_shown.texts(0);
        for (const QString& t :
             {kEntidade, QStringLiteral("AV. DAS ACÁCIAS, 1500"), QStringLiteral("CNPJ:"),
              QStringLiteral("98.765.432/0001-10"), QStringLiteral("Página:"), QStringLiteral("1 de 1"),
              QStringLiteral("ARQUIVO DE LOG DA GERAÇÃO DOS ARQUIVOS"),
              QStringLiteral("DATA/HORA DA GERAÇÃO:"), QStringLiteral("13/11/2013"),
              QStringLiteral("10:20:30"), QStringLiteral("Data:"), QStringLiteral("Hora:")})
            QVERIFY2(all.contains(t), qPrintable(t));

        // The logo (32 by 40 pixels at 96 dpi) at its own size, centred in its box; the maker's mark below.
        const auto images = items(m_shown, 0, DrawItem::Kind::Image);
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0]->image.size(), QSize(32, 40));
        QVERIFY(qAbs(images[0]->rect.width() - 32 * 25.4 / 96) < 0.01);
        QVERIFY(qAbs(images[0]->rect.center().x() - (6.35 + 14.6 + 14.3 / 2)) < 0.01);
        QVERIFY(qAbs(images[0]->rect.center().y() - (6.35 + 3.2 + 18.0 / 2)) < 0.01);

        // CADCLI is read afresh by every report; the logo is read once and kept.
        QVERIFY(!DM->CdsCliente.active());
        QVERIFY(DM->CdsLogo.active());
        QVERIFY(DM->CdsLog.active());
        QCOMPARE(DM->CdsLog.recordCount(), 6);
    }

    // Seven records fit on a page under the header: twenty make three pages, each numbered with the
    // count, each page header showing the date of the row the page starts with.
    void pagesAndPageCount() {
        QVector<Entry> entries;
        for (int i = 0; i < 20; ++i)
            entries.append({QStringLiteral("CONTAS.TXT"), i + 1, QStringLiteral("TÍTULO DA CONTA VAZIO"),
                            QStringLiteral("VEXA > PLANO DE CONTAS"), QDate(2013, 11, 1 + i)});
        writeLog(entries);
        viewLog();
        QCOMPARE(m_dialogs->shown.size(), 0);
        QCOMPARE(m_shown.pageCount(), 3);
        const int startRows[] = {0, 7, 14};
        for (int p = 0; p < 3; ++p) {
            const QStringList texts = m_shown.texts(p);
            QVERIFY2(texts.contains(QStringLiteral("%1 de 3").arg(p + 1)), qPrintable(texts.join(u'|')));
            QVERIFY(texts.contains(QDate(2013, 11, 1 + startRows[p]).toString(QStringLiteral("dd/MM/yyyy"))));
            QCOMPARE(bodyTexts(m_shown, p).count(QStringLiteral("Linha:")), p < 2 ? 7 : 6);
            QVERIFY(texts.contains(kEntidade));
        }
        QCOMPARE(bodyTexts(m_shown, 1).first(), QStringLiteral("Linha:")); // the file header stays on page 1
        QCOMPARE(bodyTexts(m_shown, 1).at(1), QStringLiteral("8"));
    }

    // A file group that fits on a page but not below the one before starts a new page whole; a file group
    // taller than a page starts where it is and breaks between its records.
    void fileGroupsKeepTogether() {
        QVector<Entry> entries;
        for (int i = 0; i < 5; ++i)
            entries.append({QStringLiteral("MOVFUN.TXT"), i + 1, QStringLiteral("FUNDAMENTO VAZIO"),
                            QStringLiteral("MENU A")});
        for (int i = 0; i < 4; ++i)
            entries.append({QStringLiteral("MOVDOT.TXT"), i + 1, QStringLiteral("DOTAÇÃO VAZIA"),
                            QStringLiteral("MENU B")});
        for (int i = 0; i < 9; ++i)
            entries.append(
                {QStringLiteral("NOTA.TXT"), i + 1, QStringLiteral("NOTA VAZIA"), QStringLiteral("MENU C")});
        writeLog(entries);
        viewLog();
        QCOMPARE(m_shown.pageCount(), 3);
        const QStringList p1 = bodyTexts(m_shown, 0), p2 = bodyTexts(m_shown, 1), p3 = bodyTexts(m_shown, 2);
        QCOMPARE(p1.count(QStringLiteral("Linha:")), 5);
        QVERIFY(!p1.contains(QStringLiteral("MOVDOT.TXT")));
        QCOMPARE(p2.mid(0, 2), (QStringList{QStringLiteral("Arquivo: "), QStringLiteral("MOVDOT.TXT")}));
        QCOMPARE(p2.count(QStringLiteral("Linha:")), 6); // four of MOVDOT.TXT, two of NOTA.TXT
        QCOMPARE(p2.count(QStringLiteral("NOTA.TXT")), 1);
        QCOMPARE(p3.first(), QStringLiteral("Linha:"));
        QCOMPARE(p3.count(QStringLiteral("Linha:")), 7);
    }

    // A problem and a correction longer than a page grow, justified, and flow on over the next pages
    // between header and footer; a word wider than the memo breaks inside.
    void longTextsFlowAcrossPages() {
        QStringList words;
        for (int i = 0; i < 700; ++i)
            words << QStringLiteral("PALAVRA%1").arg(i);
        const QString descricao = words.join(u' ').left(5000).trimmed();
        const QString longWord = QString(400, u'Y');
        const QString resolver =
            QStringLiteral("ABRIR O CADASTRO ") + longWord + QStringLiteral(" E CORRIGIR");
        writeLog({{QStringLiteral("NOTA.TXT"), 2, descricao, resolver}});
        viewLog();
        QVERIFY(m_shown.pageCount() >= 2);

        QStringList redLines, blackLines;
        QVector<const DrawItem*> red;
        const double bodyTop = 6.35 + 37.3, bodyBottom = 297 - 6.35 - 10.6;
        for (int p = 0; p < m_shown.pageCount(); ++p) {
            for (const DrawItem& d : m_shown.pages[p].items) {
                if (d.kind != DrawItem::Kind::Text || d.rect.top() < bodyTop - 0.01 ||
                    d.rect.top() > bodyBottom)
                    continue;
                QVERIFY2(d.rect.bottom() <= bodyBottom + 0.01, qPrintable(d.text));
                if (d.font.bold) continue;
                QVERIFY2(d.rect.width() <= 164.8 + 0.01, qPrintable(d.text));
                if (d.color == QColor(Qt::red)) {
                    redLines << d.text;
                    red << &d;
                } else {
                    blackLines << d.text;
                }
            }
        }
        QCOMPARE(redLines.join(u' '), descricao);
        QCOMPARE(blackLines.join(QString()).remove(u' '), QString(resolver).remove(u' '));
        QVERIFY(blackLines.size() >= 4); // the long word takes lines of its own
        // Every line of the problem but the last spans the memo's width.
        for (int i = 0; i + 1 < red.size(); ++i) {
            QVERIFY(red[i]->wordSpacing > 0);
            QVERIFY(qAbs(TextWidth(red[i]->font, red[i]->text, red[i]->wordSpacing) - 164.8) < 0.05);
        }
        QCOMPARE(red.last()->wordSpacing, 0.0);
    }

    // CADCLI and logo without rows: the header's name, address, CNPJ and logo stay empty and the
    // report is printed all the same.
    void headerWithoutEntityOrLogo() {
        const DataTable log =
            logTable({{QStringLiteral("NOTA.TXT"), 4, QStringLiteral("NÚMERO DA NOTA VAZIO"),
                       QStringLiteral("VEXA > NOTAS")}});
        DataTable cliente({{QStringLiteral("CLNT1"), FieldType::String, 35},
                           {QStringLiteral("ENDERE"), FieldType::String, 30},
                           {QStringLiteral("CGC"), FieldType::String, 18}});
        cliente.open();
        DataTable logo({{QStringLiteral("LOGO"), FieldType::Blob, 0},
                        {QStringLiteral("MOSTRA"), FieldType::FixedChar, 1}});
        logo.open();
        const Document doc = RelLogDocument(log, cliente, logo);
        QCOMPARE(doc.pageCount(), 1);
        const QStringList texts = doc.texts(0);
        for (const QString& t : {QStringLiteral("CNPJ:"), QStringLiteral("Página:"), QStringLiteral("1 de 1"),
                                 QStringLiteral("NOTA.TXT"), QStringLiteral("NÚMERO DA NOTA VAZIO"),
                                 QStringLiteral("VEXA > NOTAS")})
            QVERIFY2(texts.contains(t), qPrintable(t));
        QVERIFY(!texts.contains(kEntidade));
        QCOMPARE(items(doc, 0, DrawItem::Kind::Image).size(), 1); // only the maker's mark
    }

    // A log without entries previews one blank page.
    void emptyLogShowsOneBlankPage() {
        writeLog({});
        viewLog();
        QCOMPARE(m_dialogs->shown.size(), 0);
        QCOMPARE(m_previews, 1);
        QCOMPARE(m_shown.pageCount(), 1);
        QVERIFY(m_shown.pages[0].items.isEmpty());
    }

    // Each failure of the action gives its own message and no preview: a missing log is "not found";
    // a log that is there but cannot be read says so, and why; a database that fails while the page
    // header is read gives its own message, whatever the log file.
    void failuresGiveTheMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first"); // the message's first line
        QTest::addColumn<QString>("why");   // what the rest holds
        const QString notFound = QStringLiteral("Arquivo de Log não Econtrado!");
        const QString unreadable = QStringLiteral("Não foi possível ler o Arquivo de Log!");
        const QString database =
            QStringLiteral("Não foi possível ler os dados da entidade no banco de dados!");
        QTest::newRow("no log file") << "missing" << notFound << "";
        QTest::newRow("not XML") << "garbage" << unreadable << "o conteúdo não é XML válido";
        QTest::newRow("not a log packet") << "register" << unreadable << "ARQUIVO";
        QTest::newRow("log with a bad date") << "baddate" << unreadable << "20131399";
        QTest::newRow("empty file") << "empty" << unreadable << "o arquivo está vazio";
        QTest::newRow("a folder in its place") << "folder" << unreadable << "o caminho é uma pasta";
        QTest::newRow("a log its user may not read") << "unreadable" << unreadable << SystemErrorText(EACCES);
        QTest::newRow("a year folder that may not be searched")
            << "unsearchable" << unreadable << SystemErrorText(EACCES);
        QTest::newRow("connection closed") << "closed" << database << "Sem conexão com o banco de dados";
        QTest::newRow("server gone") << "gone" << database << "shutdown";
    }

    void failuresGiveTheMessage() {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QFETCH(QString, why);
        QDir().mkpath(QFileInfo(logPath()).absolutePath());
        const QByteArray year = QFile::encodeName(QFileInfo(logPath()).absolutePath());
        std::optional<WithoutRootPowers> withoutPowers;
        if (kind == u"garbage") {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("isto não é um pacote de dados\n");
        } else if (kind == u"register") {
            DataTable t({{QStringLiteral("CNPJ"), FieldType::String, 18},
                         {QStringLiteral("NOME"), FieldType::String, 100}});
            t.open();
            SaveDataPacket(t, logPath(), false);
        } else if (kind == u"baddate") {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                    "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"50\"/><FIELD "
                    "attrname=\"LINHA\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"5000\"/>"
                    "<FIELD attrname=\"RESOLVER\" fieldtype=\"string\" WIDTH=\"5000\"/><FIELD "
                    "attrname=\"DATA\" fieldtype=\"date\"/>"
                    "<FIELD attrname=\"HORA\" fieldtype=\"time\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                    "<ROW ARQUIVO=\"A.TXT\" LINHA=\"1\" DATA=\"20131399\"/></ROWDATA></DATAPACKET>");
        } else if (kind == u"empty") {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(logPath()));
        } else if (kind == u"unreadable" || kind == u"unsearchable") {
            writeLog({{QStringLiteral("A.TXT"), 1, QStringLiteral("X"), QStringLiteral("Y")}});
            if (kind == u"unreadable")
                QCOMPARE(::chmod(QFile::encodeName(logPath()).constData(), 0200), 0);
            else
                QCOMPARE(::chmod(year.constData(), 0600), 0);
            withoutPowers.emplace(WithoutRootPowers::PermissionBits);
            if (!withoutPowers->works()) {
                ::chmod(year.constData(), 0755);
                QSKIP("this thread cannot drop its capabilities");
            }
        } else if (kind == u"closed") {
            writeLog({{QStringLiteral("A.TXT"), 1, QStringLiteral("X"), QStringLiteral("Y")}});
            DM->Conexao.detach();
        } else if (kind == u"gone") {
            // The server ends the program's attachment, as when it goes away: the next query fails.
            writeLog({{QStringLiteral("A.TXT"), 1, QStringLiteral("X"), QStringLiteral("Y")}});
            FbConnection other;
            other.attach(DM->ConexaoParams);
            other.execute(
                QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            other.detach();
        }
        viewLog();
        withoutPowers.reset();
        QCOMPARE(::chmod(year.constData(), 0755), 0);
        if (kind == u"closed" || kind == u"gone") {
            DM->Conexao.detach();
            DM->Connect();
        }
        if (kind == u"folder") QDir(logPath()).removeRecursively();
        QCOMPARE(m_previews, 0);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("Atenção"));
        const QString text = m_dialogs->shown[0].text;
        if (why.isEmpty()) {
            QCOMPARE(text, first);
        } else {
            QVERIFY2(text.startsWith(first + u'\n') && text.contains(why, Qt::CaseInsensitive),
                     qPrintable(text));
            if (first.contains(u"Arquivo de Log"))
                QVERIFY2(text.contains(QDir::toNativeSeparators(logPath())), qPrintable(text));
        }
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);
        QVERIFY(!m_dialogs->shown[0].yesNo);
    }

    // The PDF holds real text: a PDF reader finds the entity's name, the page numbers and the entries.
    void pdfHoldsTheText() {
        const Document doc = sampleDocument();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Report.pdf"));
        QCOMPARE(SaveDocument(doc, OutputFormat::Pdf, pdf), QStringList{pdf});
        QCOMPARE(head(pdf, 5), QByteArray("%PDF-"));
        const Poppler text =
            poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.ok, qPrintable(text.error));
        const QStringList pages = pageTexts(text.output);
        QCOMPARE(pages.size(), 1);
        for (const QString& t :
             {kEntidade, QStringLiteral("1 de 1"), QStringLiteral("CPF/CNPJ DO CREDOR INVÁLIDO"),
              QStringLiteral("VEXA > CADASTROS > UNIDADES"), QStringLiteral("EMPENHO.TXT")})
            QVERIFY2(pages[0].contains(t), qPrintable(t + QStringLiteral(" not in:\n") + pages[0]));

        // A4 in points; no encryption.
        const Poppler info = poppler(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.ok, qPrintable(info.error));
        const QString infoText = QString::fromUtf8(info.output);
        const QRegularExpression a4(QStringLiteral("^Page size: +595.276 x 841.89 pts \\(A4\\)$"),
                                    QRegularExpression::MultilineOption);
        QVERIFY2(infoText.contains(a4), qPrintable(infoText));
        const QRegularExpression clear(QStringLiteral("^Encrypted: +no$"),
                                       QRegularExpression::MultilineOption);
        QVERIFY2(infoText.contains(clear), qPrintable(infoText));

        // The fonts by name, ANSI-encoded, none embedded.
        const Poppler fonts = poppler(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(fonts.ok, qPrintable(fonts.error));
        QStringList fontNames;
        // Columns: name, type, encoding, emb, sub, uni, object ID.
        for (const QStringList& f : fontTable(fonts.output)) {
            QCOMPARE(f.value(2), QStringLiteral("WinAnsi"));
            QCOMPARE(f.value(3), QStringLiteral("no"));
            fontNames << f.value(0);
        }
        fontNames.sort();
        QCOMPARE(fontNames, (QStringList{QStringLiteral("Arial"), QStringLiteral("Arial,Bold")}));

        // The pictures JPEG at quality 25: libjpeg's first luminance step is 32 at 25.
        const Poppler images = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY2(images.ok, qPrintable(images.error));
        // One row per picture under the header and its line: page, num, type, width, height, color, comp,
        // bpc, enc, ...
        const QStringList imageRows =
            QString::fromUtf8(images.output).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(imageRows.size(), 2); // the entity's logo and the maker's mark
        for (const QString& i : imageRows)
            QVERIFY2(i.simplified().split(u' ').value(8) == QStringLiteral("jpeg"), qPrintable(i));
        const Poppler extracted = poppler(
            QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, dir.filePath(QStringLiteral("imagem"))});
        QVERIFY2(extracted.ok, qPrintable(extracted.error));
        const QStringList jpegs = QDir(dir.path()).entryList({QStringLiteral("imagem-*.jpg")}, QDir::Files);
        QCOMPARE(jpegs.size(), 2);
        for (const QString& name : jpegs) {
            const QByteArray jpeg = ReadAll(dir.filePath(name));
            const qsizetype dqt = jpeg.indexOf("\xFF\xDB");
            QVERIFY2(jpeg.startsWith("\xFF\xD8") && dqt > 0, qPrintable(name));
            QCOMPARE(int(uchar(jpeg[dqt + 5])), 32);
        }
    }

    // Printing goes through QPrinter: the whole report, or the range the print dialog chose; printing
    // to a file gives the report's PDF.
    void printing() {
        QVector<Entry> entries;
        for (int i = 0; i < 20; ++i)
            entries.append({QStringLiteral("CONTAS.TXT"), i + 1, QStringLiteral("TÍTULO VAZIO"),
                            QStringLiteral("MENU")});
        writeLog(entries);
        viewLog();
        QCOMPARE(m_shown.pageCount(), 3);
        QTemporaryDir dir;
        for (const auto& [from, to, pages] : {std::tuple{0, 0, 3}, std::tuple{2, 3, 2}}) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(from));
            printer.setOutputFileName(file);
            printer.setFromTo(from, to);
            PrintDocument(m_shown, printer);
            const Poppler text =
                poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
            QVERIFY2(text.ok, qPrintable(text.error));
            const QStringList texts = pageTexts(text.output);
            QCOMPARE(texts.size(), pages);
            QVERIFY2(texts.first().contains(QStringLiteral("%1 de 3").arg(4 - pages)),
                     qPrintable(texts.first()));
            QVERIFY2(texts.last().contains(QStringLiteral("3 de 3")), qPrintable(texts.last()));
            // Printing to a file writes the report's own PDF: fonts by name, ANSI-encoded, none embedded.
            const Poppler fonts = poppler(QStringLiteral("pdffonts"), {file});
            QVERIFY2(fonts.ok, qPrintable(fonts.error));
            const QVector<QStringList> fontRows = fontTable(fonts.output);
            QVERIFY(!fontRows.isEmpty());
            for (const QStringList& f : fontRows) {
                QCOMPARE(f.value(2), QStringLiteral("WinAnsi"));
                QCOMPARE(f.value(3), QStringLiteral("no"));
            }
        }
    }

    // The print dialog's copies and page order, on both paths: the report's own PDF when printing to a
    // file, and painting on the printer (a real printer's path, here Qt's PDF engine, which makes no
    // copies itself). Copies collated repeat the sequence, others each page; a copy shares its page's
    // drawing in the report's PDF.
    void printingHonoursCopiesAndPageOrder() {
        QVector<Entry> entries;
        for (int i = 0; i < 40; ++i)
            entries.append({QStringLiteral("CONTAS.TXT"), i + 1, QStringLiteral("TÍTULO VAZIO"),
                            QStringLiteral("MENU")});
        writeLog(entries);
        viewLog();
        QCOMPARE(m_shown.pageCount(), 6);
        QTemporaryDir dir;
        auto printed = [&](const QString& file) {
            const Poppler text = poppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            if (!text.ok) return QStringLiteral("error: ") + text.error;
            static const QRegularExpression number(QStringLiteral("(\\d+) de 6"));
            QStringList pages;
            for (const QString& page : pageTexts(text.output))
                pages << number.match(page).captured(1);
            return pages.join(u' ');
        };
        const struct {
            int copies;
            bool collate;
            QPrinter::PageOrder order;
            int from, to;
            const char* pages;
        } cases[] = {
            {2, true, QPrinter::LastPageFirst, 0, 0, "6 5 4 3 2 1 6 5 4 3 2 1"},
            {2, false, QPrinter::LastPageFirst, 0, 0, "6 6 5 5 4 4 3 3 2 2 1 1"},
            {1, true, QPrinter::LastPageFirst, 2, 4, "4 3 2"},
            {3, true, QPrinter::FirstPageFirst, 5, 9, "5 6 5 6 5 6"},
            {2, false, QPrinter::FirstPageFirst, 0, 0, "1 1 2 2 3 3 4 4 5 5 6 6"},
        };
        int n = 0;
        for (const auto& c : cases) {
            for (const bool painted : {false, true}) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                const QString file = dir.filePath(QStringLiteral("copias%1.pdf").arg(++n));
                printer.setOutputFileName(file);
                printer.setCopyCount(c.copies);
                printer.setCollateCopies(c.collate);
                printer.setPageOrder(c.order);
                printer.setFromTo(c.from, c.to);
                if (painted)
                    detail::PaintPrint(m_shown, printer);
                else
                    PrintDocument(m_shown, printer);
                QCOMPARE(printed(file), QString::fromLatin1(c.pages));
            }
        }
        // The copies of the report's PDF share their pages' drawing: two copies add no stream.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString once = dir.filePath(QStringLiteral("uma.pdf"));
        printer.setOutputFileName(once);
        PrintDocument(m_shown, printer);
        QCOMPARE(printed(once), QStringLiteral("1 2 3 4 5 6"));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("copias1.pdf"))).count("endstream"),
                 ReadAll(once).count("endstream"));
    }

    // Every other output: one PNG per page, HTML, RTF, XLSX and the archive, which opens again as it was.
    void fileOutputs() {
        const Document doc = sampleDocument();
        QTemporaryDir dir;

        const QStringList pngs =
            SaveDocument(doc, OutputFormat::Png, dir.filePath(QStringLiteral("Report.png")));
        QCOMPARE(pngs, QStringList{dir.filePath(QStringLiteral("Report_1.png"))});
        QCOMPARE(head(pngs[0], 8), QByteArray("\x89PNG\r\n\x1a\n"));
        QImage page(pngs[0]);
        QCOMPARE(page.size(), QSize(qRound(210 * 150 / 25.4), qRound(297 * 150 / 25.4)));

        const QString html = dir.filePath(QStringLiteral("Report.html"));
        SaveDocument(doc, OutputFormat::Html, html);
        const QString htmlText = QString::fromUtf8(ReadAll(html));
        QVERIFY(htmlText.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(htmlText.contains(kEntidade));
        QVERIFY(htmlText.contains(QStringLiteral("VEXA &gt; CADASTROS &gt; UNIDADES")));

        const QString rtf = dir.filePath(QStringLiteral("Report.rtf"));
        SaveDocument(doc, OutputFormat::Rtf, rtf);
        const QByteArray rtfBytes = ReadAll(rtf);
        QVERIFY(rtfBytes.startsWith("{\\rtf1\\ansi"));
        QVERIFY(rtfBytes.contains("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"));
        QVERIFY(rtfBytes.contains("\\f0\\fs20"));
        QVERIFY(rtfBytes.contains("MUNIC\\'cdPIO DE S\\'c3O JO\\'c3O DO IT\\'c1"));
        QVERIFY(rtfBytes.trimmed().endsWith('}'));

        bool xlsx = false;
        for (const OutputFormatInfo& f : AvailableOutputFormats())
            xlsx |= f.format == OutputFormat::Xlsx;
#ifdef VEDIR_HAVE_XLSXWRITER
        QVERIFY(xlsx);
        const QString sheet = dir.filePath(QStringLiteral("Report.xlsx"));
        SaveDocument(doc, OutputFormat::Xlsx, sheet);
        const QByteArray zip = ReadAll(sheet);
        QVERIFY(zip.startsWith("PK\x03\x04"));
        QVERIFY(zip.contains("xl/worksheets/sheet1.xml"));
        QVERIFY(zip.contains("xl/sharedStrings.xml"));
#else
        QVERIFY(!xlsx);
        QVERIFY_THROWS_EXCEPTION(
            AppError, SaveDocument(doc, OutputFormat::Xlsx, dir.filePath(QStringLiteral("R.xlsx"))));
#endif

        const QString raf = dir.filePath(QStringLiteral("ReportArchive.raf"));
        SaveDocument(doc, OutputFormat::Archive, raf);
        const Document back = LoadArchive(raf);
        QCOMPARE(back.pageCount(), doc.pageCount());
        QCOMPARE(back.name, doc.name);
        for (int p = 0; p < doc.pageCount(); ++p) {
            QCOMPARE(back.pages[p].items.size(), doc.pages[p].items.size());
            for (int i = 0; i < doc.pages[p].items.size(); ++i) {
                const DrawItem &a = back.pages[p].items[i], &b = doc.pages[p].items[i];
                QCOMPARE(a.kind, b.kind);
                QCOMPARE(a.rect, b.rect);
                QCOMPARE(a.text, b.text);
                QCOMPARE(a.font, b.font);
                QCOMPARE(a.color, b.color);
                QCOMPARE(a.image.size(), b.image.size());
            }
        }
        QCOMPARE(RenderPage(back, 0, 72), RenderPage(doc, 0, 72));

        // The preview opens the archive in place of its pages; a file that is no archive is refused.
        ReportPreview preview(Document{});
        QVERIFY(preview.openArchive(raf));
        QCOMPARE(preview.pageCount(), doc.pageCount());
        QCOMPARE(preview.document().texts(0), doc.texts(0));
        QVERIFY(!preview.openArchive(html));
        QCOMPARE(preview.pageCount(), doc.pageCount());
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(m_dialogs->shown[0].text.contains(QStringLiteral("não é um arquivo de relatório válido")));
        QVERIFY_THROWS_EXCEPTION(FileError, LoadArchive(dir.filePath(QStringLiteral("missing.raf"))));
        const QString cut = dir.filePath(QStringLiteral("cut.raf"));
        QFile cutFile(cut);
        QVERIFY(cutFile.open(QIODevice::WriteOnly));
        cutFile.write(ReadAll(raf).left(QFileInfo(raf).size() / 2));
        cutFile.close();
        QVERIFY_THROWS_EXCEPTION(AppError, LoadArchive(cut));

        // Default files in the documents folder (the home folder where there is none).
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(docs).isDir()) docs = QDir::homePath();
        QCOMPARE(DefaultOutputPath(OutputFormat::Pdf), docs + QStringLiteral("/Report.pdf"));
        QCOMPARE(DefaultOutputPath(OutputFormat::Archive), docs + QStringLiteral("/ReportArchive.raf"));
        QCOMPARE(AvailableOutputFormats().first().format, OutputFormat::Pdf);
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 SavePdf(doc, dir.filePath(QStringLiteral("no/such/folder/R.pdf"))));
    }

    // Every file format replaces its file whole: the new report under the name with the old file's
    // permissions, and a user's "<file>.tmp" untouched; a save that fails (a disk that fills up, as
    // root too) keeps the old file and leaves no temporary.
    void savesReplaceTheFileWhole_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<QString>("name");    // the path given
        QTest::addColumn<QString>("written"); // the file written there
        QTest::newRow("pdf") << OutputFormat::Pdf << "Report.pdf"
                             << "Report.pdf";
        QTest::newRow("png") << OutputFormat::Png << "Report.png"
                             << "Report_1.png";
        QTest::newRow("html") << OutputFormat::Html << "Report.html"
                              << "Report.html";
        QTest::newRow("rtf") << OutputFormat::Rtf << "Report.rtf"
                             << "Report.rtf";
#ifdef VEDIR_HAVE_XLSXWRITER
        QTest::newRow("xlsx") << OutputFormat::Xlsx << "Report.xlsx"
                              << "Report.xlsx";
#endif
        QTest::newRow("archive") << OutputFormat::Archive << "ReportArchive.raf"
                                 << "ReportArchive.raf";
    }
    void savesReplaceTheFileWhole() {
        QFETCH(OutputFormat, format);
        QFETCH(QString, name);
        QFETCH(QString, written);
        const Document doc = sampleDocument();
        QTemporaryDir dir, reference;
        SaveDocument(doc, format, reference.filePath(name));
        const QByteArray expected = ReadAll(reference.filePath(written));

        const QString path = dir.filePath(name), file = dir.filePath(written);
        const QByteArray old = "relatório anterior";
        const QByteArray users = "arquivo do usuário";
        auto put = [](const QString& at, const QByteArray& bytes) {
            QFile f(at);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        put(file, old);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        put(file + QStringLiteral(".tmp"), users);
        // Another program's temporary, of a name like this program's own.
        put(file + QStringLiteral(".~Copia1.tmp"), users);
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        // A file that its user protected (no write permission) is not replaced, by root either.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        QString refused;
        try {
            SaveDocument(doc, format, path);
        } catch (const FileError& e) {
            refused = e.message();
        }
        QCOMPARE(refused,
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": permissão negada.").arg(file));
        QCOMPARE(ReadAll(file), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);

        // A disk that fills up: writes beyond 64 bytes fail.
        const QString message = FileErrorWithSizeLimit(64, [&] { SaveDocument(doc, format, path); });
        QCOMPARE(
            message,
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": arquivo grande demais.").arg(file));
        QCOMPARE(ReadAll(file), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
        QCOMPARE(ReadAll(file + QStringLiteral(".tmp")), users);

        SaveDocument(doc, format, path);
        if (format == OutputFormat::Xlsx) // its parts carry the time they were written
            QVERIFY(ReadAll(file).startsWith("PK\x03\x04") && ReadAll(file).size() > 1000);
        else
            QCOMPARE(ReadAll(file), expected);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(ReadAll(file + QStringLiteral(".tmp")), users);
        QCOMPARE(ReadAll(file + QStringLiteral(".~Copia1.tmp")), users);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
    }

    // The pages of a PNG save are one set: a shorter save leaves exactly its own pages (other files of
    // like names stay, what killed saves left of the pages goes), and a save that fails on any page, the last
    // one here, leaves every page of the earlier save as it was and no temporary.
    void pngPagesAreOneSet() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Report.png"));
        auto pages = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
        auto document = [](int count, bool noisyLast) {
            Document doc;
            doc.pages.resize(count);
            for (int i = 0; i < count; ++i) {
                DrawItem text;
                text.rect = QRectF(20, 20, 100, 6);
                text.text = QStringLiteral("PÁGINA %1 DE %2").arg(i + 1).arg(count);
                doc.pages[i].items.append(text);
            }
            if (noisyLast) {
                // A picture of noise: its page takes far more bytes than the others.
                QImage noise(600, 600, QImage::Format_RGB32);
                QRandomGenerator random(7);
                for (int y = 0; y < noise.height(); ++y)
                    for (int x = 0; x < noise.width(); ++x)
                        noise.setPixel(x, y, random.generate() | 0xFF000000u);
                DrawItem picture;
                picture.kind = DrawItem::Kind::Image;
                picture.rect = QRectF(10, 40, 190, 190);
                picture.image = noise;
                doc.pages.last().items.append(picture);
            }
            return doc;
        };
        for (const char* other : {"Report_0.png", "Report_01.png", "Report_7.png.bak", "Outro_5.png"}) {
            QFile f(dir.filePath(QLatin1String(other)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList others = pages();

        QCOMPARE(SavePng(document(5, false), path).size(), 5);
        QCOMPARE(pages().size(), others.size() + 5);
        // What a killed save left of a page that goes (its earlier file kept under a temporary's name).
        {
            QFile left(dir.filePath(QStringLiteral("Report_5.png.~vedir.Zz9Aa0Bb1Cc2.tmp")));
            QVERIFY(left.open(QIODevice::WriteOnly));
        }
        const QStringList one = SavePng(document(1, false), path);
        QCOMPARE(one, QStringList{dir.filePath(QStringLiteral("Report_1.png"))});
        QStringList expected = others;
        expected << QStringLiteral("Report_1.png");
        expected.sort();
        QCOMPARE(pages(), expected);

        // An earlier save of four pages, then a save of three whose third page finds the disk full.
        SavePng(document(4, false), path);
        QMap<QString, QByteArray> before;
        for (const QString& page : pages())
            before[page] = ReadAll(dir.filePath(page));
        QCOMPARE(before.size(), others.size() + 4);
        const Document failing = document(3, true);
        QTemporaryDir sizes;
        const QStringList written = SavePng(failing, sizes.filePath(QStringLiteral("Report.png")));
        const qint64 limit = QFileInfo(written[1]).size() + 1000;
        QVERIFY(QFileInfo(written[2]).size() > limit);
        const QString message = FileErrorWithSizeLimit(limit, [&] { SavePng(failing, path); });
        QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": arquivo grande demais.")
                              .arg(dir.filePath(QStringLiteral("Report_3.png"))));
        QCOMPARE(pages(), before.keys());
        for (const QString& page : before.keys())
            QVERIFY2(ReadAll(dir.filePath(page)) == before[page], qPrintable(page));
    }

    // A page that cannot take its name when the pages before it already have theirs (a rename that
    // fails midway: here a page that is a mount point) puts the earlier pages back: the earlier set
    // stays whole, byte for byte, and nothing else is left.
    void pngSetPutsTheEarlierPagesBack() {
        if (::geteuid() != 0) QSKIP("mounting needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Report.png"));
        Document doc;
        doc.pages.resize(3);
        SavePng(doc, path);
        DrawItem text;
        text.rect = QRectF(20, 20, 100, 6);
        text.text = QStringLiteral("NOVA");
        for (Page& page : doc.pages)
            page.items.append(text);
        const QString second = dir.filePath(QStringLiteral("Report_2.png"));
        const QString source = dir.filePath(QStringLiteral("montada"));
        QVERIFY(QFile::copy(second, source));
        if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(second).constData(), nullptr,
                    MS_BIND, nullptr) != 0)
            QSKIP("this machine does not mount for the tests");
        auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(second).constData(), MNT_DETACH); });
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QMap<QString, QByteArray> before;
        for (const QString& entry : entries)
            before[entry] = ReadAll(dir.filePath(entry));

        QString message;
        try {
            SavePng(doc, path);
        } catch (const FileError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
                              .arg(second, SystemErrorText(EBUSY)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), entries);
        for (const QString& entry : entries)
            QVERIFY2(ReadAll(dir.filePath(entry)) == before[entry], qPrintable(entry));
    }

    // A save removes only the pages that it can tell it wrote itself: a 1-page "Scan.png" over the
    // program's own 80 pages leaves 1, while every other file of a page's name beyond the new count
    // stays as it was, whatever it is; reading one to tell takes only its first bytes.
    void pngSaveRemovesOnlyItsOwnPages() {
        QTemporaryDir dir, elsewhere;
        Document doc;
        doc.pages.resize(80);
        const QStringList own = SavePng(doc, elsewhere.filePath(QStringLiteral("Scan.png")), 5);
        QCOMPARE(own.size(), 80);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray userPng;
        {
            QBuffer buffer(&userPng);
            buffer.open(QIODevice::WriteOnly);
            picture.setText(QStringLiteral("Software"), QStringLiteral("Scanner"));
            QVERIFY(picture.save(&buffer, "PNG"));
        }
        auto at = [&](int page) { return dir.filePath(QStringLiteral("Scan_%1.png").arg(page)); };
        auto put = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        enum Fate { Stays, Goes };
        const struct {
            int page;
            const char* what;
            std::function<void(const QString&)> make;
            Fate fate;
        } cases[] = {
            {1, "the program's own page, within the new count",
             [&](const QString& f) { QVERIFY(QFile::copy(own[0], f)); }, Stays},
            {2, "a picture from another program", [&](const QString& f) { put(f, userPng); }, Stays},
            {3, "the program's page 75, renamed by the user",
             [&](const QString& f) { QVERIFY(QFile::copy(own[74], f)); }, Stays},
            {4, "a file that is no picture", [&](const QString& f) { put(f, "minhas notas"); }, Stays},
            {5, "a picture of 8 GiB (sparse)",
             [&](const QString& f) {
                 put(f, userPng);
                 QCOMPARE(::truncate(QFile::encodeName(f).constData(), Q_INT64_C(8) << 30), 0);
             },
             Stays},
            {6, "the program's page cut inside its mark",
             [&](const QString& f) { put(f, ReadAll(own[5]).left(50)); }, Stays},
            {7, "a link to the program's page", [&](const QString& f) { QVERIFY(QFile::link(own[6], f)); },
             Stays},
            {8, "a folder", [&](const QString& f) { QVERIFY(QDir().mkdir(f)); }, Stays},
            {9, "a named pipe", [&](const QString& f) { QCOMPARE(::mkfifo(QFile::encodeName(f), 0600), 0); },
             Stays},
            {10, "a page of a build that did not mark its pages",
             [&](const QString& f) { QVERIFY(RenderPage(doc, 9, 5).save(f, "PNG")); }, Stays},
        };
        for (const auto& c : cases)
            c.make(at(c.page));
        for (int page = 11; page <= 80; ++page)
            QVERIFY(QFile::copy(own[page - 1], at(page)));
        auto snapshot = [&](int page) {
            const QFileInfo info(at(page));
            if (info.isSymLink()) return "link to " + QFile::encodeName(info.symLinkTarget());
            if (info.isDir()) return QByteArray("folder");
            if (!info.isFile()) return QByteArray("other");
            if (info.size() > (1 << 20))
                return "sparse " + QByteArray::number(info.size()) + head(at(page), 64);
            return ReadAll(at(page));
        };
        QMap<int, QByteArray> before;
        for (const auto& c : cases)
            before[c.page] = snapshot(c.page);
        const QByteArray ownSeventh = ReadAll(own[6]);

        Document one;
        one.pages.resize(1);
        DrawItem text;
        text.rect = QRectF(20, 20, 100, 6);
        text.text = QStringLiteral("NOVA");
        one.pages[0].items.append(text);
        QCOMPARE(SavePng(one, dir.filePath(QStringLiteral("Scan.png")), 5), QStringList{at(1)});

        for (const auto& c : cases) {
            if (c.page == 1) continue;
            QVERIFY2(snapshot(c.page) == before[c.page], c.what);
        }
        QCOMPARE(QImage(at(1)).size(), RenderPage(one, 0, 5).size());
        QVERIFY(ReadAll(at(1)) != before[1]);
        QCOMPARE(ReadAll(own[6]), ownSeventh);
        QStringList expected;
        for (const auto& c : cases)
            expected << QFileInfo(at(c.page)).fileName();
        expected.sort();
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            expected);
    }

    // The pages of a PNG save take names of their own, which the save dialog did not ask about: a save
    // that would replace files of those names that the program did not write asks first, and saves
    // nothing when the user says no. Its own earlier pages it replaces without asking.
    void pngSaveAsksBeforeReplacingOtherFiles() {
        QTemporaryDir dir, elsewhere;
        Document doc;
        doc.pages.resize(3);
        const QString path = dir.filePath(QStringLiteral("Scan.png"));
        SavePng(doc, path, 5);
        const QString second = dir.filePath(QStringLiteral("Scan_2.png"));
        const QString third = dir.filePath(QStringLiteral("Scan_3.png"));
        const QString mine = elsewhere.filePath(QStringLiteral("foto.png"));
        QVERIFY(QFile::remove(second) && QFile::remove(third));
        {
            QFile f(second);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("foto do usuário");
        }
        QVERIFY(RenderPage(doc, 0, 5).save(mine, "PNG"));
        QVERIFY(QFile::link(mine, third)); // a link to a picture of the user's: the save would replace it
        const QByteArray secondBytes = ReadAll(second), mineBytes = ReadAll(mine);
        QCOMPARE(PngPagesOfOthers(path, 3), (QStringList{second, third}));
        QCOMPARE(PngPagesOfOthers(path, 1), QStringList());

        ReportPreview preview(doc);
        m_dialogs->answers = {false};
        QVERIFY(!preview.saveTo(path, OutputFormat::Png));
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(m_dialogs->shown[0].yesNo);
        QVERIFY2(m_dialogs->shown[0].text.contains(second) && m_dialogs->shown[0].text.contains(third),
                 qPrintable(m_dialogs->shown[0].text));
        QCOMPARE(ReadAll(second), secondBytes);
        QCOMPARE(ReadAll(mine), mineBytes);

        m_dialogs->answers = {true};
        QVERIFY(preview.saveTo(path, OutputFormat::Png));
        QCOMPARE(m_dialogs->shown.size(), 2);
        QVERIFY(QFileInfo(third).isSymLink());
        QCOMPARE(PngPagesOfOthers(path, 3), QStringList());
        // Its own pages again: no question.
        QVERIFY(preview.saveTo(path, OutputFormat::Png));
        QCOMPARE(m_dialogs->shown.size(), 2);
    }

    // The preview: 80 %, page navigation within bounds, and a search that finds and highlights every hit.
    void previewNavigatesAndSearches() {
        QVector<Entry> entries;
        for (int i = 0; i < 20; ++i)
            entries.append({QStringLiteral("CONTAS.TXT"), i + 1, QStringLiteral("TÍTULO VAZIO %1").arg(i + 1),
                            QStringLiteral("MENU")});
        writeLog(entries);
        viewLog();
        ReportPreview preview(m_shown);
        QCOMPARE(preview.zoom(), 0.8);
        QCOMPARE(preview.currentPage(), 0);
        preview.lastPage();
        QCOMPARE(preview.currentPage(), 2);
        preview.nextPage();
        QCOMPARE(preview.currentPage(), 2);
        preview.firstPage();
        preview.priorPage();
        QCOMPARE(preview.currentPage(), 0);

        // "título vazio 2" is in entries 2 and 20: the search ignores case and finds both pages.
        QCOMPARE(preview.find(QStringLiteral("título vazio 2")), 2);
        QCOMPARE(preview.currentPage(), 0);
        QVERIFY(preview.findNext());
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.highlightsOn(2).size(), 1);
        QVERIFY(preview.findNext());
        QCOMPARE(preview.currentPage(), 0);

        // A hit inside a text: its rectangle lies within the text's own.
        QCOMPARE(preview.find(QStringLiteral("VAZIO 13")), 1);
        QCOMPARE(preview.currentPage(), 1);
        const QRectF hit = preview.hits()[0].rect;
        bool inside = false;
        for (const DrawItem& d : m_shown.pages[1].items)
            if (d.text == QStringLiteral("TÍTULO VAZIO 13"))
                inside = hit.left() > d.rect.left() + 1 && hit.right() <= d.rect.right() + 0.01 &&
                         hit.top() == d.rect.top();
        QVERIFY(inside);
        QCOMPARE(preview.find(QStringLiteral("inexistente")), 0);
        preview.setZoom(1.5);
        QCOMPARE(preview.zoom(), 1.5);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
