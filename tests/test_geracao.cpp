// A generation run without a screen: the driver's checks and their order, the run state, the
// list of files, the register-fed and empty files byte for byte, the validation log, the cancel
// at the points where it can arrive, and an error in the middle of a run.
#include "ambientegeracao.h"
#include "arquivostribunal.h"
#include "heldfiles.h"

#include "export/Geracao.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/systemerrors.h"
#include "platform/textfile.h"
#include "registers/RegisterFiles.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kHoje = FormatDatePattern("dd/mm/yyyy", QDate::currentDate());
} // namespace

class TestGeracao : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;

    QString esperado(const QString& caso, const QString& nome) { return FixturePath("geracao/" + caso + "/" + nome); }
    // The message of the file error that stops a run of the monthly group (empty when none does).
    QString erroDaExecucao(Geracao& g) {
        try {
            g.Gera(amb->mensal());
        } catch (const FileError& e) {
            return e.message();
        }
        return {};
    }
    void registrosMinimos() {
        gravaRegistro(ArquivoUnidade, {{{"CNPJ", Value::text("12.345.678/0001-95")},
                                        {"NOME", Value::text("PREFEITURA MUNICIPAL DE VALE AZUL")}}});
        gravaRegistro(ArquivoOrdenador, {});
        gravaRegistro(ArquivoLegislacao, {});
    }

private slots:
    // A log that cannot be saved is noted in the user's data folder: the tests' own, here.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The registers are each case's own: the checks of the driver look for them.
    void init() { amb = std::make_unique<AmbienteGeracao>(QStringList{"geracao/base.sql"}, false); }
    void cleanup() { amb.reset(); }

    void checksInOrder_data() {
        QTest::addColumn<int>("mes");
        QTest::addColumn<bool>("comPasta");
        QTest::addColumn<QStringList>("registros");
        QTest::addColumn<QString>("mensagem");
        const QStringList todos = {ArquivoUnidade, ArquivoLegislacao, ArquivoOrdenador};
        QTest::newRow("no month") << -1 << false << QStringList() << "Selecione o Mês de Referência!";
        QTest::newRow("no folder") << 0 << false << todos << "Selecione o Local onde os Arquivos serão Gerados!";
        QTest::newRow("no registers") << 0 << true << QStringList()
                                      << "Parâmetros da Unidade Gestora não definidos!";
        QTest::newRow("no legislation") << 0 << true << QStringList{ArquivoUnidade, ArquivoOrdenador}
                                        << "Cadastro de Legislação Inexistente!";
        QTest::newRow("no authorisers") << 0 << true << QStringList{ArquivoUnidade, ArquivoLegislacao}
                                        << "Parâmetros do Ordenador de Despesa não definidos!";
    }
    void checksInOrder() {
        QFETCH(int, mes);
        QFETCH(bool, comPasta);
        QFETCH(QStringList, registros);
        QFETCH(QString, mensagem);
        for (const QString& r : registros) CriaRegistroVazio(r);
        VistaTeste vista;
        vista.linhas.append({"de uma execução anterior", {}, {}, {}, 3});
        Geracao g(vista);
        OpcoesGeracao op = amb->opcoes(true, true, "00 - CONSOLIDADO", mes);
        if (!comPasta) op.local = "   ";
        amb->gera(g, op);
        QCOMPARE(amb->dialogs.texts(), QStringList{mensagem});
        QCOMPARE(amb->dialogs.shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(amb->dialogs.shown[0].icon, MsgIcon::Warning);
        QVERIFY(vista.linhas.isEmpty());
        QCOMPARE(vista.pastasPedidas, mensagem.startsWith("Selecione o Local") ? 1 : 0);
        QVERIFY(!vista.travada);
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QVERIFY(!QDir(amb->saidaNativa + "VEDIR").exists());
    }

    void runWithNeitherGroup() {
        registrosMinimos();
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, false));
        QVERIFY(vista.linhas.isEmpty());
        QCOMPARE(vista.p2Total, 0);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Sucesso!"});
        QCOMPARE(amb->dialogs.shown[0].caption, QStringLiteral("OK"));
        QCOMPARE(vista.logsAbertos, 0);
        // The log of a run without entries: the six columns and no row.
        COMPARE_FILE(NativePath(Busca_caminho("D")) + "ERROLOG.XML", FixturePath("geracao/ERROLOG-vazio.XML"));
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
    }

    void groupsTicked_data() {
        QTest::addColumn<bool>("anual");
        QTest::addColumn<bool>("mensal");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<int>("noDisco");
        QTest::newRow("annual") << true << false << 6 << 6;
        QTest::newRow("monthly") << false << true << 26 << 26;
        // The monthly twins replace the annual "Uniorc.txt", "Projat.txt" and "Programa.txt" on disk;
        // the list keeps a row for each version.
        QTest::newRow("both") << true << true << 32 << 29;
    }
    void groupsTicked() {
        QFETCH(bool, anual);
        QFETCH(bool, mensal);
        QFETCH(int, linhas);
        QFETCH(int, noDisco);
        registrosMinimos();
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(anual, mensal));
        QCOMPARE(vista.linhas.size(), linhas);
        QCOMPARE(vista.p2Total, linhas);
        QCOMPARE(vista.p2Feitos, linhas);
        QCOMPARE(QDir(amb->saidaNativa + "VEDIR").entryList(QDir::Files).size(), noDisco);
        QStringList esperados;
        for (const ArquivoTribunal& l : kArquivosTribunal)
            if (l.anual ? anual : mensal) esperados << QString::fromLatin1(l.arquivo);
        QCOMPARE(vista.nomes(), esperados);
        for (const LinhaLista& l : vista.linhas) QVERIFY2(l.estado != 3, qPrintable(l.nome));
    }

    void runState() {
        registrosMinimos();
        VistaTeste vista;
        QString formatoDurante;
        vista.aoBombear = [&] {
            if (formatoDurante.isEmpty()) formatoDurante = ShortDateFormat();
        };
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, true, "07 - FUNDO MUNICIPAL DE SAÚDE", 1));
        QCOMPARE(Mes, QStringLiteral("02"));
        QCOMPARE(AnoExercicio, QStringLiteral("2013"));
        QCOMPARE(UltimoDia, QStringLiteral("28"));
        QCOMPARE(Entidade, QStringLiteral("07"));
        QCOMPARE(PastaDestino, amb->saida);
        QCOMPARE(formatoDurante, QStringLiteral("yyyymmdd"));
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(vista.p2Total, 26);
        QCOMPARE(vista.p2Feitos, 26);
        QVERIFY(!vista.travada);
        // The parent-account table is loaded and indexed on the account code.
        QCOMPARE(DM->CdsConpla_tce.indexFieldName(), QStringLiteral("BALCO"));
    }

    // A year that cannot be read stops the request before the window is locked: for February, while
    // the last day is worked out; for any month, before the year reaches a query.
    void exerciseYearUnreadable_data() {
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("february") << 1 << "'20l3' não é um valor inteiro válido.";
        QTest::newRow("january") << 0
                                 << "O ano do exercício gravado no banco de dados (\"20l3\") não é um ano válido.";
    }
    void exerciseYearUnreadable() {
        QFETCH(int, mes);
        QFETCH(QString, mensagem);
        registrosMinimos();
        DM->Conexao.execute("UPDATE CADCLI SET MEXER = '20l3'");
        VistaTeste vista;
        Geracao g(vista);
        try {
            amb->gera(g, amb->opcoes(true, true, "00 - CONSOLIDADO", mes));
            QFAIL("expected the request to stop");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), mensagem);
        }
        QVERIFY(!g.emExecucao());
        QVERIFY(!vista.travada);
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QVERIFY(!QDir(amb->saidaNativa + "VEDIR").exists());
    }

    void registerFiles() {
        // The managing unit as its window seeds it: only the CNPJ and the name.
        gravaRegistro(ArquivoUnidade, {{{"CNPJ", Value::text("12.345.678/0001-95")},
                                        {"NOME", Value::text("PREFEITURA MUNICIPAL DE VALE AZUL")}}});
        gravaRegistro(ArquivoOrdenador,
                      {{{"CPF", Value::text("123.456.789-09")},
                        {"DATA_INICIO", Value::date(QDate(2013, 1, 1))},
                        {"DATA_FINAL", Value::date(QDate(2016, 12, 31))},
                        {"MATRICULA", Value::text("MAT-0001-EXTRA")},
                        {"CODIGO_CARGO", Value::text("PREF")},
                        {"NOME", Value::text("José da Conceição & Filhos")},
                        {"TIPO_LOGR", Value::text("AV")},
                        {"LOGRADOURO", Value::text("Avenida Brasil")},
                        {"COMPLEMENTO", Value::text("Sala 2")},
                        {"BAIRRO", Value::text("Centro")},
                        {"NUMERO", Value::text("100")},
                        {"CEP", Value::integer(1001000)},
                        {"TIPO_CARGO", Value::integer(12)}},
                       {{"CPF", Value::text("98765432100")}, {"NOME", Value::text("Maria Sem Endereço")}}});
        gravaRegistro(ArquivoLegislacao, {{{"ARQUIVO", Value::text("Empenho.txt")},
                                           {"TIPO", Value::integer(123)},
                                           {"LEI", Value::text("Lei 4.320/64")}},
                                          {{"ARQUIVO", Value::text("Contas.txt")}, {"TIPO", Value::integer(1)}}});
        gravaRegistro(ArquivoFundada, {{{"EMPRESA", Value::integer(1)},
                                        {"LEI_AUT_DIVIDA", Value::text("123/2010")},
                                        {"DTLEI", Value::date(QDate(2010, 3, 1))},
                                        {"VALOR_AUT_LEI", Value::real(1500000)},
                                        {"NUM_CONTRATO", Value::text("CT-77")},
                                        {"VALOR_CONTRATO", Value::real(1234567.891)},
                                        {"ESPECIE_DIVIDA", Value::integer(2)},
                                        {"CPF_CNPJ", Value::text("123.456.789-09")}},
                                       {{"EMPRESA", Value::integer(3)},
                                        {"LEI_AUT_DIVIDA", Value::text("9/2012")},
                                        {"VALOR_AUT_LEI", Value::real(-3.2)}}});
        // Files of the same names with old contents are replaced.
        QDir().mkpath(amb->saidaNativa + "VEDIR");
        for (const char* n : {"Ementa.txt", "Ordenado.txt"}) {
            QFile f(amb->exportado(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("conteudo antigo\r\n");
        }

        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, true));
        for (const char* n : {"Unidade.txt", "Ordenado.txt", "Fundada.txt", "Legisla.txt"})
            COMPARE_FILE(amb->exportado(n), esperado("registros", n));
        for (const char* n : {"Ementa.txt", "Recibos.txt", "Diverso.txt", "Movdiv.txt"}) {
            QCOMPARE(QFileInfo(amb->exportado(n)).size(), 0);
            QCOMPARE(vista.linha(n)->estado, 2);
            QCOMPARE(vista.linha(n)->registros, QStringLiteral("0"));
            QCOMPARE(vista.linha(n)->tamanho, QStringLiteral("0,000 Kb"));
        }
        const auto* unidade = vista.linha("Unidade.txt");
        QCOMPARE(unidade->registros, QStringLiteral("1"));
        QCOMPARE(unidade->estado, 0);
        QCOMPARE(unidade->data, kHoje);
        QCOMPARE(unidade->tamanho, QStringLiteral("0,366 Kb"));
        QCOMPARE(vista.linha("Fundada.txt")->estado, 1);
        QCOMPARE(vista.linha("Fundada.txt")->registros, QStringLiteral("2"));

        // The seeded unit gives its 11 entries for record 1; the authorisers' second record lacks its
        // address; the legislation's second record lacks its law.
        QCOMPARE(amb->entradas(), ReadAllLines(esperado("registros", "entradas.txt")));
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        QCOMPARE(amb->dialogs.shown[0].caption, QStringLiteral("Erro"));
        QCOMPARE(vista.logsAbertos, 1);
    }

    void entityFilterOnFundedDebt() {
        registrosMinimos();
        gravaRegistro(ArquivoFundada, {{{"EMPRESA", Value::integer(1)}, {"NUM_CONTRATO", Value::text("A")}},
                                       {{"EMPRESA", Value::integer(3)}, {"NUM_CONTRATO", Value::text("B")}},
                                       {{"EMPRESA", Value::integer(3)}, {"NUM_CONTRATO", Value::text("C")}}});
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, true, "03 - CÂMARA MUNICIPAL"));
        const QByteArray fundada = ReadAll(amb->exportado("Fundada.txt"));
        QCOMPARE(fundada.count("\r\n"), 2);
        QVERIFY(fundada.contains("B   ") && fundada.contains("C   ") && !fundada.contains("A   "));
        QCOMPARE(vista.linha("Fundada.txt")->registros, QStringLiteral("2"));
        // The managing unit is written whatever the entity.
        QCOMPARE(vista.linha("Unidade.txt")->registros, QStringLiteral("1"));
    }

    void percentagesOf100LengthenTheLine() {
        gravaRegistro(ArquivoUnidade, {{{"PERC_EDUCACAO", Value::real(100)},
                                        {"PERC_PESSOAL", Value::real(54)},
                                        {"EMAIL", Value::text("contato@valeazul.gov.br")}}});
        gravaRegistro(ArquivoOrdenador, {});
        VistaTeste vista;
        Geracao g(vista);
        CriaRegistroVazio(ArquivoLegislacao);
        amb->gera(g, amb->opcoes(false, true));
        QByteArray linha = ReadAll(amb->exportado("Unidade.txt"));
        QVERIFY(linha.endsWith("\r\n"));
        linha.chop(2);
        QCOMPARE(linha.size(), 374);
        QCOMPARE(linha.mid(243, 6), QByteArray("100.00"));
        QCOMPARE(linha.mid(249, 5), QByteArray("54.00"));
        QCOMPARE(linha.mid(254, 23), QByteArray("contato@valeazul.gov.br"));
        // An empty authoriser register: an empty file without entries.
        QCOMPARE(QFileInfo(amb->exportado("Ordenado.txt")).size(), 0);
        QCOMPARE(vista.linha("Ordenado.txt")->estado, 2);
    }

    void cancelWhileAFileIsWritten() {
        registrosMinimos();
        QVector<QHash<QString, Value>> ordenadores;
        for (int i = 1; i <= 3; ++i) ordenadores.append({{"CPF", Value::text(QString::number(i))}});
        gravaRegistro(ArquivoOrdenador, ordenadores);
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        // The user presses "Cancela&r" after the first line of "Ordenado.txt".
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.linhas.size() == 2 && vista.p1Feitos == 1) g.Cancela();
        };
        amb->gera(g, amb->opcoes(false, true));
        QCOMPARE(vista.nomes(), QStringList({"Unidade.txt", "Ordenado.txt"}));
        const auto* ordenado = vista.linha("Ordenado.txt");
        QCOMPARE(ordenado->registros, QStringLiteral("1"));
        QCOMPARE(ordenado->estado, 0);
        QCOMPARE(ReadAll(amb->exportado("Ordenado.txt")).count("\r\n"), 1);
        QVERIFY(!QFileInfo::exists(amb->exportado("Ementa.txt")));
        QCOMPARE(amb->dialogs.texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QVERIFY(!vista.travada);
        // The log holds what was logged before the cancel: the unit's 11 entries and the first authoriser's.
        const DataTable log = amb->logSalvo();
        QCOMPARE(log.recordCount(), 11 + 12);
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
        QCOMPARE(g.Status, QStringLiteral("F"));
    }

    void cancelWhileAFileIsCreated() {
        registrosMinimos();
        QDir().mkpath(amb->saidaNativa + "VEDIR");
        QFile antigo(amb->exportado("Ordenado.txt"));
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("conteudo antigo\r\n");
        antigo.close();
        VistaTeste vista;
        Geracao g(vista);
        // "Cancela&r" is handled in the pump that follows the new row of "Ordenado.txt".
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.nomes().endsWith("Ordenado.txt") && g.Status == "F") g.Cancela();
        };
        amb->gera(g, amb->opcoes(false, true));
        // The old file is gone and no new one was created; the row stays as it was added.
        QVERIFY(!QFileInfo::exists(amb->exportado("Ordenado.txt")));
        QCOMPARE(vista.nomes(), QStringList({"Unidade.txt", "Ordenado.txt"}));
        QCOMPARE(vista.linha("Ordenado.txt")->estado, 3);
        QVERIFY(vista.linha("Ordenado.txt")->registros.isEmpty());
        QCOMPARE(amb->dialogs.texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
        QCOMPARE(amb->logSalvo().recordCount(), 11);
    }

    void cancelAfterTheLastGenerator() {
        registrosMinimos();
        VistaTeste vista;
        Geracao g(vista);
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.p2Feitos == vista.p2Total && vista.p2Total > 0) g.Cancela();
        };
        amb->gera(g, amb->opcoes(false, true));
        // The driver does not look at the flag again: the end of the run follows the cancel.
        QCOMPARE(amb->dialogs.texts(),
                 QStringList({"Geração dos Arquivos Cancelada!!!", "Arquivos Gerados com Erro!"}));
        QCOMPARE(vista.logsAbertos, 1);
        QCOMPARE(amb->logSalvo().recordCount(), 11);
        QCOMPARE(vista.linha("Legisla.txt")->estado, 2);
    }

    void cancelInsideAnEntryOfTheLastFile() {
        // A managing unit without gaps: the legislation's entry is the run's only one.
        gravaRegistro(ArquivoUnidade, {{{"CNPJ", Value::text("12.345.678/0001-95")},
                                        {"DDD", Value::integer(92)},
                                        {"TELEFONE", Value::integer(32345678)},
                                        {"TIPO_LOGRADOURO", Value::text("PCA")},
                                        {"LOGRADOURO", Value::text("Praça da Matriz")},
                                        {"COMPLEMENTO", Value::text("Paço")},
                                        {"BAIRRO", Value::text("Centro")},
                                        {"NUMERO", Value::text("1")},
                                        {"CEP", Value::integer(69000000)},
                                        {"PERC_EDUCACAO", Value::real(25)},
                                        {"PERC_PESSOAL", Value::real(54)},
                                        {"EMAIL", Value::text("contato@valeazul.gov.br")}}});
        gravaRegistro(ArquivoOrdenador, {});
        gravaRegistro(ArquivoLegislacao, {{{"TIPO", Value::integer(1)}}});
        VistaTeste vista;
        Geracao g(vista);
        // "Cancela&r" is handled in the pump inside the legislation's first entry.
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.nomes().endsWith("Legisla.txt") && vista.p1Total == 1) g.Cancela();
        };
        amb->gera(g, amb->opcoes(false, true));
        // The entry is not saved, yet the run had an error: the end of the run that follows the
        // cancel reports it and opens the viewer.
        QCOMPARE(amb->dialogs.texts(),
                 QStringList({"Geração dos Arquivos Cancelada!!!", "Arquivos Gerados com Erro!"}));
        QCOMPARE(vista.logsAbertos, 1);
        QCOMPARE(amb->logSalvo().recordCount(), 0);
        QCOMPARE(vista.linha("Unidade.txt")->estado, 1);
        QCOMPARE(vista.linha("Legisla.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Legisla.txt")->estado, 0);
        QCOMPARE(QFileInfo(amb->exportado("Legisla.txt")).size(), 0);
    }

    void errorInTheMiddleOfARun() {
        registrosMinimos();
        QFile broken(NativePath(Busca_caminho("D")) + ArquivoOrdenador);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA>");
        broken.close();
        VistaTeste vista;
        Geracao g(vista);
        try {
            amb->gera(g, amb->opcoes(false, true));
            QFAIL("expected the run to stop");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(ArquivoOrdenador), qPrintable(e.message()));
        }
        // The window stays in its running state with the new file open; the cancel is the way out.
        QVERIFY(g.emExecucao());
        QVERIFY(vista.travada);
        QCOMPARE(g.Status, QStringLiteral("A"));
        QCOMPARE(ShortDateFormat(), QStringLiteral("yyyymmdd"));
        QCOMPARE(vista.linha("Ordenado.txt")->estado, 3);
        g.Cancela();
        QCOMPARE(vista.linha("Ordenado.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Ordenado.txt")->estado, 0);
        QCOMPARE(QFileInfo(amb->exportado("Ordenado.txt")).size(), 0);
        QVERIFY(!vista.travada);
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(amb->dialogs.texts().last(), QStringLiteral("Geração dos Arquivos Cancelada!!!"));
        QCOMPARE(amb->logSalvo().recordCount(), 11);
        // The entries saved by the cancel were made while the run went on.
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
    }

    void cancelStopsARunningQuery() {
        VistaTeste vista;
        Geracao g(vista);
        // A query that takes a while before its one row: a count over a cross join of system tables,
        // which the database goes on computing after a cancel.
        DM->Qr.CommandText = "SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, RDB$RELATIONS C";
        DM->Qr.Params.clear();
        int bombeios = 0;
        vista.aoBombear = [&] {
            if (++bombeios == 3) Cancelado = 1;
        };
        Cancelado = 0;
        g.AbreConsulta(DM->Cds);
        // The cancel took effect at once: no row, no error; the query is left to end on its own.
        QCOMPARE(DM->Cds.recordCount(), 0);
        QCOMPARE(bombeios, 3);
        Cancelado = 0;
        // The next query waits for it; the connection is still good.
        DM->Qr.CommandText = "SELECT COUNT(*) AS N FROM TABEMPRESA";
        g.AbreConsulta(DM->Cds);
        QCOMPARE(DM->Cds.asString("N"), QStringLiteral("3"));
    }

    void cancelWhileTheSourceIsRead() {
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        PastaDestino = amb->saida;
        Entidade = "03";
        Cancelado = 0;
        ArquivoExportacao a;
        a.nome = "Lento.txt";
        a.sql = "SELECT COUNT(*) AS EMPRESA FROM RDB$FIELDS A, RDB$FIELDS B, RDB$RELATIONS C";
        a.linha = {linha::campo(TipoCampo::N, "EMPRESA", 2)};
        // "Cancela&r" while the query runs: the entity filter has no rows (and no columns) to work on.
        int bombeios = 0;
        vista.aoBombear = [&] {
            if (g.Status == "A" && ++bombeios == 3) g.Cancela();
        };
        g.Escreve(a);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
        QCOMPARE(vista.linha("Lento.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Lento.txt")->estado, 0);
        QCOMPARE(QFileInfo(amb->exportado("Lento.txt")).size(), 0);
        Cancelado = 0;
        Entidade = "00";
    }

    void cancelStopsFetchingRows() {
        VistaTeste vista;
        Geracao g(vista);
        // A million rows that arrive at once: the cancel stops the fetch between two rows. The
        // database's own cancel stops only a fetch that runs in it at that moment, so it is tried a
        // few times: each time the abandoned fetch reads at most the row it was fetching then.
        DM->Qr.CommandText =
            "SELECT FIRST 1000000 A.RDB$FIELD_NAME FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C";
        DM->Qr.Params.clear();
        const int vezes = 5;
        for (int vez = 0; vez < vezes; ++vez) {
            int bombeios = 0;
            vista.aoBombear = [&] {
                if (++bombeios == 3) Cancelado = 1;
            };
            Cancelado = 0;
            g.AbreConsulta(DM->Cds);
            QCOMPARE(Cancelado, 1);
            QCOMPARE(DM->Cds.recordCount(), 0);
            Cancelado = 0;
            QCOMPARE_LE(g.linhasLidasAposCancela(), qint64(vez + 1));
        }
    }

    void missingFundedDebtAndLegislation() {
        VistaTeste vista;
        Geracao g(vista);
        PastaDestino = amb->saida;
        Cancelado = 0;
        g.FUNDADA();
        g.LEGISLACAO();
        for (const char* n : {"Fundada.txt", "Legisla.txt"}) {
            QCOMPARE(QFileInfo(amb->exportado(n)).size(), 0);
            QCOMPARE(vista.linha(n)->registros, QStringLiteral("0"));
            QCOMPARE(vista.linha(n)->estado, 2);
        }
        QCOMPARE(g.CdsLog().recordCount(), 0);
        QCOMPARE(g.errado, 0);
    }

    void entriesNumberTheFilteredRows() {
        DataTable fonte({{"EMPRESA", FieldType::Integer, 0}, {"NOME", FieldType::String, 10}});
        fonte.open();
        const QList<std::pair<int, QString>> linhas = {{3, "a"}, {1, "x"}, {3, "b"}, {3, "c"},
                                                       {1, "y"}, {3, "d"}, {3, ""},  {1, ""}};
        for (const auto& [empresa, nome] : linhas) {
            fonte.append();
            fonte.setValue("EMPRESA", Value::integer(empresa));
            fonte.setValue("NOME", Value::text(nome));
            fonte.post();
        }
        VistaTeste vista;
        Geracao g(vista);
        PastaDestino = amb->saida;
        Cancelado = 0;
        Entidade = "03";
        ArquivoExportacao a;
        a.nome = "Teste.txt";
        a.fonte = ArquivoExportacao::Fonte::Tabela;
        a.tabela = &fonte;
        a.linha = {linha::verifica("NOME", "CAMPO NOME NÃO PODE SER VAZIO", "CADASTRO"),
                   linha::campo(TipoCampo::C, "NOME", 3)};
        g.CdsLog().open();
        g.Escreve(a);
        Entidade = "00";
        // The entity's fifth row is the file's fifth line and its entry's LINHA.
        QCOMPARE(ReadAll(amb->exportado("Teste.txt")), QByteArray("a  \r\nb  \r\nc  \r\nd  \r\n   \r\n"));
        QCOMPARE(g.CdsLog().recordCount(), 1);
        g.CdsLog().first();
        QCOMPARE(g.CdsLog().asString("ARQUIVO"), QStringLiteral("TESTE.TXT"));
        QCOMPARE(g.CdsLog().asString("LINHA"), QStringLiteral("5"));
        QCOMPARE(vista.linha("Teste.txt")->registros, QStringLiteral("5"));
        QCOMPARE(vista.linha("Teste.txt")->estado, 0);
        QCOMPARE(vista.p1Total, 5);
        QCOMPARE(vista.p1Feitos, 5);
    }

    void closingAFileThatIsGone() {
        VistaTeste vista;
        Geracao g(vista);
        PastaDestino = amb->saida;
        Cancelado = 0;
        ErroArquivo = 0;
        g.CRIAR_ARQ("Nota.txt");
        QCOMPARE(g.Status, QStringLiteral("A"));
        g.GravaLinha("linha");
        // The file takes its name when it is closed whole; a file written and dropped (a disk that
        // filled) leaves nothing to find: the size lookup then shows 1 Kb.
        QVERIFY(!QFileInfo::exists(amb->exportado("Nota.txt")));
        TextFileChannel::simulateFullDisk(0);
        QVERIFY_THROWS_EXCEPTION(FileError, g.Fecha_arq("Nota.txt", 1));
        TextFileChannel::simulateFullDisk(-1);
        QCOMPARE(g.Status, QStringLiteral("A"));
        g.Fecha_arq("Nota.txt", 1);
        QVERIFY(!QFileInfo::exists(amb->exportado("Nota.txt")));
        QCOMPARE(vista.linhas.size(), 1);
        QCOMPARE(vista.linhas[0].registros, QStringLiteral("1"));
        QCOMPARE(vista.linhas[0].data, kHoje);
        QCOMPARE(vista.linhas[0].tamanho, QStringLiteral("1,000 Kb"));
        QCOMPARE(vista.linhas[0].estado, 1);
        QCOMPARE(g.Status, QStringLiteral("F"));
    }

    // The cancel is the way out of a full disk: a close that fails there, or a log that cannot be
    // saved, is shown before the cancel's message, and the cancel finishes all the same: the file's
    // former content under its name and no temporary, its row with errors, the window unlocked, the
    // folder free for the next run, the log saved where it can be.
    void cancelFinishesWhenItsCloseFails_data() {
        QTest::addColumn<bool>("discoCheio");
        QTest::addColumn<bool>("logImpedido");
        QTest::newRow("disk full at the close") << true << false;
        QTest::newRow("log cannot be saved") << false << true;
        QTest::newRow("both") << true << true;
    }
    void cancelFinishesWhenItsCloseFails() {
        QFETCH(bool, discoCheio);
        QFETCH(bool, logImpedido);
        registrosMinimos();
        QVector<QHash<QString, Value>> ordenadores;
        for (int i = 1; i <= 3; ++i)
            ordenadores.append({{"CPF", Value::text(QString::number(i))}});
        gravaRegistro(ArquivoOrdenador, ordenadores);
        const QString vedir = amb->saidaNativa + "VEDIR/";
        QVERIFY(QDir().mkpath(vedir));
        QFile antigo(amb->exportado("Ordenado.txt"));
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("conteudo antigo\r\n");
        antigo.close();
        // A folder where the log goes: the log cannot take its name.
        const QString errolog = NativePath(Busca_caminho("D")) + "ERROLOG.XML";
        if (logImpedido) QVERIFY(QDir().mkpath(errolog));
        struct Livre {
            ~Livre() { TextFileChannel::simulateFullDisk(-1); }
        } livre;
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        // The disk fills after the first line of "Ordenado.txt"; the user presses "Cancela&r".
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.linhas.size() == 2 && vista.p1Feitos == 1) {
                if (discoCheio) TextFileChannel::simulateFullDisk(0);
                g.Cancela();
            }
        };
        amb->gera(g, amb->opcoes(false, true));
        TextFileChannel::simulateFullDisk(-1);

        QStringList mensagens;
        if (discoCheio)
            mensagens << "Erro de entrada/saída ao gravar o arquivo \"" + vedir +
                             "Ordenado.txt\": " + SystemErrorText(ENOSPC) + ".";
        if (logImpedido)
            mensagens << "Não foi possível gravar o arquivo \"" + errolog + "\": o caminho é uma pasta.";
        mensagens << "Geração dos Arquivos Cancelada!!!";
        QCOMPARE(amb->dialogs.texts(), mensagens);
        for (int i = 0; i + 1 < mensagens.size(); ++i) {
            QCOMPARE(amb->dialogs.shown[i].caption, QStringLiteral("Erro"));
            QCOMPARE(amb->dialogs.shown[i].icon, MsgIcon::Error);
        }
        QCOMPARE(vista.nomes(), QStringList({"Unidade.txt", "Ordenado.txt"}));
        QCOMPARE(vista.linha("Ordenado.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Ordenado.txt")->estado, 0);
        QCOMPARE(g.Status, QStringLiteral("F"));
        QVERIFY(!vista.travada);
        QVERIFY(!g.emExecucao());
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        if (discoCheio)
            QCOMPARE(ReadAll(amb->exportado("Ordenado.txt")), QByteArray("conteudo antigo\r\n"));
        else
            QCOMPARE(ReadAll(amb->exportado("Ordenado.txt")).count("\r\n"), 1);
        QCOMPARE(QDir(vedir).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Ordenado.txt", "Unidade.txt"}));
        if (logImpedido)
            QVERIFY(QFileInfo(errolog).isDir());
        else
            QCOMPARE(amb->logSalvo().recordCount(), 11 + 12);
        FolderLock outra;
        QCOMPARE(outra.lock(vedir), FolderLock::Result::Locked);
        outra.unlock();

        // The next run writes every file.
        if (logImpedido) QVERIFY(QDir(errolog).removeRecursively());
        amb->dialogs.shown.clear();
        VistaTeste seguinte;
        Geracao g2(seguinte);
        amb->gera(g2, amb->opcoes(false, true));
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        QCOMPARE(ReadAll(amb->exportado("Ordenado.txt")).count("\r\n"), 3);
    }

    // The output folder is made and opened at the run's start: one that cannot be made, or opened for
    // its lock, stops the run there with its reason, before any file is created and before the window
    // locks.
    void folderThatCannotBeMade_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem"); // %1: the folder
        const QString criar = "Não foi possível criar a pasta \"%1\": ";
        QTest::newRow("no permission") << "semPermissao" << criar + SystemErrorText(EACCES) + ".";
        QTest::newRow("a file named VEDIR") << "arquivo" << criar + SystemErrorText(EEXIST) + ".";
        QTest::newRow("a folder that cannot be read")
            << "ilegivel"
            << "Não foi possível abrir a pasta \"%1\": " + SystemErrorText(EACCES) + ".";
    }
    void folderThatCannotBeMade() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        registrosMinimos();
        const QString vedir = amb->saidaNativa + "VEDIR";
        const QByteArray saida = QFile::encodeName(amb->saidaNativa);
        if (caso == "arquivo") {
            QFile arquivo(vedir);
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
        } else if (caso == "ilegivel") {
            QVERIFY(QDir().mkdir(vedir));
            QCOMPARE(::chmod(QFile::encodeName(vedir).constData(), 0333), 0);
        } else {
            QCOMPARE(::chmod(saida.constData(), 0555), 0);
        }
        std::optional<WithoutRootPowers> semPoder;
        if (caso != "arquivo") {
            semPoder.emplace(WithoutRootPowers::PermissionBits);
            if (!semPoder->works()) QSKIP("this thread cannot drop its capabilities");
        }
        VistaTeste vista;
        Geracao g(vista);
        const QString erro = erroDaExecucao(g);
        semPoder.reset();
        QCOMPARE(::chmod(saida.constData(), 0755), 0);
        QCOMPARE(erro, mensagem.arg(vedir));
        QVERIFY(vista.linhas.isEmpty());
        QVERIFY(!vista.travada);
        QVERIFY(!g.emExecucao());
        QCOMPARE(amb->dialogs.texts(), QStringList());
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(QDir(amb->saidaNativa).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 caso == "semPermissao" ? QStringList() : QStringList{"VEDIR"});
        if (caso == "ilegivel") {
            QCOMPARE(::chmod(QFile::encodeName(vedir).constData(), 0755), 0);
            QCOMPARE(QDir(vedir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
        }
    }

    // "VEDIR" may be a symbolic link to a folder not made yet: the run makes the folder where the link
    // leads (followed link after link, a relative one from the folder that holds it), writes its files
    // there and leaves the link. Where that folder cannot be made, the run stops before any file with
    // the true reason, naming that folder and the link.
    void vedirLinkToAFolderNotYetMade_data() {
        QTest::addColumn<QStringList>("vinculos"); // "name>target" in the case folder, made in order
        QTest::addColumn<QString>("pasta");        // the folder the files go to, or the one not made
        QTest::addColumn<QString>("motivo");       // empty: the run writes its files
        QTest::newRow("absolute link") << QStringList{"saida/VEDIR>@alvo/VEDIR"} << "alvo/VEDIR"
                                       << "";
        QTest::newRow("relative link") << QStringList{"saida/VEDIR>../alvo/VEDIR/"} << "alvo/VEDIR"
                                       << "";
        QTest::newRow("a chain of links")
            << QStringList{"saida/VEDIR>elo", "saida/elo>@alvo/VEDIR"} << "alvo/VEDIR"
            << "";
        QTest::newRow("a link to an existing folder")
            << QStringList{"alvo/VEDIR>", "saida/VEDIR>@alvo/VEDIR"} << "alvo/VEDIR"
            << "";
        QTest::newRow("the target's folder missing")
            << QStringList{"saida/VEDIR>@nada/VEDIR"} << "nada/VEDIR" << SystemErrorText(ENOENT);
        QTest::newRow("a link to a file") << QStringList{"alvo/arquivo>", "saida/VEDIR>../alvo/arquivo"}
                                          << "alvo/arquivo" << SystemErrorText(EEXIST);
        QTest::newRow("a loop of links")
            << QStringList{"saida/VEDIR>elo", "saida/elo>VEDIR"} << "saida/VEDIR" << SystemErrorText(ELOOP);
    }
    void vedirLinkToAFolderNotYetMade() {
        QFETCH(QStringList, vinculos);
        QFETCH(QString, pasta);
        QFETCH(QString, motivo);
        registrosMinimos();
        const QString raiz = amb->env.root();
        QVERIFY(QDir().mkpath(raiz + "alvo"));
        for (const QString& v : vinculos) {
            const QString nome = raiz + v.section(u'>', 0, 0);
            QString alvo = v.section(u'>', 1);
            if (alvo.isEmpty()) {
                // A plain folder, or a file, to lead to.
                if (nome.endsWith("arquivo")) {
                    QFile f(nome);
                    QVERIFY(f.open(QIODevice::WriteOnly));
                } else {
                    QVERIFY(QDir().mkpath(nome));
                }
                continue;
            }
            if (alvo.startsWith(u'@')) alvo = raiz + alvo.mid(1);
            QCOMPARE(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(nome).constData()), 0);
        }
        const QString vedir = amb->saidaNativa + "VEDIR";
        const QString destino = raiz + pasta;
        VistaTeste vista;
        Geracao g(vista);
        const QString erro = erroDaExecucao(g);
        QVERIFY(QFileInfo(vedir).isSymLink());
        if (motivo.isEmpty()) {
            QCOMPARE(erro, QString());
            QCOMPARE(amb->dialogs.texts().value(0), QStringLiteral("Arquivos Gerados com Erro!"));
            QCOMPARE(vista.linhas.size(), 26);
            QVERIFY(QFileInfo(destino).isDir());
            QCOMPARE(QDir(destino).entryList(QDir::Files).size(), 26);
            QCOMPARE(ReadAll(destino + "/Unidade.txt"), ReadAll(amb->exportado("Unidade.txt")));
            QVERIFY(!ReadAll(destino + "/Unidade.txt").isEmpty());
        } else {
            const QString mensagem =
                pasta == "saida/VEDIR"
                    ? QString("Não foi possível criar a pasta \"%1\": %2.").arg(vedir, motivo)
                    : QString("Não foi possível criar a pasta \"%1\", para onde leva o vínculo simbólico "
                              "\"%2\": %3.")
                          .arg(destino, vedir, motivo);
            QCOMPARE(erro, mensagem);
            QVERIFY(vista.linhas.isEmpty());
            QVERIFY(!g.emExecucao());
            QCOMPARE(amb->dialogs.texts(), QStringList());
            QVERIFY(!QFileInfo(destino).isDir());
        }
    }

    // An export file that its user protected (no write permission, which binds root too) is not
    // replaced: the run stops at it with the reason, as at any file that cannot be created, and the
    // file keeps its content, with no temporary beside it.
    void protectedExportFileStopsTheRun() {
        registrosMinimos();
        const QString vedir = amb->saidaNativa + "VEDIR/";
        QVERIFY(QDir().mkpath(vedir));
        const QString ordenado = amb->exportado("Ordenado.txt");
        QFile antigo(ordenado);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("conteudo antigo\r\n");
        antigo.close();
        QCOMPARE(::chmod(QFile::encodeName(ordenado).constData(), 0444), 0);
        VistaTeste vista;
        Geracao g(vista);
        const QString erro = erroDaExecucao(g);
        QCOMPARE(erro, "Erro de entrada/saída ao criar o arquivo \"" + ordenado +
                           "\": " + SystemErrorText(EACCES) + ".");
        QCOMPARE(vista.nomes(), QStringList({"Unidade.txt", "Ordenado.txt"}));
        QCOMPARE(QDir(vedir).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Ordenado.txt", "Unidade.txt"}));
        g.Cancela();
        QCOMPARE(amb->dialogs.texts().last(), QStringLiteral("Geração dos Arquivos Cancelada!!!"));
        QCOMPARE(ReadAll(ordenado), QByteArray("conteudo antigo\r\n"));
        QCOMPARE(QDir(vedir).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Ordenado.txt", "Unidade.txt"}));
    }

    void demoInstallation() {
        // The demo municipality with the registers its set-up installs: a month with every file.
        amb.reset();
        amb = std::make_unique<AmbienteGeracao>(
            QStringList{"demo/demo.sql", "demo/orcamento.sql", "demo/contas.sql", "demo/empenhos.sql"},
            false);
        for (const QString& r : {ArquivoUnidade, ArquivoOrdenador, ArquivoLegislacao, ArquivoFundada})
            QVERIFY(QFile::copy(FixturePath("demo/registros/" + r), NativePath(Busca_caminho("D")) + r));
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(true, true));
        QCOMPARE(vista.linhas.size(), 32);
        // Every file has something to write but the four that are always empty.
        const QStringList sempreVazios = {"Ementa.txt", "Recibos.txt", "Diverso.txt", "Movdiv.txt"};
        for (const LinhaLista& l : vista.linhas) {
            const qint64 tamanho = QFileInfo(amb->exportado(l.nome)).size();
            if (sempreVazios.contains(l.nome))
                QVERIFY2(l.registros == "0" && tamanho == 0, qPrintable(l.nome));
            else
                QVERIFY2(l.registros.toInt() > 0 && tamanho > 0, qPrintable(l.nome + ": " + l.registros));
        }
        // The registers are complete: their files carry no entry.
        const DataTable log = amb->logSalvo();
        for (int i = 0; i < log.recordCount(); ++i) {
            const QString arquivo = log.visibleRow(i)[0].asString();
            QVERIFY2(!QStringList({"UNIDADE.TXT", "ORDENADO.TXT", "LEGISLA.TXT"}).contains(arquivo), qPrintable(arquivo));
        }
        for (const char* n : {"Unidade.txt", "Ordenado.txt", "Fundada.txt", "Legisla.txt"})
            QCOMPARE(vista.linha(n)->estado, 1);
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
    }

    // The run order as the court's files are listed: every place with its group, its generator and
    // its file.
    void runOrder() {
        const QVector<Gerador>& ordem = Geracao::OrdemExecucao();
        QCOMPARE(ordem.size(), qsizetype(std::size(kArquivosTribunal)));
        for (qsizetype i = 0; i < ordem.size(); ++i) {
            const ArquivoTribunal& l = kArquivosTribunal[i];
            const QString lugar = QStringLiteral("place %1").arg(i + 1);
            QCOMPARE(QString::fromLatin1(ordem[i].metodo), QString::fromLatin1(l.metodo));
            QCOMPARE(QString::fromLatin1(ordem[i].arquivo), QString::fromLatin1(l.arquivo));
            QVERIFY2(ordem[i].anual == l.anual, qPrintable(lugar));
            QVERIFY2(ordem[i].executa == l.executa,
                     qPrintable(lugar + QStringLiteral(" runs another method")));
        }
    }
};

QTEST_GUILESS_MAIN(TestGeracao)
#include "test_geracao.moc"
