#pragma once
// The validation log of the last run when "ERROLOG.XML" could not be saved (a data folder that its
// user may not write, a full disk). So that the log viewer never shows an earlier run's log as the last
// one's:
// - the run's entries stay in memory while the program runs, and the viewer shows them with the
//   reason they were not saved;
// - a mark in the user's own data folder (not the data folder of the year, which may be the folder that
//   refused the log) tells a later start of the program, by this user on this machine, that the file
//   under that name is not the last run's log; it says so, with the file's date.
// Each stands only while the file under the log's name is the one the failed save left there (the same
// file, size and modification time): a file saved since, by a later run of this program or of another
// process or machine, is the last run's log again. A save that goes well drops both.
#include "platform/datatable.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace UltimoLog {

struct Falha {
    QString arquivo; // the log's path on this machine
    QString motivo;  // the save's message («Não foi possível gravar o arquivo "...": permissão negada.»)
    QDateTime quando;       // when the save failed
    bool emMemoria = false; // entradas holds the run's entries (the failure is this start's own)
    QVector<Row> entradas;  // the log's rows, in the order of the entries
};

// The log was saved at arquivo: what an earlier failure there left (memory and mark) goes.
void Gravado(const QString& arquivo);
// The save of the log at arquivo failed with motivo: the log's rows are kept and the mark written (a
// mark that cannot be written is let go: the memory still holds).
void NaoGravado(const QString& arquivo, const DataTable& log, const QString& motivo);
// The failed save that still stands for the log at arquivo, from memory or from the mark; none when the
// last save there went well or the file has changed since.
std::optional<Falha> Vigente(const QString& arquivo);
// Forgets what this start of the program holds in memory, as a later start does not have it (tests).
void EsqueceMemoria();
// The mark's file, in the user's own data folder.
QString ArquivoDaMarca();

} // namespace UltimoLog
