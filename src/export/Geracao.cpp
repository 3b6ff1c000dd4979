#include "Geracao.h"

#include "Funcoes.h"
#include "UltimoLog.h"
#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

const QStringList kMeses = {"01 - JANEIRO", "02 - FEVEREIRO", "03 - MARÇO",    "04 - ABRIL",
                            "05 - MAIO",    "06 - JUNHO",     "07 - JULHO",    "08 - AGOSTO",
                            "09 - SETEMBRO", "10 - OUTUBRO",  "11 - NOVEMBRO", "12 - DEZEMBRO"};

QVector<Value> mesEAno() { return {Value::text(Mes), Value::text(AnoExercicio)}; }

namespace {
qint64 agoraMs() {
    static QElapsedTimer relogio = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return relogio.elapsed();
}


QString pastaExportacao() { return PastaDestino + QStringLiteral("VEDIR\\"); }

QString textoDoErro(const std::exception& e) {
    const auto* app = dynamic_cast<const AppError*>(&e);
    return app ? app->message() : QString::fromLocal8Bit(e.what());
}
} // namespace

namespace linha {
bool Branco(const QString& texto) {
    for (QChar c : texto)
        if (c.unicode() > u' ') return false;
    return true;
}

ItemLinha literal(const QString& texto) {
    return {.tipo = ItemLinha::Tipo::Literal, .largura = static_cast<int>(texto.size()), .texto = texto};
}
ItemLinha brancos(int quantidade) { return literal(Completa_brancos(QString(), quantidade)); }
ItemLinha campo(TipoCampo tipo, const char* coluna, int largura, const Exigencia& exigencia) {
    return {.tipo = ItemLinha::Tipo::Campo,
            .codigo = tipo,
            .coluna = QString::fromLatin1(coluna),
            .largura = largura,
            .texto = exigencia.descricao,
            .resolver = exigencia.resolver};
}
ItemLinha vazio(TipoCampo tipo, int largura) { return literal(Formata(tipo, QString(), largura)); }
ItemLinha calculado(TipoCampo tipo, int largura, std::function<QString(const DataTable&)> valor) {
    return {.tipo = ItemLinha::Tipo::Calculado, .codigo = tipo, .largura = largura,
            .valor = std::move(valor)};
}
ItemLinha bruto(int largura, std::function<QString(const DataTable&)> valor) {
    return {.tipo = ItemLinha::Tipo::Bruto, .largura = largura, .valor = std::move(valor)};
}
ItemLinha verifica(const QString& coluna, const QString& descricao, const Resolver& resolver) {
    return {.tipo = ItemLinha::Tipo::Verifica, .coluna = coluna, .texto = descricao, .resolver = resolver};
}
ItemLinha verificaSe(std::function<bool(const DataTable&)> falha, const QString& descricao,
                     const Resolver& resolver) {
    auto descricaoSeFalha = [falha = std::move(falha), descricao](const DataTable& t) {
        return falha(t) ? descricao : QString();
    };
    return verificaLinha(std::move(descricaoSeFalha), resolver);
}
ItemLinha verificaLinha(std::function<QString(const DataTable&)> descricao, const Resolver& resolver) {
    return {.tipo = ItemLinha::Tipo::VerificaSe, .resolver = resolver, .falha = std::move(descricao)};
}

int largura(const LayoutLinha& linha) {
    int total = 0;
    for (const ItemLinha& item : linha) total += item.largura;
    return total;
}
} // namespace linha

QString Resolver::de(const DataTable& t) const {
    if (coluna.isEmpty()) return texto;
    return texto + t.value(t.requireField(coluna)).asString() + QStringLiteral(")");
}

QString TamanhoArquivo(const QString& nativePath) {
    const QFileInfo info(nativePath);
    if (!info.exists()) return FormataTamanhoKb(1024);
    return FormataTamanhoKb(info.size());
}

int GeracaoView::esperaEventos(QEventLoop& laco) {
    return laco.exec();
}

Geracao::Geracao(GeracaoView& view) : m_view(view) { m_log.setFields(RegistroLogFields()); }

Geracao::~Geracao() {
    // A query that a cancel abandoned goes on ending on its own thread, with nothing of this object.
    // A window that goes away after an error leaves no file open on the channel, and no unfinished
    // file under an export name.
    if (Status == QStringLiteral("A")) {
        ArqTexto.discard();
        Status = QStringLiteral("F");
    }
    m_trava.unlock();
}

const QVector<Gerador>& Geracao::OrdemExecucao() {
    static const QVector<Gerador> ordem = {
        {"ORCAMTO", "Orcamto.txt", true, &Geracao::ORCAMTO},
        {"UNIORC", "Uniorc.txt", true, &Geracao::UNIORC},
        {"PROJAT", "Projat.txt", true, &Geracao::PROJAT},
        {"ITEMREC", "Itemrec.txt", true, &Geracao::ITEMREC},
        {"DOTACAO", "Dotacao.txt", true, &Geracao::DOTACAO},
        {"PROGRAMA", "Programa.txt", true, &Geracao::PROGRAMA},
        {"UNIDADE", "Unidade.txt", false, &Geracao::UNIDADE},
        {"ORDENADO", "Ordenado.txt", false, &Geracao::ORDENADO},
        {"CONTA", "Contas.txt", false, &Geracao::CONTA},
        {"MOVFUN", "MovFun.txt", false, &Geracao::MOVFUN},
        {"UNIORC_MES", "Uniorc.txt", false, &Geracao::UNIORC_MES},
        {"PROJAT_MES", "Projat.txt", false, &Geracao::PROJAT_MES},
        {"MOVDOT", "MovDot.txt", false, &Geracao::MOVDOT},
        {"EMENTA", "Ementa.txt", false, &Geracao::EMENTA},
        {"PROGRAMA_MENSAL", "Programa.txt", false, &Geracao::PROGRAMA_MENSAL},
        {"MOVCON", "MovCon.txt", false, &Geracao::MOVCON},
        {"CONCILIA", "Concilia.txt", false, &Geracao::CONCILIA},
        {"EMPENHO", "Empenho.txt", false, &Geracao::EMPENHO},
        {"LIQUIDA", "Liquida.txt", false, &Geracao::LIQUIDA},
        {"PAGAMENTO", "Pagamto.txt", false, &Geracao::PAGAMENTO},
        {"NOTA", "Nota.txt", false, &Geracao::NOTA},
        {"RECIBOS", "Recibos.txt", false, &Geracao::RECIBOS},
        {"BILHETES", "Bilhete.txt", false, &Geracao::BILHETES},
        {"FOLHA", "Folha.txt", false, &Geracao::FOLHA},
        {"DIARIAS", "Diarias.txt", false, &Geracao::DIARIAS},
        {"DIVERSO", "Diverso.txt", false, &Geracao::DIVERSO},
        {"ESTORNO", "Estorno.txt", false, &Geracao::ESTORNO},
        {"RETEMP", "Retemp.txt", false, &Geracao::RETEMP},
        {"FUNDADA", "Fundada.txt", false, &Geracao::FUNDADA},
        {"MOVDIV", "Movdiv.txt", false, &Geracao::MOVDIV},
        {"LANCADA", "Lancada.txt", false, &Geracao::LANCADA},
        {"LEGISLACAO", "Legisla.txt", false, &Geracao::LEGISLACAO},
    };
    return ordem;
}

// ---- Run driver ----

void Geracao::Gera(const OpcoesGeracao& op) {
    Cancelado = 0;
    m_interrompida = false;
    Status = QStringLiteral("F");
    PastaDestino = op.local;
    m_view.limpaArquivos();

    auto aviso = [](const QString& texto) { ShowMessage(QStringLiteral("Atenção"), texto, MsgIcon::Warning); };
    if (op.mes < 0 || op.mes >= kMeses.size()) {
        aviso(QStringLiteral("Selecione o Mês de Referência!"));
        m_view.focaMes();
        return;
    }
    if (op.local.trimmed().isEmpty()) {
        aviso(QStringLiteral("Selecione o Local onde os Arquivos serão Gerados!"));
        m_view.focaLocal();
        m_view.escolhePasta();
        return;
    }
    const QString dados = NativePath(Busca_caminho(QStringLiteral("D")));
    const struct {
        const char* arquivo;
        const char* mensagem;
    } registros[] = {{"UNIDADE_VEDIR.XML", "Parâmetros da Unidade Gestora não definidos!"},
                     {"LEGISLACAO_VEDIR.XML", "Cadastro de Legislação Inexistente!"},
                     {"ORDENADOR_VEDIR.XML", "Parâmetros do Ordenador de Despesa não definidos!"}};
    for (const auto& r : registros) {
        if (!QFileInfo::exists(dados + QString::fromLatin1(r.arquivo))) {
            aviso(QString::fromUtf8(r.mensagem));
            return;
        }
    }

    errado = 0;
    m_view.p1Define(0, 0);
    m_view.p2Define(0, 0);
    ErroArquivo = 0;

    // A query that a cancel abandoned in the previous run may still be ending: the run waits for it
    // before it uses the connection, with the window locked as in a run and live, so that a cancel
    // meanwhile is answered (and ends this run).
    if (m_consultaAbandonada.valid()) {
        m_emExecucao = true;
        m_view.travaInterface(true);
        if (!aguardaConsultaAbandonada(true)) return; // the cancel has restored the window
        destrava();
    }

    // The run state: every value the queries receive is produced and checked here.
    const QString mes = kMeses[op.mes].left(2);
    const QString ano = DM->Consulta(QStringLiteral("select * from cadcli")).asString(QStringLiteral("mexer"));
    const QString ultimo = Ultimo_dia(mes, ano);
    const QString entidade = op.entidade.left(2);
    auto digitos = [](const QString& s, int n) {
        return s.size() == n && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // The queries receive these values; only the forms checked here can reach them.
    if (!digitos(ano, 4))
        throw AppError(QStringLiteral("O ano do exercício gravado no banco de dados (\"%1\") não é um ano válido.").arg(ano));
    if (!digitos(entidade, 2)) throw AppError(QStringLiteral("Entidade inválida: \"%1\".").arg(op.entidade));
    // One run at a time writes into an output folder: a second one is refused before anything is
    // locked or written. A folder that cannot be made or opened stops the run, with its reason,
    // before any file is created; on a file system without locks the run goes on unlocked.
    const QString pasta = NativePath(pastaExportacao());
    const QString mostrada = QDir::cleanPath(pasta);
    QString naoFeita;
    if (const QString falha = FolderLock::make(pasta, &naoFeita); !falha.isEmpty()) {
        // "VEDIR" may be a symbolic link: the folder that could not be made is where it leads.
        const QString alvo = QDir::cleanPath(naoFeita);
        if (alvo == mostrada)
            throw FileError(
                QStringLiteral("Não foi possível criar a pasta \"%1\": %2.").arg(mostrada, falha));
        throw FileError(QStringLiteral("Não foi possível criar a pasta \"%1\", para onde leva o vínculo "
                                       "simbólico \"%2\": %3.")
                            .arg(alvo, mostrada, falha));
    }
    const FolderLock::Result trava = m_trava.lock(pasta);
    if (trava == FolderLock::Result::Failed)
        throw FileError(
            QStringLiteral("Não foi possível abrir a pasta \"%1\": %2.").arg(mostrada, m_trava.failure()));
    if (trava == FolderLock::Result::Busy) {
        aviso(QStringLiteral("A pasta \"%1\" está sendo usada por outra geração de arquivos. Aguarde o fim "
                             "dela e gere os arquivos novamente.")
                  .arg(mostrada));
        return;
    }
    // The temporaries that a killed run left of the files this run writes (those that nobody holds).
    QStringList nomes;
    for (const Gerador& g : OrdemExecucao())
        if (g.anual ? op.anual : op.mensal) nomes << QString::fromLatin1(g.arquivo);
    nomes.removeDuplicates();
    TextFileChannel::removeLeftovers(pasta, nomes);
    Mes = mes;
    AnoExercicio = ano;
    UltimoDia = ultimo;
    Entidade = entidade;

    // The folder is held while the run goes on, and still after an error has stopped it (the open
    // file is closed by the cancel).
    m_noDriver = true;
    struct Saida {
        Geracao& g;
        ~Saida() {
            g.m_noDriver = false;
            if (!g.m_emExecucao) g.m_trava.unlock();
        }
    } saida{*this};

    SetShortDateFormat(QStringLiteral("yyyymmdd"));
    m_emExecucao = true;
    m_view.travaInterface(true);
    Bombeia(true);

    m_log.close();
    m_log.setFields(RegistroLogFields());
    m_log.open();
    m_log.emptyTable();

    m_view.p2Define((op.anual ? 6 : 0) + (op.mensal ? 26 : 0), 0);

    // The parent accounts, read while the queue is pumped; the chain keeps its index from the previous
    // run, by which the load orders the rows once.
    DM->Consulta(
        DM->CdsConpla_tce,
        QStringLiteral(
            "SELECT A.BALCO, CASE WHEN A.N7 <> A.BALCO THEN A.N7 WHEN A.N6 <> A.BALCO THEN A.N6 WHEN A.N5 <> "
            "A.BALCO THEN A.N5 WHEN A.N4 <> A.BALCO THEN A.N4 WHEN A.N3 <> A.BALCO THEN A.N3 WHEN A.N2 <> "
            "A.BALCO THEN A.N2 WHEN A.N1 <> A.BALCO THEN A.N1 END AS NIVEL_SUPERIOR FROM CONPLA_TCE A "),
        {}, [this](ClientDataSet& cds) { AbreConsulta(cds); });
    if (Cancelado == 1) return; // the cancel has restored the window and saved the log
    if (DM->CdsConpla_tce.indexFieldName().compare(QStringLiteral("BALCO"), Qt::CaseInsensitive) != 0)
        DM->CdsConpla_tce.setIndexFieldName(QStringLiteral("BALCO"));

    for (const Gerador& g : OrdemExecucao()) {
        if ((g.anual && !op.anual) || (!g.anual && !op.mensal)) continue;
        if (Cancelado == 1) return; // the cancel has restored the window and saved the log
        (this->*g.executa)();
        m_view.p2Avanca();
        Bombeia(true);
    }

    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    m_view.cursorPadrao();
    Bombeia(true);
    if (errado == 0)
        ShowMessage(QStringLiteral("OK"), QStringLiteral("Arquivos Gerados com Sucesso!"), MsgIcon::Information);
    else
        ShowMessage(QStringLiteral("Erro"), QStringLiteral("Arquivos Gerados com Erro!"), MsgIcon::Error);
    destrava();
    // A log that cannot be saved is reported, and its entries are shown all the same: the viewer shows
    // them from memory, with the reason.
    try {
        SalvaLog();
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Erro"), textoDoErro(e), MsgIcon::Error);
    }
    m_log.close();
    if (errado == 1) m_view.abreLog();
}

void Geracao::destrava() {
    m_emExecucao = false;
    m_view.travaInterface(false);
}

void Geracao::Interrompe() {
    if (!m_emExecucao) return;
    m_interrompida = true;
    Cancela();
}

void Geracao::Cancela() {
    Cancelado = 1;
    // The query that runs is asked to stop now, not when the run next looks at the flag: the program's
    // end, which cancels first, finds it ending already.
    abandonaConsulta();
    m_view.cursorPadrao();
    destrava();
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    ErroArquivo = 1;
    // The cancel is the way out of a run stopped by an error (a full disk among them): what fails on
    // its way is shown, and the rest of it goes on.
    QStringList falhas;
    if (Status == QStringLiteral("A")) {
        const QString nome = m_arquivoAberto.isEmpty() ? m_view.legendaArquivo(ilst) : m_arquivoAberto;
        if (m_interrompida) {
            ArqTexto.discard();
        } else {
            // The open file closes as its generator would have closed it, with one record and errors.
            // A close that fails has dropped the file: the former file of its name stays.
            try {
                ArqTexto.close();
            } catch (const std::exception& e) {
                falhas << textoDoErro(e);
                ArqTexto.discard();
            }
        }
        completaLinha(nome, 1);
    }
    // A run stopped by an error lets its folder go now; a running one when it returns to the driver,
    // after its generator has stopped.
    if (!m_noDriver) m_trava.unlock();
    try {
        SalvaLog();
    } catch (const std::exception& e) {
        falhas << textoDoErro(e);
    }
    for (const QString& falha : falhas)
        ShowMessage(QStringLiteral("Erro"), falha, MsgIcon::Error);
    ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Geração dos Arquivos Cancelada!!!"), MsgIcon::Warning);
}

void Geracao::Bombeia(bool sempre) {
    const qint64 agora = agoraMs();
    // Between two lines the queue is pumped at most every few milliseconds: often enough for the window
    // to repaint and a cancel to be seen before the next line, rarely enough not to slow the run.
    if (!sempre && agora - m_ultimoBombeio < m_intervaloBombeio) return;
    m_ultimoBombeio = agora;
    m_view.processaMensagens();
}

// ---- Export file channel ----

void Geracao::CRIAR_ARQ(const QString& nome) {
    if (Cancelado == 1) return;
    const QString pasta = NativePath(pastaExportacao());
    FolderLock::make(pasta); // a failure shows as the file's own when it is created
    const QString caminho = pasta + nome;
    // A file of the same name is replaced when the new one is closed whole (see TextFileChannel), so
    // that a run that fails keeps it.
    ilst = m_view.adicionaArquivo(nome);
    Bombeia(true);
    if (Cancelado == 1) {
        // Cancelled before the new file exists: the old one goes all the same, as it would have gone
        // at its replacement; a run interrupted for the end of the program leaves it.
        if (!m_interrompida && QFileInfo::exists(caminho)) QFile::remove(caminho);
        return;
    }
    m_arquivoAberto = nome;
    ArqTexto.rewrite(caminho);
    Status = QStringLiteral("A");
}

void Geracao::Fecha_arq(const QString& nome, int registros) {
    // A file that cannot be closed whole stays the open file of the run, for the cancel to close
    // (the channel has dropped it: its row then shows errors and the file keeps its former content).
    ArqTexto.close();
    completaLinha(nome, registros);
}

// The open file is closed (or dropped): its row gets the record count, the date, the size of the file
// under its name and its state.
void Geracao::completaLinha(const QString& nome, int registros) {
    Status = QStringLiteral("F");
    m_arquivoAberto.clear();
    const QString data = FormatDatePattern(QStringLiteral("dd/mm/yyyy"), QDate::currentDate());
    const QString tamanho = TamanhoArquivo(NativePath(pastaExportacao()) + nome);
    int estado = ErroArquivo == 0 ? 1 : 0;
    if (registros == 0) estado = 2;
    m_view.completaArquivo(ilst, QString::number(registros), data, tamanho, estado);
}

void Geracao::GravaLinha(const QString& linha) { ArqTexto.writeLine(linha); }

void Geracao::Log(const QString& arquivo, const QString& descricao, const QString& resolver, int linha) {
    if (Cancelado == 1) return;
    ErroArquivo = 1;
    Bombeia(true);
    if (Cancelado == 1) {
        // The entry is left out (the cancel has saved the log without it), but the run had an error.
        errado = 1;
        return;
    }
    m_log.append();
    m_log.setValue(QStringLiteral("ARQUIVO"), Value::text(arquivo.left(50)));
    m_log.setValue(QStringLiteral("DESCRICAO"), Value::text(descricao.left(5000)));
    m_log.setValue(QStringLiteral("RESOLVER"), Value::text(resolver.left(5000)));
    m_log.setValue(QStringLiteral("LINHA"), Value::integer(linha));
    m_log.setValue(QStringLiteral("DATA"), Value::date(QDate::currentDate()));
    m_log.setValue(QStringLiteral("HORA"), Value::time(QTime::currentTime()));
    errado = 1;
    m_log.post();
    Bombeia(true);
}

void Geracao::SalvaLog() {
    const QString caminho = NativePath(Busca_caminho(QStringLiteral("D")) + QStringLiteral("ERROLOG.XML"));
    if (!m_log.active()) {
        m_log.setFields(RegistroLogFields());
        m_log.open();
    }
    // A log that cannot be saved is kept, for the viewer to show as the last run's (see UltimoLog).
    try {
        SaveDataPacket(m_log, caminho, true);
    } catch (const std::exception& e) {
        UltimoLog::NaoGravado(caminho, m_log, textoDoErro(e));
        throw;
    }
    UltimoLog::Gravado(caminho);
}

// ---- The common frame ----

// The query of AbreConsulta, shared with the thread that runs it.
struct Geracao::ConsultaEmCurso {
    std::atomic<bool> abandonada{false}; // the fetch stops at the next row
    // The database's cancel goes only to a query that has not ended: a cancel that finds no statement
    // would stay pending and stop the next one. Its thread ends it and looks whether it was abandoned
    // under the same mutex as the cancel is sent.
    std::mutex vez;
    bool terminada = false;
    // The event loop in which the window waits for the query (under vez): the thread's end wakes it.
    QEventLoop* espera = nullptr;
};

bool Geracao::esperaConsulta(ConsultaEmCurso& consulta, const std::future<void>& fim) {
    auto terminou = [&fim] { return fim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The window waits in an event loop, not by polling the thread: each event (a click, a repaint, a
    // request of an accessibility tool, a termination signal) is handled when it comes, however many
    // follow one another.
    while (!terminou()) {
        if (Cancelado == 1) return false;
        QEventLoop laco;
        // A cancel flag that an event handled here sets leaves the loop before it sleeps again.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &laco,
                         [&laco] {
                             if (Cancelado == 1) laco.quit();
                         });
        {
            const std::lock_guard<std::mutex> vez(consulta.vez);
            if (terminou()) break;
            consulta.espera = &laco;
        }
        const int saida = m_view.esperaEventos(laco);
        {
            const std::lock_guard<std::mutex> vez(consulta.vez);
            consulta.espera = nullptr;
        }
        if (saida < 0 && !terminou() && Cancelado == 0) {
            // The application is leaving its event loops and none runs any more: the queue is still
            // handled, between short waits for the query.
            fim.wait_for(std::chrono::milliseconds(10));
            m_view.processaMensagens();
        }
    }
    m_ultimoBombeio = agoraMs(); // the loop has handled everything up to now
    return true;
}

bool Geracao::aguardaConsultaAbandonada(bool bombeia) {
    if (!m_consultaAbandonada.valid()) return true;
    // The window stays live meanwhile: a cancel is answered at once, and the wait goes on at the next
    // use of the connection.
    if (bombeia && m_abandonada && !esperaConsulta(*m_abandonada, m_consultaAbandonada)) return false;
    try {
        m_consultaAbandonada.get();
    } catch (...) {
        // Its rows and its errors belong to a run that was cancelled.
    }
    m_abandonada.reset();
    return true;
}

void Geracao::abandonaConsulta() {
    if (!m_consulta) return;
    const std::lock_guard<std::mutex> vez(m_consulta->vez);
    if (m_consulta->terminada || m_consulta->abandonada.exchange(true)) return;
    DM->Conexao.cancelOperation();
}

void Geracao::AbreConsulta(ClientDataSet& cds) {
    if (!aguardaConsultaAbandonada(true)) {
        cds.close(); // cancelled while the previous run's query was ending: no rows
        cds.DataTable::open();
        return;
    }
    // The query runs (prepare, execute, fetch of every row) on a thread of its own, into rows of its
    // own; this thread pumps the queue meanwhile. That thread touches nothing shared but the
    // connection, which it holds from the query's start to its end: a query abandoned by a cancel goes
    // on ending there while the window goes on, and nothing of the window runs on the connection
    // before it has ended (the window waits for it a bounded time, see FbConnection::setBusyWait).
    // It owns all it uses, so neither this object nor its window waits for it to go away; the program's
    // end waits for it a bounded time (FbConnection::backgroundUse).
    struct Resultado {
        QVector<FieldDef> campos;
        std::vector<Row> linhas;
    };
    auto resultado = std::make_shared<Resultado>();
    auto consulta = std::make_shared<ConsultaEmCurso>();
    auto lidasAposCancela = m_lidasAposCancela;
    FbConnection& conexao = DM->Conexao;
    std::promise<void> fim;
    std::future<void> terminou = fim.get_future();
    std::thread(
        [abre = cds.deferredCursor(), &conexao, resultado, consulta, lidasAposCancela,
         uso = conexao.backgroundUse(), fim = std::move(fim)]() mutable {
            std::exception_ptr falha;
            {
                const FbConnection::Lock vez = conexao.reserve();
                std::unique_ptr<FbCursor> c;
                try {
                    c = abre();
                    resultado->campos = c->fields();
                    while (!consulta->abandonada.load() && c->next()) {
                        if (consulta->abandonada.load()) lidasAposCancela->fetch_add(1);
                        resultado->linhas.push_back(c->row());
                    }
                } catch (...) {
                    falha = std::current_exception();
                }
                c.reset();
                bool abandonada;
                {
                    const std::lock_guard<std::mutex> fim(consulta->vez);
                    consulta->terminada = true;
                    abandonada = consulta->abandonada.load();
                }
                // The database's cancel (sent by now) may have come after this query's last check of
                // it: it is dropped, so that it cannot stop the next statement.
                if (abandonada) {
                    try {
                        conexao.discardPendingCancel();
                    } catch (const AppError&) {
                        // A connection that fails here fails again, with its message, at its next use.
                    }
                }
            }
            uso.reset(); // before the end is told: whoever waits for it finds the connection free
            if (falha)
                fim.set_exception(falha);
            else
                fim.set_value();
            // The window's wait, if it waits, wakes now.
            const std::lock_guard<std::mutex> aviso(consulta->vez);
            if (consulta->espera)
                QMetaObject::invokeMethod(consulta->espera, &QEventLoop::quit, Qt::QueuedConnection);
        })
        .detach();
    m_consulta = consulta;
    if (!esperaConsulta(*consulta, terminou)) {
        // The cancel takes effect now (Cancela has already asked the query to stop; a cancel flag
        // set otherwise asks it here): the query is left to end on its own.
        abandonaConsulta();
        m_consulta.reset();
        m_abandonada = consulta;
        m_consultaAbandonada = std::move(terminou);
        cds.close();
        cds.DataTable::open(); // empty, without running the query again
        return;
    }
    m_consulta.reset();
    try {
        terminou.get();
    } catch (const AppError&) {
        if (Cancelado == 0) throw;
        cds.close(); // stopped by the cancel: no rows
        cds.DataTable::open();
        return;
    }
    cds.close();
    cds.setFields(resultado->campos);
    cds.DataTable::open();
    cds.reserve(static_cast<qsizetype>(resultado->linhas.size()));
    // Ordered and filtered once, by the index and the filter the chain keeps from its last use.
    DataTable::BulkLoad carga(cds);
    for (Row& linha : resultado->linhas)
        cds.appendLoaded(std::move(linha));
}

void Geracao::abreFonte(ArquivoExportacao& a, DataTable*& fonte) {
    switch (a.fonte) {
    case ArquivoExportacao::Fonte::Banco: {
        DM->Cds.close();
        // The previous file's filter names a column of its own query: it never reaches the rows of
        // this one (the entity filter is set again once the rows are in).
        DM->Cds.clearFilter();
        fonte = &DM->Consulta(DM->Cds, a.sql, a.parametros, [this](ClientDataSet& cds) { AbreConsulta(cds); });
        break;
    }
    case ArquivoExportacao::Fonte::Registro: {
        DM->CdsXML.close();
        LoadDataPacket(DM->CdsXML, NativePath(Busca_caminho(QStringLiteral("D")) + a.registro));
        fonte = &DM->CdsXML;
        break;
    }
    case ArquivoExportacao::Fonte::Tabela: fonte = a.tabela; break;
    }
    // A cancel while the rows were read leaves the source empty, maybe without its columns: the
    // generator stops here and nothing is filtered.
    if (Cancelado == 1) return;
    if (a.filtro == ArquivoExportacao::Filtro::Entidade) {
        if (Entidade != QStringLiteral("00"))
            fonte->setFilterEquals(QStringLiteral("EMPRESA"), Entidade);
        else
            fonte->clearFilter();
    }
    fonte->first();
}

void Geracao::Escreve(ArquivoExportacao& a) {
    if (m_leitorDeLayouts) {
        m_leitorDeLayouts(a);
        return;
    }
    ErroArquivo = 0;
    m_view.p1Define(0, 0);
    Str.clear();
    CRIAR_ARQ(a.nome);
    if (a.fonte == ArquivoExportacao::Fonte::Registro && a.registroOpcional &&
        !QFileInfo::exists(NativePath(Busca_caminho(QStringLiteral("D")) + a.registro))) {
        if (Cancelado == 0) Fecha_arq(a.nome, 0);
        return;
    }
    if (a.prepara) a.prepara();
    DataTable* fonte = nullptr;
    abreFonte(a, fonte);
    if (Cancelado == 1) return; // cancelled while the source was read
    const QString arquivoLog = a.arquivoLog.isEmpty() ? a.nome.toUpper() : a.arquivoLog;

    // Column indices are resolved once; a column the source lacks is reported by name.
    for (ItemLinha& item : a.linha)
        if (!item.coluna.isEmpty()) item.indice = fonte->requireField(item.coluna);

    const int total = fonte->recordCount();
    m_view.p1Define(total, 0);
    while (!fonte->eof()) {
        if (Cancelado == 1) return;
        Str.clear();
        const bool pular = a.pula && a.pula(*fonte);
        if (!pular) {
            for (const ItemLinha& item : a.linha) {
                switch (item.tipo) {
                case ItemLinha::Tipo::Literal: Str += item.texto; break;
                case ItemLinha::Tipo::Campo: {
                    const QString valor = fonte->value(item.indice).asString();
                    if (!item.texto.isEmpty() && linha::Branco(valor))
                        Log(arquivoLog, item.texto, item.resolver.de(*fonte), fonte->recNo());
                    Str += Formata(item.codigo, valor, item.largura);
                    break;
                }
                case ItemLinha::Tipo::Calculado: Str += Formata(item.codigo, item.valor(*fonte), item.largura); break;
                case ItemLinha::Tipo::Bruto: Str += item.valor(*fonte); break;
                case ItemLinha::Tipo::Verifica:
                    if (linha::Branco(fonte->value(item.indice).asString()))
                        Log(arquivoLog, item.texto, item.resolver.de(*fonte), fonte->recNo());
                    break;
                case ItemLinha::Tipo::VerificaSe:
                    if (const QString descricao = item.falha(*fonte); !descricao.isEmpty())
                        Log(arquivoLog, descricao, item.resolver.de(*fonte), fonte->recNo());
                    break;
                }
            }
            if (Cancelado == 1) return;
            GravaLinha(Str);
        }
        fonte->next();
        m_view.p1Avanca();
        Bombeia();
    }
    if (Cancelado == 0) Fecha_arq(a.nome, total);
}

void Geracao::arquivoVazio(const QString& nome) {
    if (m_leitorDeLayouts) {
        ArquivoExportacao a;
        a.nome = nome;
        m_leitorDeLayouts(a);
        return;
    }
    CRIAR_ARQ(nome);
    if (Cancelado == 0) Fecha_arq(nome, 0);
}
