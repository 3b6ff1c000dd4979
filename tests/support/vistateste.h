#pragma once
// A view of a generation run for the tests: it records the list of files, the progress and the
// locking, and lets a test act inside the message pump (where a cancel arrives).
#include "data/DataModule.h"
#include "export/Geracao.h"
#include "registers/RegisterFiles.h"

#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <QStringList>
#include <QVector>

#include <functional>

struct LinhaLista {
    QString nome, registros, data, tamanho;
    int estado = 3;
};

class VistaTeste : public GeracaoView {
public:
    QVector<LinhaLista> linhas;
    int p1Total = 0, p1Feitos = 0, p2Total = 0, p2Feitos = 0;
    bool travada = false;
    int pastasPedidas = 0, logsAbertos = 0;
    std::function<void()> aoBombear;

    int adicionaArquivo(const QString& nome) override {
        linhas.append({nome, {}, {}, {}, 3});
        return linhas.size() - 1;
    }
    QString legendaArquivo(int l) const override { return linhas.value(l).nome; }
    void completaArquivo(int l, const QString& r, const QString& d, const QString& t, int e) override {
        linhas[l].registros = r;
        linhas[l].data = d;
        linhas[l].tamanho = t;
        linhas[l].estado = e;
    }
    void limpaArquivos() override { linhas.clear(); }
    void p1Define(int t, int f) override { p1Total = t, p1Feitos = f; }
    void p1Avanca() override { ++p1Feitos; }
    void p2Define(int t, int f) override { p2Total = t, p2Feitos = f; }
    void p2Avanca() override { ++p2Feitos; }
    void travaInterface(bool t) override { travada = t; }
    void processaMensagens() override {
        if (aoBombear) aoBombear();
    }
    // While the run waits for a query, the test acts as it does in a pump, every few milliseconds
    // until the wait ends (a cancel that it makes ends the wait).
    int esperaEventos(QEventLoop& laco) override {
        QTimer vez;
        if (aoBombear) {
            vez.callOnTimeout([this] {
                if (Cancelado == 0) aoBombear();
            });
            vez.start(5);
        }
        return laco.exec();
    }
    void escolhePasta() override { ++pastasPedidas; }
    void abreLog() override { ++logsAbertos; }

    QStringList nomes() const {
        QStringList out;
        for (const auto& l : linhas) out << l.nome;
        return out;
    }
    // The last row of a file (with both groups the monthly twins follow the annual ones).
    const LinhaLista* linha(const QString& nome) const {
        for (auto it = linhas.crbegin(); it != linhas.crend(); ++it)
            if (it->nome == nome) return &*it;
        return nullptr;
    }
};

// Writes a register file with the given records (field name -> value), as its window saves it.
inline void gravaRegistro(const QString& arquivo, const QVector<QHash<QString, Value>>& linhas) {
    DataTable t(CamposRegistro(arquivo));
    t.open();
    for (const auto& l : linhas) {
        t.append();
        for (auto it = l.begin(); it != l.end(); ++it) t.setValue(it.key(), it.value());
        t.post();
    }
    RegravaRegistro(t, arquivo);
}
