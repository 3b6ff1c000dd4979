#pragma once
// The four register files of the data folder (managing unit, expense authorisers, legislation,
// funded debt) and the court's chart of accounts: their names, fields and paths, and the operations
// the register windows and the generators use on them. Each file is one table in the client-dataset
// XML data packet (platform/datapacket.h).
#include "platform/datatable.h"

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

// Writes the register file with its fields and no record (a register window opening on a missing file).
void CriaRegistroVazio(const QString& arquivo);
void CriaRegistroVazio(const QString& arquivo, const QVector<FieldDef>& campos);
// Rewrites the whole register file from the table, every record as a new row of the change log, as
// the register windows save; the old file is replaced only by a complete new one.
void RegravaRegistro(const DataTable& tabela, const QString& arquivo);
// Loads the register file into the table. With fixed fields the table keeps its own fields, each of
// which the file must hold with a compatible type; otherwise the table takes the file's fields.
void CarregaRegistro(DataTable& tabela, const QString& arquivo, bool camposFixos);
