// The package information window: the loaded modules of the running program with what each
// contains and requires, the texts of its nodes, and Esc.
#include "testenv.h"

#include "app/PackForm.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
QStringList filhos(const QTreeWidgetItem* item) {
    QStringList textos;
    for (int i = 0; i < item->childCount(); ++i)
        textos << item->child(i)->text(0);
    return textos;
}

const ModuloCarregado* modulo(const QVector<ModuloCarregado>& modulos, const QString& nome) {
    for (const ModuloCarregado& m : modulos)
        if (QFileInfo(m.arquivo).fileName().startsWith(nome)) return &m;
    return nullptr;
}
} // namespace

class TestPackage : public QObject {
    Q_OBJECT

  private slots:
    // The executable comes first, then its shared libraries, each with the libraries it names.
    void modulosCarregados() {
        const QVector<ModuloCarregado> modulos = ModulosCarregados();
        QVERIFY(modulos.size() > 3);
        QCOMPARE(modulos[0].arquivo, QCoreApplication::applicationFilePath());
        QVERIFY(modulos[0].executavel);
        QVERIFY2(modulos[0].requer.contains(QStringLiteral("libQt6Core.so.6")),
                 qPrintable(modulos[0].requer.join(u',')));
        QVERIFY(modulos[0].requer.contains(QStringLiteral("libfbclient.so.2")));

        const ModuloCarregado* core = modulo(modulos, QStringLiteral("libQt6Core.so"));
        QVERIFY(core);
        QVERIFY(!core->executavel);
        QVERIFY(QFileInfo(core->arquivo).isAbsolute());
        QVERIFY(QFileInfo::exists(core->arquivo));
        QVERIFY2(core->requer.contains(QStringLiteral("libc.so.6")), qPrintable(core->requer.join(u',')));
        QVERIFY(core->requer.contains(QStringLiteral("libstdc++.so.6")));
        for (const ModuloCarregado& m : modulos)
            QVERIFY(!m.requer.contains(QString()));
    }

    void textoFlags_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("texto");
        QTest::newRow("none") << 0 << " ";
        QTest::newRow("main") << 1 << " ( Main Unit )";
        QTest::newRow("package") << 2 << " ( Package Unit )";
        QTest::newRow("weak") << 4 << " ( Weak Unit )";
        QTest::newRow("all") << 7 << " ( Main Unit Package Unit Weak Unit )";
        QTest::newRow("other bits") << 8 << " ";
    }
    void textoFlags() {
        QFETCH(int, flags);
        QFETCH(QString, texto);
        QCOMPARE(TFPackage::TextoFlags(flags), texto);
    }

    // One root per module, with "Contains" and "Requires"; the executable contains the program's units.
    void arvore() {
        TFPackage janela;
        QCOMPARE(janela.windowTitle(), QStringLiteral("Package Information"));
        QCOMPARE(FPackage, &janela);
        QTreeWidget* arvore = janela.TreeView1;
        const QVector<ModuloCarregado> modulos = ModulosCarregados();
        QCOMPARE(arvore->topLevelItemCount(), modulos.size());
        for (int i = 0; i < arvore->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* raiz = arvore->topLevelItem(i);
            QCOMPARE(raiz->text(0), modulos[i].arquivo);
            QCOMPARE(filhos(raiz), (QStringList{"Contains", "Requires"})); // no "Description: " node
            QCOMPARE(filhos(raiz->child(1)), modulos[i].requer);
            if (i > 0) QCOMPARE(raiz->child(0)->childCount(), 0);
        }
        const QStringList unidades = filhos(arvore->topLevelItem(0)->child(0));
        QCOMPARE(unidades.size(), UnidadesPrograma().size());
        QCOMPARE(unidades.count(QStringLiteral("Orvantex ( Main Unit )")), 1);
        QVERIFY(unidades.contains(QStringLiteral("Principal ")));
        QVERIFY(unidades.contains(QStringLiteral("PackForm ")));
        QVERIFY(unidades.contains(QStringLiteral("DataModule ")));
    }

    // "Contains" lists every source module of the program, and only those; the entry point is the main unit.
    void unidadesSaoOsModulosDoPrograma() {
        QStringList fontes;
        QDirIterator it(FixturePath(QStringLiteral("../../src")), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            fontes << QFileInfo(it.next()).completeBaseName();
        QVERIFY(fontes.size() > 10);
        QStringList unidades;
        for (const UnidadePrograma& u : UnidadesPrograma()) {
            unidades << QString::fromLatin1(u.nome);
            QCOMPARE(u.flags, unidades.last() == QStringLiteral("Orvantex") ? 1 : 0);
        }
        fontes.sort();
        unidades.sort();
        QCOMPARE(unidades, fontes);
    }

    // Esc closes the window wherever the focus is, and the start-up goes on.
    void esc() {
        TFPackage janela;
        QTimer::singleShot(0, &janela, [&janela] {
            janela.TreeView1->setFocus();
            QTest::keyClick(janela.TreeView1, Qt::Key_Escape);
        });
        QTimer guarda;
        guarda.setSingleShot(true);
        QObject::connect(&guarda, &QTimer::timeout, &janela, &QDialog::accept);
        guarda.start(10000);
        janela.exec();
        QVERIFY(guarda.isActive()); // closed by Esc, not by the guard
        QVERIFY(!janela.isVisible());
    }
};

QTEST_MAIN(TestPackage)
#include "test_package.moc"
