#pragma once
// The four register files of the data folder (managing unit, expense authorisers, legislation,
// funded debt) and the court's chart of accounts: their names, fields and paths, and the operations
// the register windows and the generators use on them. Each file is one table in the client-dataset
// XML data packet (platform/datapacket.h).
#include "platform/datatable.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// File names, in the data folder of the configured year (Busca_caminho "D").
inline const QString ArquivoUnidade = QStringLiteral("UNIDADE_VEDIR.XML");
inline const QString ArquivoOrdenador = QStringLiteral("ORDENADOR_VEDIR.XML");
inline const QString ArquivoLegislacao = QStringLiteral("LEGISLACAO_VEDIR.XML");
inline const QString ArquivoFundada = QStringLiteral("FUNDADA_VEDIR.XML");
// The court's chart of accounts, in the shared tables folder (Busca_caminho "TD"); only ever read.
inline const QString ArquivoElenco = QStringLiteral("ELENCO_VEDIR.XML");

// Fields of each file, in file order.
QVector<FieldDef> CamposUnidade();
QVector<FieldDef> CamposOrdenador();
QVector<FieldDef> CamposLegislacao();
QVector<FieldDef> CamposFundada();
// The four columns of the court chart that the program reads (the file may hold more).
QVector<FieldDef> CamposElenco();
// The fields of one of the four register files, by its name; empty for any other name.
QVector<FieldDef> CamposRegistro(const QString& arquivo);

// Path of a register file as the program writes paths: the data folder followed by the name. The
// configuration is read afresh at every call.
QString CaminhoRegistro(const QString& arquivo);
// Path of the court chart: the shared tables folder followed by "ELENCO_VEDIR.XML".
QString CaminhoElenco();
// Whether the register file exists (the run driver's test).
bool ExisteRegistro(const QString& arquivo);

// Writes the register file with its fields and no record (a register window opening on a missing
// file), only while no file has its name: false when another window or workstation created it first,
// which is then left as it is.
bool CriaRegistroVazio(const QString& arquivo);
bool CriaRegistroVazio(const QString& arquivo, const QVector<FieldDef>& campos);
class TravaRegistro;
// Rewrites the whole register file from the table, every record as a new row of the change log, as
// the register windows save; the old file is replaced only by a complete new one. Held by a lock that
// found the file missing, it is written only while it is still missing (RegistroAlterado otherwise).
void RegravaRegistro(const DataTable& tabela, const QString& arquivo, const TravaRegistro* trava = nullptr);
// Loads the register file into the table. With fixed fields the table keeps its own fields, each of
// which the file must hold with a compatible type; otherwise the table takes the file's fields.
// Returns the file's signature (a hash of the very bytes loaded), by which a save tells that the file
// is still the one loaded.
QByteArray CarregaRegistro(DataTable& tabela, const QString& arquivo, bool camposFixos);

// A save of a register file that would drop what another window or workstation saved after the file
// was loaded: nothing is written (the message says so, and that the window must be opened again).
class RegistroAlterado : public AppError {
  public:
    using AppError::AppError;
};

// Holds a register file for a save or a deletion: a lock of the whole file that other processes and
// other machines on a network folder see (an open-file-description lock), taken after another save of
// the file has ended (waiting for it a few seconds at most), and the check that the file is still the
// one whose signature the window loaded. Raises RegistroAlterado when it is not (changed or replaced)
// or when another save keeps holding it. A file removed since (nobody's saved records are in it) is
// written again, only while it is still missing. The lock lasts as long as the object: only while
// the file is written, never during a message. A file system without locks saves without them; a
// file that cannot be opened (a folder in its place) is left to the save to report.
class TravaRegistro {
  public:
    TravaRegistro(const QString& arquivo, const QByteArray& assinatura);
    ~TravaRegistro();
    TravaRegistro(const TravaRegistro&) = delete;
    TravaRegistro& operator=(const TravaRegistro&) = delete;
    // The file was missing: the save creates it, unless another does first.
    bool ausente() const { return m_ausente; }

  private:
    int m_fd = -1;
    bool m_ausente = false;
};
