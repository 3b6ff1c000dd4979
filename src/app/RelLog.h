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

// The report's layout.
Report::Layout RelLogLayout();

// Lays the report out over a log and the two header tables (their first rows: CLNT1, ENDERE, CGC of
// the entity; LOGO, a bitmap).
Report::Document RelLogDocument(const DataTable& log, const DataTable& cliente, const DataTable& logo);

// Lays the report out over the data module's CdsLog. As the report starts, CdsCliente is opened
// (and closed again at the end, so every report reads CADCLI afresh) and CdsLogo is opened when it
// is closed (so the logo is read once and kept).
Report::Document RelLogDocument();

// "Último Log de Erros": loads ERROLOG.XML of the data folder into CdsLog and shows the report in
// the modal preview. A log file that is there but cannot be read (damaged, not a log, unreadable)
// gives "Não foi possível ler o Arquivo de Log!" with the reason; a missing file and any other failure
// give "Arquivo de Log não Econtrado!". Either ends the action.
void MostraUltimoLog(QWidget* owner);

// How MostraUltimoLog shows its preview; by default the modal exec(). A test installs a runner that
// inspects the preview and returns; an empty runner brings back exec().
using RelLogPreviewRunner = std::function<void(Report::ReportPreview&)>;
void SetRelLogPreviewRunner(RelLogPreviewRunner runner);
