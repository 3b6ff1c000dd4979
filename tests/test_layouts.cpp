// The line layouts of the 32 export files: the widths of each layout's pieces add up to the line
// length that the court's record layout states for its file. The layouts are read from the
// generators themselves, without a database.
#include "data/DataModule.h"
#include "export/Geracao.h"
#include "vistateste.h"

#include <QtTest>

#include <iterator>

namespace {
// Each generator of the run order, its file and the length of its lines without CR LF, as the
// record layouts of the files give them; 0 for a file that is always written without lines.
// An amount (V) wider than its field makes a line longer; the layout counts the field's width.
const struct {
    const char* gerador;
    const char* arquivo;
    int comprimento;
} kComprimentos[] = {
    {"ORCAMTO", "Orcamto.txt", 64},
    {"UNIORC", "Uniorc.txt", 111},
    {"PROJAT", "Projat.txt", 353},
    {"ITEMREC", "Itemrec.txt", 30},
    {"DOTACAO", "Dotacao.txt", 58},
    {"PROGRAMA", "Programa.txt", 369},
    {"UNIDADE", "Unidade.txt", 373},
    {"ORDENADO", "Ordenado.txt", 211},
    {"CONTA", "Contas.txt", 175},
    {"MOVFUN", "MovFun.txt", 94},
    {"UNIORC_MES", "Uniorc.txt", 111},
    {"PROJAT_MES", "Projat.txt", 354},
    {"MOVDOT", "MovDot.txt", 95},
    {"EMENTA", "Ementa.txt", 0},
    {"PROGRAMA_MENSAL", "Programa.txt", 369},
    {"MOVCON", "MovCon.txt", 77},
    {"CONCILIA", "Concilia.txt", 103},
    {"EMPENHO", "Empenho.txt", 935},
    {"LIQUIDA", "Liquida.txt", 58},
    {"PAGAMENTO", "Pagamto.txt", 145},
    {"NOTA", "Nota.txt", 274},
    {"RECIBOS", "Recibos.txt", 0},
    {"BILHETES", "Bilhete.txt", 361},
    {"FOLHA", "Folha.txt", 191},
    {"DIARIAS", "Diarias.txt", 263},
    {"DIVERSO", "Diverso.txt", 0},
    {"ESTORNO", "Estorno.txt", 176},
    {"RETEMP", "Retemp.txt", 87},
    {"FUNDADA", "Fundada.txt", 90},
    {"MOVDIV", "Movdiv.txt", 0},
    {"LANCADA", "Lancada.txt", 31},
    {"LEGISLACAO", "Legisla.txt", 54},
};
} // namespace

class TestLayouts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The run state that some layouts take in (the reconciliation's date, the accounts' year).
        Mes = QStringLiteral("06");
        AnoExercicio = QStringLiteral("2013");
        UltimoDia = QStringLiteral("30");
        Entidade = QStringLiteral("00");
        Cancelado = 0;
    }

    // The table and the run order name the same 32 generators.
    void everyFileOfTheRunHasItsLength() {
        const QVector<Gerador>& ordem = Geracao::OrdemExecucao();
        QCOMPARE(ordem.size(), qsizetype(std::size(kComprimentos)));
        for (const Gerador& g : ordem) {
            const auto achado =
                std::find_if(std::begin(kComprimentos), std::end(kComprimentos),
                             [&](const auto& c) { return qstrcmp(c.gerador, g.metodo) == 0; });
            QVERIFY2(achado != std::end(kComprimentos), g.metodo);
        }
    }

    void layoutWidths_data() {
        QTest::addColumn<QString>("gerador");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("comprimento");
        for (const auto& c : kComprimentos)
            QTest::newRow(c.gerador) << QString::fromLatin1(c.gerador) << QString::fromLatin1(c.arquivo)
                                     << c.comprimento;
    }

    void layoutWidths() {
        QFETCH(QString, gerador);
        QFETCH(QString, arquivo);
        QFETCH(int, comprimento);
        const QVector<Gerador>& ordem = Geracao::OrdemExecucao();
        const auto g = std::find_if(ordem.begin(), ordem.end(),
                                    [&](const Gerador& x) { return gerador == QLatin1String(x.metodo); });
        QVERIFY2(g != ordem.end(), qPrintable(gerador + QStringLiteral(" is not in the run order")));

        VistaTeste vista;
        Geracao geracao(vista);
        QVector<ArquivoExportacao> lidos;
        geracao.defineLeitorDeLayouts([&](const ArquivoExportacao& a) { lidos.append(a); });
        (geracao.*g->executa)();

        QCOMPARE(lidos.size(), 1);
        QCOMPARE(lidos[0].nome, arquivo);
        QCOMPARE(linha::largura(lidos[0].linha), comprimento);
        // A file without lines has no layout at all.
        QCOMPARE(lidos[0].linha.isEmpty(), comprimento == 0);
        // Only the layout was read: no file was created.
        QVERIFY(vista.linhas.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLayouts)
#include "test_layouts.moc"
