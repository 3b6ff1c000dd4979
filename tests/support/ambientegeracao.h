#pragma once
// What the tests of generation runs share: a case folder with a fixture database and its data module,
// scripted message boxes, an output folder, the options of a run as the window passes them, and
// readers of the exported files and of the saved validation log.
#include "testenv.h"
#include "vistateste.h"

#include "export/Geracao.h"
#include "platform/datatable.h"

#include <QDateTime>
#include <QStringList>

inline const QString kConsolidado = QStringLiteral("00 - CONSOLIDADO");

// The options of a run as the generator window passes them, for an output folder of this machine.
OpcoesGeracao OpcoesPara(const QString& pastaNativa, bool anual, bool mensal,
                         const QString& entidade = kConsolidado, int mes = 0);

class AmbienteGeracao {
  public:
    // A database made from schema.sql and the data scripts (paths relative to fixtures/). With
    // registrosVazios the three registers that the run's checks require are created empty.
    explicit AmbienteGeracao(const QStringList& dataScripts, bool registrosVazios = true,
                             DatabaseCharset conjunto = DatabaseCharset::Win1252);
    // Leaves the process-wide short date format as it is between runs.
    ~AmbienteGeracao();
    AmbienteGeracao(const AmbienteGeracao&) = delete;
    AmbienteGeracao& operator=(const AmbienteGeracao&) = delete;

    TestEnv env;
    ScriptedDialogs dialogs;
    QString saida;       // the output folder as the window passes it (a program path ending with "\")
    QString saidaNativa; // the same folder as a path of this machine, ending with "/"

    OpcoesGeracao opcoes(bool anual, bool mensal, const QString& entidade = kConsolidado, int mes = 0) const;
    // The monthly group alone.
    OpcoesGeracao mensal(const QString& entidade = kConsolidado, int mes = 0) const {
        return opcoes(false, true, entidade, mes);
    }
    // Runs the driver, noting when the run began and ended (an error leaves the run all the same).
    void gera(Geracao& g, const OpcoesGeracao& op);

    // An exported file: saidaNativa + "VEDIR/" + nome.
    QString exportado(const QString& nome) const;

    // The saved validation log ("ERROLOG.XML" of the data folder).
    static DataTable logSalvo();
    // Its entries as "ARQUIVO|LINHA|DESCRICAO|RESOLVER" in the order saved: every entry, or only
    // those of the given files (ARQUIVO as the log writes it, "EMPENHO.TXT").
    static QStringList entradas(const QStringList& arquivos = {});
    // Empty when the DATA and HORA of every saved entry fall within the last run of gera();
    // otherwise the first entry that does not, with its moment and the run's.
    QString momentoForaDaExecucao() const;

  private:
    QDateTime m_inicio, m_fim;
};
