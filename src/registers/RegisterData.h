#pragma once
// What the register windows show of a register and how they save it, without any widget: the grid's
// columns, the text of a value on screen and in the cell editor, the reading of what the user typed
// into a field, and the register save that rewrites the file from a scratch copy of the table.
#include "platform/datatable.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One column of a register grid.
struct ColunaRegistro {
    QString campo;               // the field it shows
    QString titulo;              // its title; the field name when empty
    int largura = 0;             // in pixels; 0 takes the field's default width
    bool somenteLeitura = false; // not editable even in edit mode
    QString mascara;             // edit mask, e.g. "99/99/9999;1;_" (digits between fixed slashes)
    QString formato;             // display format of a number, e.g. "#,0.00;-#,0.00"
};

// The mask and the amounts' display format that the registers use.
inline const QString MascaraData = QStringLiteral("99/99/9999;1;_");
inline const QString FormatoValor = QStringLiteral("#,0.00;-#,0.00");

// A number by a display format of sections "positive;negative" ("#,0.00": thousands grouped, two
// decimals), with the Brazilian separators ("." thousands, "," decimals).
QString FormataNumero(const QString& formato, double valor);

// The text of a value on screen: numbers by the column's display format when it has one, otherwise
// in Brazilian form; dates in the short date format in force; empty values as nothing.
QString TextoExibicao(const FieldDef& campo, const Value& valor, const QString& formato = {});
// The text the cell editor starts with (numbers without thousands separators).
QString TextoEdicao(const FieldDef& campo, const Value& valor);
// Reads what the user typed into a field of the given type. A text is cut to the field's width; an
// empty (or blank) text makes the field empty. A text that the field cannot hold raises AppError
// with a message in Portuguese, and the caller keeps the field's previous value.
Value ValorDoTexto(const FieldDef& campo, const QString& texto);

// The register save, after the window has posted its table and moved it to the first record: the
// scratch table is built afresh from the working table, every field copied by its text (an empty
// field stays empty; dates through the short date format in force), except the fields named in
// copiaTipada, which are copied as they are; then the scratch table replaces the register file and
// is closed. A file that cannot be written raises FileError naming the file; the old file is then
// left as it was. The save holds the file by the lock given, if any (see RegravaRegistro).
void CopiaParaMemoria(const DataTable& origem, DataTable& memoria, const QStringList& copiaTipada = {});
class TravaRegistro;
void SalvaRegistro(const DataTable& origem, DataTable& memoria, const QString& arquivo,
                   const QStringList& copiaTipada = {}, const TravaRegistro* trava = nullptr);
