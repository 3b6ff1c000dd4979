// The line layouts of the 32 export files: the widths of each layout's pieces add up to the line
// length that the court's record layout states for its file. The layouts are read from the
// generators themselves, without a database.
#include "arquivostribunal.h"
#include "vistateste.h"

#include "data/DataModule.h"
#include "export/Geracao.h"

#include <QtTest>

#include <iterator>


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
        QCOMPARE(ordem.size(), qsizetype(std::size(kArquivosTribunal)));
        for (const Gerador& g : ordem) {
            const auto achado =
                std::find_if(std::begin(kArquivosTribunal), std::end(kArquivosTribunal),
                             [&](const auto& c) { return qstrcmp(c.metodo, g.metodo) == 0; });
            QVERIFY2(achado != std::end(kArquivosTribunal), g.metodo);
        }
    }

    void layoutWidths_data() {
        QTest::addColumn<QString>("gerador");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("comprimento");
        for (const auto& c : kArquivosTribunal)
            QTest::newRow(c.metodo) << QString::fromLatin1(c.metodo) << QString::fromLatin1(c.arquivo)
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
