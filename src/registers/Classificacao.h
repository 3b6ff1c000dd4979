#pragma once
// The account classification without its window: the list of the entity's accounts with movements,
// the search of an account by code or title, and the writing of the court numbers into SEQ_TCE of
// CONPLA_TCE inside one database transaction. No widget: the window binds it to its controls.
#include "platform/datatable.h"
#include "platform/value.h"

#include <QString>
#include <QVector>

#include <memory>

class ClientDataSet;

// The statements of the account classification.
extern const QString SqlContasTipoA; // the list when the window opens (accounts of type "A")
extern const QString SqlContasTodas; // the list after the first Confirmar (every type)

class ClassificacaoContas {
  public:
    ClassificacaoContas();

    // The longest text the search takes (the list's widest column).
    static constexpr int LarguraPesquisa = 255;

    // The account list: BALCO, D_C, TITCO, SEQ_TCE (the court number, an integer), ordered by BALCO.
    DataTable Lista;
    static QVector<FieldDef> CamposLista();

    // A court number typed or read as text: empty stays empty; otherwise a whole number that the
    // database's 10 characters hold. Anything else raises AppError with a message in Portuguese.
    static Value NumeroTribunal(const QString& texto);

    // Runs the query and rebuilds the list from its rows, on its first row; then reopens the data
    // module's account tables ordered by code.
    void carregaLista(const QString& sql);
    // The two halves: the list query's rows, read beside the window's thread (FbConnection::runAside),
    // and the rebuilding of the list from them.
    static std::shared_ptr<DataTable> consultaLista(const QString& sql);
    void preencheLista(const DataTable& linhas);
    // Reloads the data module's synthetic accounts (and its analytic ones) ordered by code.
    static void reabreTabelasModulo(bool vexaTambem);
    // The data module holds synthetic accounts (Alterar needs them).
    static bool temContasSinteticas();

    // The code of the first account of the chart whose code equals the text, or whose title holds
    // it; empty when none. The text is bound as typed. A text that the database's code page cannot
    // hold raises AppError with a message in Portuguese, before anything runs.
    static QString pesquisa(const QString& texto, bool porCodigo);
    // The first row of the list whose code begins with the code given (0-based; -1 on an empty list).
    int linhaDoCodigo(const QString& balco) const;

    // Writes the list's court numbers: each row's number into the data module's tables found by
    // code, then both change logs applied in one transaction, every change tried. Returns the
    // number of changes that failed: with none the transaction is committed, otherwise rolled back.
    // Any other error rolls back and is raised. The list must be posted (no row being edited).
    // An update that meets a row changed by another transaction not yet ended waits for it at most the
    // connection's lock timeout, then fails; meanwhile the window's busy wait runs (FbConnection::runAside).
    int gravaNumeros();
    // Rolls back the connection's transaction when one is open.
    static void desfaz();

  private:
    // The updates of a table's change log (the court number, then the code) appended; returns the
    // changes that no update can make.
    static int aplicaAlteracoes(ClientDataSet& tabela, QVector<QVector<Value>>& atualizacoes);
};

// The text holds only characters that Windows-1252, the database's code page, can carry.
bool CabeEmCp1252(const QString& texto);
