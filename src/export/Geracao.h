#pragma once
// A generation run without a screen: the run driver, the export file channel with its list of
// files, the validation log, and the common frame that every export file is written through.
// The generator window binds it to its controls through GeracaoView; tests and the benchmark
// bind it to their own views.
#include "Funcoes.h"
#include "platform/datatable.h"
#include "platform/textfile.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class ClientDataSet;
class QEventLoop;

// What a run shows and asks of its window.
class GeracaoView {
public:
    virtual ~GeracaoView() = default;
    // The list of files: a new row in state 3 (scrolled into view, the list focused); its caption.
    virtual int adicionaArquivo(const QString& nome) = 0;
    virtual QString legendaArquivo(int linha) const = 0;
    // Completes a row: record count, date, size and state (1 success, 0 with errors, 2 without records).
    virtual void completaArquivo(int linha, const QString& registros, const QString& data, const QString& tamanho,
                                 int estado) = 0;
    virtual void limpaArquivos() = 0;
    // The progress bars: p1 counts the lines of the current file, p2 the files of the run.
    virtual void p1Define(int total, int feitos) = 0;
    virtual void p1Avanca() = 0;
    virtual void p2Define(int total, int feitos) = 0;
    virtual void p2Avanca() = 0;
    // Locks (true) or unlocks the inputs, the window's buttons and the main window's buttons,
    // with the wait cursor while locked.
    virtual void travaInterface(bool travada) = 0;
    // Handles the events waiting in the message queue (where a cancel arrives).
    virtual void processaMensagens() = 0;
    // Runs the event loop in which the run waits for a query: each event is handled as it comes, and
    // the query's end or a cancel leaves the loop. Returns what QEventLoop::exec returns (-1: the
    // application is leaving its loops and none runs). A view may watch the wait.
    virtual int esperaEventos(QEventLoop& laco);
    // Puts the default cursor back (the end of a run and the cancel, before their messages).
    virtual void cursorPadrao() {}
    // Focus after a failed check, and the folder dialog of the second check.
    virtual void focaMes() {}
    virtual void focaLocal() {}
    virtual void escolhePasta() {}
    // Opens the main window's viewer of the saved validation log.
    virtual void abreLog() {}
};

// The choices of the window for one run.
struct OpcoesGeracao {
    QString entidade;   // the selected item of the entity list ("00 - CONSOLIDADO", "07 - ...")
    int mes = -1;       // index of the selected month, 0 for "01 - JANEIRO"; -1 when none
    QString local;      // the output folder as the edit shows it, ending with "\"
    bool anual = true;  // "Orçamento Anual"
    bool mensal = true; // "Informes Mensais"
};

class Geracao;

// One export file of the run order: its method name, the file it writes and its group.
struct Gerador {
    const char* metodo;
    const char* arquivo;
    bool anual;
    void (Geracao::*executa)();
};

// RESOLVER of a validation entry (where the accountant mends the value): a fixed text, or a text
// followed by a column of the row being written and ")" (the expense files name the commitment).
struct Resolver {
    Resolver(QString texto = {}) : texto(std::move(texto)) {}
    Resolver(const char* texto) : texto(QString::fromUtf8(texto)) {}
    Resolver(QString texto, QString coluna) : texto(std::move(texto)), coluna(std::move(coluna)) {}
    QString de(const DataTable& t) const;
    QString texto;
    QString coluna;
};

// One piece of a line: a literal, a field formatted from a column, a computed value, or a check.
// A layout is the list of its pieces, each with its type and width, and with the check of a required
// field on the field itself.
struct ItemLinha {
    enum class Tipo { Literal, Campo, Calculado, Verifica, VerificaSe, Bruto };
    Tipo tipo;
    TipoCampo codigo = TipoCampo::C; // type of a field
    QString coluna{}; // source column of a field, or the column a check tests for a value
    int largura = 0;  // characters it adds to the line (0 for a check); an amount (V) may need more
    QString texto{};  // literal text; DESCRICAO of a check, or of a required field left blank
    Resolver resolver{};
    std::function<QString(const DataTable&)> valor{}; // computed value / raw text
    // A check of its own: DESCRICAO when it fails, empty when it passes.
    std::function<QString(const DataTable&)> falha{};
    int indice = -1; // column index, resolved when the source is open
};
using LayoutLinha = QVector<ItemLinha>;

namespace linha {
using enum TipoCampo; // the type letters of a layout: campo(N, "UNIDADE", 6)

// True when the text holds nothing but blanks and control characters (the test of a required value).
bool Branco(const QString& texto);

// A column of the source read by name once, then by its index (found again for another table).
class Coluna {
public:
    explicit Coluna(QString nome) : m_nome(std::move(nome)) {}
    const Value& de(const DataTable& t) {
        if (&t != m_tabela) {
            m_indice = t.requireField(m_nome);
            m_tabela = &t;
        }
        return t.value(m_indice);
    }
    const Value& operator()(const DataTable& t) { return de(t); }
    QString texto(const DataTable& t) { return de(t).asString(); }

private:
    QString m_nome;
    const DataTable* m_tabela = nullptr;
    int m_indice = -1;
};

// The check of a required field: DESCRICAO and RESOLVER of its entry when the value is blank.
struct Exigencia {
    QString descricao;
    Resolver resolver;
};
inline Exigencia exige(const QString& descricao, const Resolver& resolver) { return {descricao, resolver}; }

ItemLinha literal(const QString& texto);
ItemLinha brancos(int quantidade);
// A field of the source: the column's text formatted by its type and width. A required field logs
// its entry just before it is formatted, when the column's text, trimmed, is empty.
ItemLinha campo(TipoCampo tipo, const char* coluna, int largura, const Exigencia& exigencia = {});
// A field that no row fills: the empty text formatted (zeros for N and D, blanks for C).
ItemLinha vazio(TipoCampo tipo, int largura);
ItemLinha calculado(TipoCampo tipo, int largura, std::function<QString(const DataTable&)> valor);
// A text appended as the function gives it, of the given width.
ItemLinha bruto(int largura, std::function<QString(const DataTable&)> valor);
// A failed check logs DESCRICAO and RESOLVER: the column's text, trimmed, is empty.
ItemLinha verifica(const QString& coluna, const QString& descricao, const Resolver& resolver);
// A check of its own, with a fixed DESCRICAO or one that names the row (empty when it passes).
ItemLinha verificaSe(std::function<bool(const DataTable&)> falha, const QString& descricao,
                     const Resolver& resolver);
ItemLinha verificaLinha(std::function<QString(const DataTable&)> descricao, const Resolver& resolver);

// The characters a line of the layout has: the sum of its pieces' widths.
int largura(const LayoutLinha& linha);
} // namespace linha

// The bound parameters of a query of the month: the reference month and the exercise year, as texts.
QVector<Value> mesEAno();

// The months of the generator window's list ("01 - JANEIRO" to "12 - DEZEMBRO").
extern const QStringList kMeses;

// A file written by the common frame.
struct ArquivoExportacao {
    enum class Fonte { Banco, Registro, Tabela };
    enum class Filtro { Entidade, Nenhum, Limpa };
    QString nome;      // "Orcamto.txt"
    QString arquivoLog; // ARQUIVO of its validation entries ("ORCAMTO.TXT"); the name in capitals when empty
    Fonte fonte = Fonte::Banco;
    QString sql;       // Banco: the query
    QVector<Value> parametros;
    QString registro;  // Registro: the register file name ("UNIDADE_VEDIR.XML")
    bool registroOpcional = false; // a missing register gives an empty file
    DataTable* tabela = nullptr;   // Tabela: rows the generator prepared
    Filtro filtro = Filtro::Entidade;
    LayoutLinha linha;
    // Skips a row (no line written, still counted); for files that leave some rows out.
    std::function<bool(const DataTable&)> pula;
    // Runs once the file is created, before the source is opened: fills a Tabela source from the
    // database (the payments merge).
    std::function<void()> prepara;
};

class Geracao {
public:
    explicit Geracao(GeracaoView& view);
    ~Geracao();

    // The run driver ("&Gerar"). Raises the errors of the run (database, files, values) to the caller,
    // leaving the run in its running state; Cancela is then the way out.
    void Gera(const OpcoesGeracao& opcoes);
    // "Cancela&r" during a run. It always finishes: the window unlocked, the open file closed with
    // the lines written so far (or, when its close fails, dropped, its former file kept), the folder
    // let go, the log saved and the cancel's message shown; a close or a log save that fails on the
    // way is shown before that message.
    void Cancela();
    // Ends the run as the cancel does, for the end of the program (a termination signal, the main
    // window closed): nobody sees the list of files then, so no unfinished file takes an export name.
    // The file being written is dropped and its former file stays, as does a file that a file about
    // to be created would have replaced. Does nothing when no run is going on.
    void Interrompe();
    bool emExecucao() const { return m_emExecucao; }

    static const QVector<Gerador>& OrdemExecucao();

    // Export file channel and validation log
    void CRIAR_ARQ(const QString& nome);
    void Fecha_arq(const QString& nome, int registros);
    void Log(const QString& arquivo, const QString& descricao, const QString& resolver, int linha);
    void SalvaLog();
    DataTable& CdsLog() { return m_log; }

    // The common frame of a generator.
    void Escreve(ArquivoExportacao& arquivo);
    // Opens a query chain of the data module while the message queue goes on being pumped, so that
    // the window answers and a cancel takes effect at once. After a cancel the chain is left empty
    // and Cancelado tells the caller to stop; the abandoned query is asked to stop (by Cancela, at
    // once) and ends on its own thread, holding the connection until then; the next run of this object
    // waits for it, with the queue pumped, before it uses the connection.
    void AbreConsulta(ClientDataSet& cds);
    // The rows that abandoned queries fetched after their cancel, once the last one has ended (waited
    // for here): the fetch stops at the cancel, so at most the row being fetched then.
    qint64 linhasLidasAposCancela() {
        aguardaConsultaAbandonada(false);
        return m_lidasAposCancela->load();
    }
    // Writes a line (Str plus CR LF) on the open file.
    void GravaLinha(const QString& linha);
    // The view's message pump, at most every few milliseconds.
    void Bombeia(bool sempre = false);
    // The least time between two pumps of the line loop (0: after every line).
    void defineIntervaloBombeio(qint64 ms) { m_intervaloBombeio = ms; }
    // The files' layouts without a run: while a reader is set, each generator hands its file (name,
    // source, line layout) to the reader instead of writing it, and an always-empty file comes with no
    // layout. Nothing is created or read; the layouts take the run state (Mes, AnoExercicio, UltimoDia)
    // as it stands.
    void defineLeitorDeLayouts(std::function<void(const ArquivoExportacao&)> leitor) {
        m_leitorDeLayouts = std::move(leitor);
    }

    QString Str;
    QString Status = QStringLiteral("F");
    int errado = 0;
    int ilst = -1;
    DataTable CDSPAG;

    // Generators, in the run order
    void ORCAMTO();
    void UNIORC();
    void PROJAT();
    void ITEMREC();
    void DOTACAO();
    void PROGRAMA();
    void UNIDADE();
    void ORDENADO();
    void CONTA();
    void MOVFUN();
    void UNIORC_MES();
    void PROJAT_MES();
    void MOVDOT();
    void EMENTA();
    void PROGRAMA_MENSAL();
    void MOVCON();
    void CONCILIA();
    void EMPENHO();
    void LIQUIDA();
    void PAGAMENTO();
    void NOTA();
    void RECIBOS();
    void BILHETES();
    void FOLHA();
    void DIARIAS();
    void DIVERSO();
    void ESTORNO();
    void RETEMP();
    void FUNDADA();
    void MOVDIV();
    void LANCADA();
    void LEGISLACAO();

private:
    void arquivoVazio(const QString& nome);
    void completaLinha(const QString& nome, int registros);
    void abreFonte(ArquivoExportacao& arquivo, DataTable*& fonte);
    void destrava();
    // Waits for the query a cancel abandoned, with the queue going on when asked; false when a cancel
    // came meanwhile (the query is then still running and is waited for at the next use).
    bool aguardaConsultaAbandonada(bool bombeia);
    struct ConsultaEmCurso;
    // Waits for a query's end in an event loop that its end wakes; false when an event handled
    // meanwhile set the cancel flag (the query is then still running).
    bool esperaConsulta(ConsultaEmCurso& consulta, const std::future<void>& fim);
    // Asks the query that AbreConsulta waits for to stop (the database's cancel), once.
    void abandonaConsulta();
    std::shared_ptr<ConsultaEmCurso> m_consulta; // the query AbreConsulta waits for
    GeracaoView& m_view;
    DataTable m_log;
    bool m_emExecucao = false;
    QString m_arquivoAberto;
    qint64 m_ultimoBombeio = 0;
    qint64 m_intervaloBombeio = 15;
    std::future<void> m_consultaAbandonada;
    std::shared_ptr<ConsultaEmCurso> m_abandonada; // the query that m_consultaAbandonada ends
    std::shared_ptr<std::atomic<qint64>> m_lidasAposCancela = std::make_shared<std::atomic<qint64>>(0);
    std::function<void(const ArquivoExportacao&)> m_leitorDeLayouts;
    FolderLock m_trava; // the output folder, held from the start of the run until its end or cancel
    bool m_noDriver = false; // the driver is running (a cancel returns to it)
    bool m_interrompida = false; // ended for the end of the program (Interrompe)
};

// The caption "Tamanho" of a file: its size in Kb with 3 decimals, or 1 when it is not found.
QString TamanhoArquivo(const QString& nativePath);
