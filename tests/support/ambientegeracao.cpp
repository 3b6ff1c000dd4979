/*
 * Builds a case folder for generation tests: a fixture database for the year 2013 with its data
 * module open, an output folder "saida/" under the case root and, if asked, the three registers
 * created empty. gera() brackets one run of the driver with a start and an end time.
 * momentoForaDaExecucao() checks the DATA and HORA of every entry in the saved ERROLOG.XML against
 * those two times. entradas() reads the same log into pipe-joined strings.
 */
#include "ambientegeracao.h"

#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/paths.h"
#include "registers/RegisterFiles.h"

#include <QDir>

AmbienteGeracao::AmbienteGeracao(const QStringList& dataScripts, bool registrosVazios,
                                 DatabaseCharset conjunto) {
    env.createDatabase(dataScripts, QStringLiteral("2013"), conjunto);
    env.openDataModule();
    saidaNativa = env.root() + QStringLiteral("saida/");
    QDir().mkpath(saidaNativa);
    saida = ProgramFolder(saidaNativa);
    if (registrosVazios)
        for (const QString& r : {ArquivoUnidade, ArquivoOrdenador, ArquivoLegislacao})
            CriaRegistroVazio(r);
}

AmbienteGeracao::~AmbienteGeracao() {
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
}

OpcoesGeracao OpcoesPara(const QString& pastaNativa, bool anual, bool mensal, const QString& entidade,
                         int mes) {
    OpcoesGeracao op;
    op.entidade = entidade;
    op.mes = mes;
    op.local = ProgramFolder(pastaNativa);
    op.anual = anual;
    op.mensal = mensal;
    return op;
}

OpcoesGeracao AmbienteGeracao::opcoes(bool anual, bool mensal, const QString& entidade, int mes) const {
    return OpcoesPara(saidaNativa, anual, mensal, entidade, mes);
}

void AmbienteGeracao::gera(Geracao& g, const OpcoesGeracao& op) {
    struct Fim {
        QDateTime& fim;
        ~Fim() { fim = QDateTime::currentDateTime(); }
    };
    m_inicio = QDateTime::currentDateTime();
    // The end time is cleared first, so it always belongs to this run.
    m_fim = QDateTime();
    // Fim's destructor sets m_fim even when Gera throws, so a failed run still has both times.
    Fim fim{m_fim};
    g.Gera(op);
}

QString AmbienteGeracao::exportado(const QString& nome) const {
    return saidaNativa + QStringLiteral("VEDIR/") + nome;
}

DataTable AmbienteGeracao::logSalvo() {
    DataTable t;
    // The log lives in the data folder that Busca_caminho("D") names, not in the output folder.
    LoadDataPacket(t, NativePath(Busca_caminho(QStringLiteral("D"))) + QStringLiteral("ERROLOG.XML"));
    return t;
}

QStringList AmbienteGeracao::entradas(const QStringList& arquivos) {
    const DataTable log = logSalvo();
    const int arquivo = log.requireField(QStringLiteral("ARQUIVO")),
              linha = log.requireField(QStringLiteral("LINHA")),
              descricao = log.requireField(QStringLiteral("DESCRICAO")),
              resolver = log.requireField(QStringLiteral("RESOLVER"));
    QStringList out;
    for (int i = 0; i < log.recordCount(); ++i) {
        const Row& r = log.visibleRow(i);
        // An empty list keeps every entry; the file match is exact and case-sensitive.
        if (!arquivos.isEmpty() && !arquivos.contains(r[arquivo].asString())) continue;
        out << QStringList{r[arquivo].asString(), r[linha].asString(), r[descricao].asString(),
                           r[resolver].asString()}
                   .join(u'|');
    }
    return out;
}

QString AmbienteGeracao::momentoForaDaExecucao() const {
    // Without a run, this returns a message instead of empty, so a test that skipped gera() fails
    // instead of passing.
    if (!m_inicio.isValid() || !m_fim.isValid()) return QStringLiteral("no run of gera() to compare with");
    const DataTable log = logSalvo();
    const int arquivo = log.requireField(QStringLiteral("ARQUIVO")),
              linha = log.requireField(QStringLiteral("LINHA")),
              data = log.requireField(QStringLiteral("DATA")),
              hora = log.requireField(QStringLiteral("HORA"));
    for (int i = 0; i < log.recordCount(); ++i) {
        const Row& r = log.visibleRow(i);
        const QDateTime momento(r[data].asDate(), r[hora].asTime());
        // A moment with no valid date or time counts as outside, and both bounds are inclusive:
        // for a run from 10:00:00.000 to 10:00:05.000, an entry at 10:00:05.000 passes.
        if (!momento.isValid() || momento < m_inicio || momento > m_fim)
            return QStringLiteral("entry %1 (%2, line %3) made at %4; the run went from %5 to %6")
                .arg(i + 1)
                .arg(r[arquivo].asString(), r[linha].asString(), momento.toString(Qt::ISODateWithMs),
                     m_inicio.toString(Qt::ISODateWithMs), m_fim.toString(Qt::ISODateWithMs));
    }
    return {};
}
