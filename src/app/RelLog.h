#pragma once
// The validation-log report RelLog and the log viewer of the main window ("Último Log de Erros").
// The report prints the log of the last generation run grouped by export file (ARQUIVO), record
// number (LINHA) and problem (DESCRICAO), under a page header with the entity's logo, name, address
// and CNPJ.
#include "platform/report.h"

#include <functional>

class QWidget;

namespace Report {
class ReportPreview;
}

// The report's layout. A note (a log that was not saved, and why) is printed in red under the page
// header's line on every page, the header growing to hold it.
Report::Layout RelLogLayout(const QString& nota = {});

// Lays the report out over a log and the two header tables (their first rows: CLNT1, ENDERE, CGC of
// the entity; LOGO, a bitmap).
Report::Document RelLogDocument(const DataTable& log, const DataTable& cliente, const DataTable& logo,
                                const QString& nota = {});

// Lays the report out over the data module's CdsLog. As the report starts, CdsCliente is opened
// (and closed again at the end, so every report reads CADCLI afresh) and CdsLogo is opened when it
// is closed (so the logo is read once and kept). A failure of the database raises DatabaseError.
Report::Document RelLogDocument(const QString& nota = {});

// "Último Log de Erros": loads ERROLOG.XML of the data folder into CdsLog and shows the report in
// the modal preview. Each failure ends the action with its own message, captioned "Atenção":
// - no file under that name: "Arquivo de Log não Econtrado!";
// - a file that cannot be read (unreadable, damaged, not a log): "Não foi possível ler o Arquivo de
//   Log!" and the reason;
// - the database, read for the page header: "Não foi possível ler os dados da entidade no banco de
//   dados!" and the database's own message;
// - anything else (the path reader among them): its own message.
// When the last run's log could not be saved (see UltimoLog), the file under that name is not that
// run's log: while the program runs, the run's entries are shown from memory with a note that says
// they were not saved and why; after a later start, a message says that the last run's log could not
// be saved, with the date of the file that is there, and no report is shown.
void MostraUltimoLog(QWidget* owner);

// How MostraUltimoLog shows its preview; by default the modal exec(). A test installs a runner that
// inspects the preview and returns; an empty runner brings back exec().
using RelLogPreviewRunner = std::function<void(Report::ReportPreview&)>;
void SetRelLogPreviewRunner(RelLogPreviewRunner runner);
