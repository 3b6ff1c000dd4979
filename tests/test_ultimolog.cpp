// The validation log of a run that cannot save it (a year folder its user may not write, with an
// earlier run's log in it): the run's own entries are shown all the same, from memory, with the reason
// they were not saved, and "Último Log de Erros" never shows the earlier log as the last run's, in
// this start of the program or in a later one; a log saved since, here or elsewhere, is the last
// run's again.
#include "ambientegeracao.h"
#include "heldfiles.h"

#include "app/RelLog.h"
#include "export/UltimoLog.h"
#include "platform/datapacket.h"
#include "platform/paths.h"
#include "platform/report_preview.h"
#include "platform/systemerrors.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace {

// The view of the generator window as the main window connects it: a run with entries opens the
// log viewer.
class VistaComVisualizador : public VistaTeste {
  public:
    void abreLog() override {
        ++logsAbertos;
        MostraUltimoLog(nullptr);
    }
};

DataTable umLog(const QString& arquivo, const QString& descricao) {
    DataTable t(RegistroLogFields());
    t.open();
    t.append();
    t.setValue(QStringLiteral("ARQUIVO"), Value::text(arquivo));
    t.setValue(QStringLiteral("LINHA"), Value::integer(1));
    t.setValue(QStringLiteral("DESCRICAO"), Value::text(descricao));
    t.setValue(QStringLiteral("RESOLVER"), Value::text(QStringLiteral("VEXA")));
    t.setValue(QStringLiteral("DATA"), Value::date(QDate(2013, 11, 12)));
    t.setValue(QStringLiteral("HORA"), Value::time(QTime(9, 0)));
    t.post();
    return t;
}

} // namespace

class TestUltimoLog : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;
    QVector<Report::Document> previews;

    QString errolog() const { return NativePath(Busca_caminho("D")) + "ERROLOG.XML"; }
    QByteArray pastaDoAno() const { return QFile::encodeName(NativePath(Busca_caminho("D"))); }

    // "Último Log de Erros"
    void ultimoLog() {
        amb->dialogs.shown.clear();
        previews.clear();
        MostraUltimoLog(nullptr);
    }
    // Whether the note is on every page, in red, above the first group's header, in its lines.
    static bool temNota(const Report::Document& doc, const QString& nota) {
        QString semBrancos = nota;
        semBrancos.remove(u' ');
        for (const Report::Page& p : doc.pages) {
            QString lida;
            double fim = 0, corpo = 1e9;
            for (const Report::DrawItem& d : p.items) {
                if (d.kind != Report::DrawItem::Kind::Text) continue;
                if (d.color == QColor(255, 0, 0) && d.rect.top() < 50 && d.font.pointSize == 9) {
                    lida += d.text;
                    fim = std::max(fim, d.rect.bottom());
                }
                if (d.text == "Arquivo: " || d.text == "Linha:") corpo = std::min(corpo, d.rect.top());
            }
            lida.remove(u' ');
            if (lida != semBrancos || fim > corpo) return false;
        }
        return true;
    }
    static QString textos(const Report::Document& doc) {
        QStringList out;
        for (int p = 0; p < doc.pageCount(); ++p)
            out << doc.texts(p);
        return out.join(u'\n');
    }
    // The entries of the monthly run over the fixture: "Ordenado.txt" checks its three authorisers.
    void registrosComEntradas() {
        gravaRegistro(ArquivoUnidade, {{{"CNPJ", Value::text("12.345.678/0001-95")},
                                        {"NOME", Value::text("PREFEITURA MUNICIPAL DE VALE AZUL")}}});
        QVector<QHash<QString, Value>> ordenadores;
        for (int i = 1; i <= 3; ++i)
            ordenadores.append({{"CPF", Value::text(QString::number(i))}});
        gravaRegistro(ArquivoOrdenador, ordenadores);
        gravaRegistro(ArquivoLegislacao, {});
    }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QStandardPaths::setTestModeEnabled(true); // the mark goes to the tests' own data folder
        QFile::remove(UltimoLog::ArquivoDaMarca());
        SetRelLogPreviewRunner([this](Report::ReportPreview& p) { previews.append(p.document()); });
    }
    void cleanupTestCase() {
        SetRelLogPreviewRunner({});
        QFile::remove(UltimoLog::ArquivoDaMarca());
    }
    void init() {
        amb = std::make_unique<AmbienteGeracao>(QStringList{"geracao/base.sql"}, false);
        UltimoLog::EsqueceMemoria();
        previews.clear();
    }
    void cleanup() {
        ::chmod(pastaDoAno().constData(), 0755);
        amb.reset();
    }

    void logThatCannotBeSaved() {
        registrosComEntradas();
        // The earlier run's log, a day old.
        SaveDataPacket(umLog("ANTIGO.TXT", "ENTRADA DA GERAÇÃO ANTERIOR"), errolog(), false);
        const QDateTime ontem = QDateTime::currentDateTime().addDays(-1);
        {
            QFile f(errolog());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(ontem, QFileDevice::FileModificationTime));
        }
        const QByteArray anterior = ReadAll(errolog());
        QCOMPARE(::chmod(pastaDoAno().constData(), 0555), 0);
        std::optional<WithoutRootPowers> semPoder(std::in_place, WithoutRootPowers::PermissionBits);
        if (!semPoder->works()) QSKIP("this thread cannot drop its capabilities");

        VistaComVisualizador vista;
        Geracao g(vista);
        const QDateTime inicio = QDateTime::currentDateTime();
        amb->gera(g, amb->mensal());
        const QDateTime fim = QDateTime::currentDateTime();
        const QString motivo =
            "Não foi possível gravar o arquivo \"" + errolog() + "\": " + SystemErrorText(EACCES) + ".";
        QCOMPARE(amb->dialogs.texts(), QStringList({"Arquivos Gerados com Erro!", motivo}));
        QCOMPARE(ReadAll(errolog()), anterior);

        // The run's own entries, in the report as always, with a line that says they were not saved.
        QCOMPARE(vista.logsAbertos, 1);
        QCOMPARE(previews.size(), 1);
        const QString nota = "ESTE LOG NÃO FOI GRAVADO. " + motivo;
        for (const Report::Document& doc : {previews[0]}) {
            const QString texto = textos(doc);
            QVERIFY2(texto.contains("ORDENADO.TXT") && !texto.contains("ANTIGO.TXT"), qPrintable(texto));
            QVERIFY2(temNota(doc, nota), qPrintable(doc.texts(0).join(u'|')));
        }

        // "Último Log de Erros" while the program runs: the same entries, from memory.
        ultimoLog();
        QCOMPARE(amb->dialogs.texts(), QStringList());
        QCOMPARE(previews.size(), 1);
        QVERIFY(textos(previews[0]).contains("ORDENADO.TXT"));
        QVERIFY(temNota(previews[0], nota));

        // A later start of the program has not the entries: it says that the last run's log could not
        // be saved, with the date of the file that is there, and shows no report.
        UltimoLog::EsqueceMemoria();
        ultimoLog();
        QCOMPARE(previews.size(), 0);
        QCOMPARE(amb->dialogs.shown.size(), 1);
        const QString formato = "dd/MM/yyyy 'às' HH:mm";
        const QString aviso = amb->dialogs.shown[0].text;
        const QRegularExpression esperado("^O log da última geração, de (.+), não pôde ser gravado:\n" +
                                          QRegularExpression::escape(motivo) + "\nO arquivo \"" +
                                          QRegularExpression::escape(errolog()) + "\", de " +
                                          QRegularExpression::escape(ontem.toString(formato)) +
                                          ", é o log de uma geração anterior.$");
        const auto m = esperado.match(aviso);
        QVERIFY2(m.hasMatch(), qPrintable(aviso));
        QVERIFY2(m.captured(1) == inicio.toString(formato) || m.captured(1) == fim.toString(formato),
                 qPrintable(aviso));

        // A log saved since (another machine's run) is the last run's log again.
        semPoder.reset();
        QCOMPARE(::chmod(pastaDoAno().constData(), 0755), 0);
        SaveDataPacket(umLog("POSTERIOR.TXT", "ENTRADA DE OUTRA MÁQUINA"), errolog(), false);
        ultimoLog();
        QCOMPARE(amb->dialogs.texts(), QStringList());
        QCOMPARE(previews.size(), 1);
        QVERIFY(textos(previews[0]).contains("POSTERIOR.TXT"));
        QVERIFY(!textos(previews[0]).contains("NÃO FOI GRAVADO"));

        // A run that saves its log lets the mark go.
        QVERIFY(ReadAll(UltimoLog::ArquivoDaMarca()).contains(QFile::encodeName(errolog())));
        amb->dialogs.shown.clear();
        VistaTeste seguinte;
        Geracao g2(seguinte);
        amb->gera(g2, amb->mensal());
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        QVERIFY(!QFileInfo::exists(UltimoLog::ArquivoDaMarca()) ||
                !ReadAll(UltimoLog::ArquivoDaMarca()).contains(QFile::encodeName(errolog())));
        QVERIFY(!AmbienteGeracao::entradas({"ORDENADO.TXT"}).isEmpty());
    }

    // A run without entries opens no report; the viewer then says that the last run logged nothing
    // and that its log was not saved, instead of showing the earlier run's entries.
    void runWithoutEntriesThatCannotSaveItsLog() {
        registrosComEntradas();
        SaveDataPacket(umLog("ANTIGO.TXT", "ENTRADA DA GERAÇÃO ANTERIOR"), errolog(), false);
        QCOMPARE(::chmod(pastaDoAno().constData(), 0555), 0);
        WithoutRootPowers semPoder(WithoutRootPowers::PermissionBits);
        if (!semPoder.works()) QSKIP("this thread cannot drop its capabilities");
        VistaComVisualizador vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, false));
        const QString motivo =
            "Não foi possível gravar o arquivo \"" + errolog() + "\": " + SystemErrorText(EACCES) + ".";
        QCOMPARE(amb->dialogs.texts(), QStringList({"Arquivos Gerados com Sucesso!", motivo}));
        QCOMPARE(vista.logsAbertos, 0);
        ultimoLog();
        QCOMPARE(previews.size(), 0);
        QCOMPARE(
            amb->dialogs.texts(),
            QStringList{"A última geração não registrou erros, mas o seu log não foi gravado.\n" + motivo});
    }
};

QTEST_MAIN(TestUltimoLog)
#include "test_ultimolog.moc"
