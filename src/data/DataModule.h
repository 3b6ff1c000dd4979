#pragma once
// The shared data module: the connection to the accounting database, the query chains through
// which every window and generator reads it, the register loader, the account tables, the
// validation-log dataset, the configuration and path reader and the run-state globals.
#include "platform/datatable.h"
#include "platform/firebird.h"
#include "platform/textfile.h"

#include <QString>

#include <functional>
#include <memory>

// The SQL side of a query chain: the command text and the values of its "?" marks.
struct SqlDataset {
    QString CommandText;
    QVector<Value> Params;
};

// A client dataset: an in-memory table that a query chain fills from its SQL dataset, or that
// holds rows loaded from a file or built by the program.
class ClientDataSet : public DataTable {
public:
    ClientDataSet() = default;
    ClientDataSet(FbConnection* connection, SqlDataset* provider) : m_connection(connection), m_provider(provider) {}
    // The command text set on the client dataset itself; it replaces the SQL dataset's own when set.
    QString CommandText;
    // Opens the table: with a provider, runs its query and holds every row.
    void open();
    // As open(), but a window's query runs beside the window's thread (FbConnection::runAside), so that
    // a large database, or one that has stopped answering, leaves the window drawn and the program's
    // end answered. The rows are read into a table of the query's own and taken in here once it has
    // ended: a query that the program's end gives up leaves this table as it was.
    void openAside();
    // The provider's query as a cursor, for a reader that streams its rows.
    std::unique_ptr<FbCursor> openCursor();
    // The provider's query as it stands now (its text and values copied), to be opened later, on
    // another thread too.
    std::function<std::unique_ptr<FbCursor>()> deferredCursor() const;
    SqlDataset* provider() const { return m_provider; }

private:
    FbConnection* m_connection = nullptr;
    SqlDataset* m_provider = nullptr;
};

class TDM {
public:
    TDM();  // loads the components and connects (see CRTemp_ConexaoBeforeConnect)
    ~TDM();

    // Connection
    FbConnection Conexao;
    ConnectionParams ConexaoParams;
    QString NomeBanco; // the database name as the path reader builds it ("D:\Dados\ARQ2013\VEXA2013.FDB")
    void Connect(); // opens Conexao when it is not open; runs the before-connect handler first

    // Query chains
    SqlDataset QrAux, Qr, QrConta, QrContaVEXA, QrConpla_tce, QRCliente, QrLogo;
    ClientDataSet CdsAux{&Conexao, &QrAux};
    ClientDataSet Cds{&Conexao, &Qr};
    ClientDataSet CdsConta{&Conexao, &QrConta};
    ClientDataSet CdsContaVEXA{&Conexao, &QrContaVEXA};
    ClientDataSet CdsConpla_tce{&Conexao, &QrConpla_tce};
    ClientDataSet CdsCliente{&Conexao, &QRCliente};
    ClientDataSet CdsLogo{&Conexao, &QrLogo};

    // Runs a query on a query chain (CdsAux unless another is named): closes its client dataset, gives
    // its SQL dataset the command text and the values of the "?" marks in order, opens it and returns
    // it holding every row. The rows stay until the next caller closes the chain. `abre` opens the
    // chain in the caller's own way (the run reads the rows while it pumps the queue); without it the
    // client dataset opens.
    ClientDataSet& Consulta(const QString& sql, const QVector<Value>& params = {});
    ClientDataSet& Consulta(ClientDataSet& cadeia, const QString& sql, const QVector<Value>& params = {},
                            const std::function<void(ClientDataSet&)>& abre = {});

    // Datasets without a provider
    ClientDataSet CdsXML; // the generator's register loader
    ClientDataSet CdsLog; // the validation log as the report prints it

    // Event handlers
    void DataModuleCreate();
    void CRTemp_ConexaoBeforeConnect();
    void CdsXMLAfterClose(DataTable& dataSet);
};

extern TDM* DM;

// Fields of the validation log (ARQUIVO, LINHA, DESCRICAO, RESOLVER, DATA, HORA).
QVector<FieldDef> RegistroLogFields();

// Run-state globals of a generation run
extern QString PastaDestino;
extern QString Mes;
extern QString AnoExercicio;
extern QString UltimoDia;
extern QString Entidade;
extern int Cancelado;
extern int ErroArquivo;
extern TextFileChannel ArqTexto;
extern TransactionDesc Transacao;

// Configuration and path reader over "vexa.ini" beside the executable (section "VEXA").
QString Busca_caminho(const QString& key);
// Makes sure a folder exists, creating one level; fails with "Não é possível criar o diretório: ".
void Garante_pasta(const QString& folder);
// The path of "vexa.ini" (beside the executable).
QString VexaIniPath();
// A value of the section "VEXA" of "vexa.ini", read afresh.
QString LeConfiguracao(const QString& key, const QString& defaultValue = {});
// Why "vexa.ini" gives no database path, for the message of a failed connection: the file is missing
// beside the executable, holds no readable section [VEXA] (empty, not a text), or gives no value for
// "Ano" or "Caminho_Base_Dados"; each with the file's place. Empty when the file gives both.
QString ProblemaVexaIni();
