// The benchmark of a generation run: full runs of the annual and monthly groups against a data
// folder made by bench/make-synthetic, through the same driver and frame as the generator window,
// and the bare fetch of the same queries through the same database layer (rows read and thrown
// away). It prints where the time went, the rates, the longest stretch without a message pump and
// the peak memory. It measures; it asserts nothing.
//
// Usage: vedir_bench <data folder> [--mes MM] [--entidade NN] [--sql FILE] [--runs N]
// --sql writes the full text and parameters of every query of the run to FILE.
// --runs runs the generation N times in one process, as a clerk does in one session (the data
// module keeps its tables between runs), and prints each run's time and longest pump gap.
// The first run makes the process's first reads of the database; the bare fetch, taken after it,
// finds them made. So the fetch is set only against runs in its own state: with N runs it is taken
// after run 1 and after run N, and the median of runs 2 to N is compared with its mean; one run is
// not compared. The figures per file are the last run's.
#include "data/DataModule.h"
#include "export/Geracao.h"
#include "platform/errors.h"
#include "platform/firebird.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "registers/RegisterFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

void escreve(const QString& texto) {
    std::fputs(texto.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- Process figures ----

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(const char* campo) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray chave = QByteArray(campo) + ':';
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (!linha.startsWith(chave)) continue;
        return linha.mid(chave.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the present resident set.
bool reiniciaPico() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double cpuSegundos() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_utime.tv_sec + uso.ru_stime.tv_sec + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

// The processors this process may run on, as nproc counts them.
int nucleos() {
    cpu_set_t conjunto;
    CPU_ZERO(&conjunto);
    return sched_getaffinity(0, sizeof conjunto, &conjunto) == 0 ? CPU_COUNT(&conjunto) : 0;
}

QString mb(qint64 kb) {
    return kb < 0 ? QStringLiteral("?") : QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB");
}
QString seg(qint64 ns) {
    return QString::number(ns / 1e9, 'f', 2) + QStringLiteral(" s");
}
QString ms(qint64 ns) {
    return QString::number(ns / 1e6, 'f', 0) + QStringLiteral(" ms");
}
QString porSegundo(qint64 quantidade, qint64 ns) {
    return ns <= 0 ? QStringLiteral("-") : QString::number(qRound64(quantidade / (ns / 1e9)));
}

// Lines (CR LF) and bytes of a written file.
std::pair<qint64, qint64> contaLinhas(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {0, 0};
    qint64 linhas = 0, bytes = 0;
    QByteArray bloco;
    while (!(bloco = f.read(1 << 20)).isEmpty()) {
        linhas += bloco.count('\n');
        bytes += bloco.size();
    }
    return {linhas, bytes};
}

// ---- The family (source file) of each generator ----

QString familia(const QString& metodo) {
    static const QHash<QString, QString> mapa = [] {
        QHash<QString, QString> m;
        const struct {
            const char* arquivo;
            QStringList metodos;
        } familias[] = {
            {"Orcamento.cpp",
             {"ORCAMTO", "UNIORC", "PROJAT", "ITEMREC", "DOTACAO", "PROGRAMA", "MOVFUN", "UNIORC_MES",
              "PROJAT_MES", "MOVDOT", "PROGRAMA_MENSAL"}},
            {"Contas.cpp", {"CONTA", "MOVCON", "CONCILIA", "LANCADA"}},
            {"Empenhos.cpp", {"EMPENHO", "LIQUIDA", "NOTA", "ESTORNO"}},
            {"Pagamentos.cpp", {"PAGAMENTO", "FOLHA", "RETEMP"}},
            {"Viagens.cpp", {"BILHETES", "DIARIAS"}},
            {"Registros.cpp",
             {"UNIDADE", "ORDENADO", "FUNDADA", "LEGISLACAO", "EMENTA", "RECIBOS", "DIVERSO", "MOVDIV"}},
        };
        for (const auto& f : familias)
            for (const QString& metodo : f.metodos)
                m.insert(metodo, QString::fromLatin1(f.arquivo));
        return m;
    }();
    return mapa.value(metodo, QStringLiteral("?"));
}

// ---- Message boxes answered without a screen ----

class DialogosBench : public Dialogs {
  public:
    DialogosBench() { Dialogs::install(this); }
    ~DialogosBench() override { Dialogs::install(nullptr); }
    bool message(const MessageRequest& pedido, QWidget*) override {
        mensagens << pedido.text;
        return true;
    }
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
    QStringList mensagens;
};

// ---- The view of the run ----

// A query as one of the data module's query chains held it once the run had opened it.
struct Consulta {
    QString conjunto;
    QString sql;
    QVector<Value> parametros;
    int gerador = -1; // place in the run order; -1: the driver, before the first generator
    qint64 linhas = 0;
    qint64 ns = 0;
    qint64 primeiraNs = 0; // until the first row came (or the query said it had none)
};

struct Passo {
    QString metodo;
    QString arquivo;
    QString registros;
    int estado = -1;
    qint64 linhas = 0, bytes = 0;
    qint64 ns = 0;
    qint64 maiorIntervaloNs = 0;
    qint64 picoKb = 0; // VmHWM once the generator was done
};

// What one run measured.
struct Medidas {
    QVector<Passo> passos;
    QVector<Consulta> consultas;
    qint64 maiorIntervaloNs = 0;
    int geradorDoMaiorIntervalo = -1;
    qint64 bombeios = 0;
};

class VistaBench : public GeracaoView, public Medidas {
  public:
    VistaBench(const QString& pastaSaida, const QVector<Gerador>& ordem)
        : m_pastaSaida(pastaSaida), m_ordem(ordem) {
        m_conjuntos = {{QStringLiteral("CdsAux"), &DM->CdsAux},
                       {QStringLiteral("Cds"), &DM->Cds},
                       {QStringLiteral("CdsConta"), &DM->CdsConta},
                       {QStringLiteral("CdsContaVEXA"), &DM->CdsContaVEXA},
                       {QStringLiteral("CdsConpla_tce"), &DM->CdsConpla_tce},
                       {QStringLiteral("CdsCliente"), &DM->CdsCliente},
                       {QStringLiteral("CdsLogo"), &DM->CdsLogo}};
    }

    // The start of a run (the click on "Gerar"): the clock starts, and the first stretch without a
    // pump runs from here, so the driver's start (the previous run's abandoned query, the parent
    // accounts) counts in it.
    void comeca() {
        static_cast<Medidas&>(*this) = Medidas{};
        for (const Gerador& g : m_ordem)
            passos.append(Passo{QString::fromLatin1(g.metodo), {}, {}, -1, 0, 0, 0, 0, 0});
        m_vistos.clear();
        m_vistos.resize(m_conjuntos.size());
        m_legendas.clear();
        m_gerador = 0;
        m_arquivoCriado = false;
        m_relogio.start();
        m_descontoNs = 0;
        m_ultimoBombeio = m_inicioGerador = 0;
    }

    int adicionaArquivo(const QString& nome) override {
        vigia();
        m_arquivoCriado = true;
        if (m_gerador < passos.size()) passos[m_gerador].arquivo = nome;
        m_legendas.append(nome);
        return m_legendas.size() - 1;
    }
    QString legendaArquivo(int linha) const override { return m_legendas.value(linha); }
    void completaArquivo(int, const QString& registros, const QString&, const QString&, int estado) override {
        vigia();
        if (m_gerador >= passos.size()) return;
        // Counting the lines is the bench's own work: it is left out of every time.
        const qint64 antes = m_relogio.nsecsElapsed();
        Passo& p = passos[m_gerador];
        p.registros = registros;
        p.estado = estado;
        const auto [linhas, bytes] = contaLinhas(m_pastaSaida + p.arquivo);
        p.linhas = linhas;
        p.bytes = bytes;
        m_descontoNs += m_relogio.nsecsElapsed() - antes;
    }
    void limpaArquivos() override { m_legendas.clear(); }
    void p1Define(int, int) override { vigia(); }
    void p1Avanca() override {}
    void p2Define(int, int) override { vigia(); }
    void p2Avanca() override {
        vigia();
        const qint64 agora = agoraNs();
        if (m_gerador < passos.size()) {
            passos[m_gerador].ns = agora - m_inicioGerador;
            passos[m_gerador].picoKb = statusKb("VmHWM");
            m_descontoNs += agoraNs() - agora;
        }
        m_inicioGerador = agoraNs();
        ++m_gerador;
    }
    void travaInterface(bool) override { vigia(); }
    void processaMensagens() override {
        notaBombeio();
        QCoreApplication::processEvents();
        m_ultimoBombeio = agoraNs();
    }
    // The wait for a query handles each event as it comes: the stretch without a pump ends where the
    // wait begins and starts again where it ends.
    int esperaEventos(QEventLoop& laco) override {
        notaBombeio();
        const int saida = laco.exec();
        m_ultimoBombeio = agoraNs();
        return saida;
    }

  private:
    void notaBombeio() {
        vigia();
        const qint64 intervalo = agoraNs() - m_ultimoBombeio;
        if (intervalo > maiorIntervaloNs) {
            maiorIntervaloNs = intervalo;
            geradorDoMaiorIntervalo = m_gerador;
        }
        if (m_gerador < passos.size())
            passos[m_gerador].maiorIntervaloNs = std::max(passos[m_gerador].maiorIntervaloNs, intervalo);
        ++bombeios;
    }
    qint64 agoraNs() const { return m_relogio.isValid() ? m_relogio.nsecsElapsed() - m_descontoNs : 0; }

    // Notes every query that a query chain of the data module holds open and that it did not hold
    // at the previous look: the frame sets a chain's command text and parameters, then opens it, and
    // calls the view before and after. This needs nothing from the frame; a chain opened on two
    // queries between two calls of the view, or a query opened outside the data module's chains,
    // would not be seen (no generator does either).
    void vigia() {
        for (int i = 0; i < m_conjuntos.size(); ++i) {
            const ClientDataSet* c = m_conjuntos[i].second;
            if (!c->active() || !c->provider()) continue;
            const QString& sql = c->CommandText.isEmpty() ? c->provider()->CommandText : c->CommandText;
            const QVector<Value>& parametros = c->provider()->Params;
            auto& visto = m_vistos[i];
            if (visto.has_value() && visto->first == sql && visto->second == parametros) continue;
            visto = std::make_pair(sql, parametros);
            consultas.append(
                Consulta{m_conjuntos[i].first, sql, parametros, m_arquivoCriado ? m_gerador : -1, 0, 0});
        }
    }

    QString m_pastaSaida;
    QVector<Gerador> m_ordem;
    QVector<std::pair<QString, const ClientDataSet*>> m_conjuntos;
    QVector<std::optional<std::pair<QString, QVector<Value>>>> m_vistos;
    QStringList m_legendas;
    QElapsedTimer m_relogio;
    qint64 m_descontoNs = 0;
    qint64 m_ultimoBombeio = 0;
    qint64 m_inicioGerador = 0;
    int m_gerador = 0;
    bool m_arquivoCriado = false; // queries before the first file are the driver's
};

// ---- The bare fetch ----

// One bare fetch of a run's queries, in the run's order: rows read and thrown away.
struct Busca {
    qint64 ns = 0;
    double cpu = 0;
    qint64 linhas = 0;
    QVector<qint64> porConsulta, primeiraLinha, linhasPorConsulta;
};

Busca buscaPura(const QVector<Consulta>& consultas) {
    Busca b;
    const double cpuAntes = cpuSegundos();
    QElapsedTimer relogio;
    relogio.start();
    for (const Consulta& c : consultas) {
        QElapsedTimer r;
        r.start();
        auto cursor = DM->Conexao.openQuery(c.sql, c.parametros);
        bool linha = cursor->next();
        b.primeiraLinha.append(r.nsecsElapsed());
        qint64 linhas = 0;
        for (; linha; linha = cursor->next())
            ++linhas;
        cursor.reset();
        b.porConsulta.append(r.nsecsElapsed());
        b.linhasPorConsulta.append(linhas);
        b.linhas += linhas;
    }
    b.ns = relogio.nsecsElapsed();
    b.cpu = cpuSegundos() - cpuAntes;
    return b;
}

// The median of the values (the mean of the two middle ones for an even count).
template <typename T> T mediana(QVector<T> v) {
    std::sort(v.begin(), v.end());
    const qsizetype m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// ---- The registers of the data folder ----

void gravaRegistro(const QString& arquivo, const QVector<QVector<std::pair<const char*, Value>>>& linhas) {
    DataTable t(CamposRegistro(arquivo));
    t.open();
    for (const auto& linha : linhas) {
        t.append();
        for (const auto& [campo, valor] : linha)
            t.setValue(QString::fromLatin1(campo), valor);
        t.post();
    }
    RegravaRegistro(t, arquivo);
}

void gravaRegistros() {
    auto txt = [](const char* s) { return Value::text(QString::fromUtf8(s)); };
    gravaRegistro(ArquivoUnidade, {{{"CNPJ", txt("76.208.145/0001-07")},
                                    {"NOME", txt("PREFEITURA MUNICIPAL DE PORTO DAS ARAUCÁRIAS")},
                                    {"DDD", Value::integer(42)},
                                    {"TELEFONE", Value::integer(32201000)},
                                    {"FAX", Value::integer(32201001)},
                                    {"TIPO_LOGRADOURO", txt("AV")},
                                    {"LOGRADOURO", txt("AVENIDA BRASIL")},
                                    {"COMPLEMENTO", txt("PAÇO MUNICIPAL")},
                                    {"BAIRRO", txt("CENTRO")},
                                    {"NUMERO", txt("1500")},
                                    {"CEP", Value::integer(85000000)},
                                    {"PERC_PESSOAL", Value::real(48.5)},
                                    {"PERC_EDUCACAO", Value::real(25.0)},
                                    {"EMAIL", txt("contabilidade@araucarias.pr.gov.br")},
                                    {"SITE", txt("www.araucarias.pr.gov.br")}}});
    QVector<QVector<std::pair<const char*, Value>>> ordenadores;
    const char* nomes[] = {"HELENA MARIA DE SOUZA", "ROBERTO CARLOS PEREIRA", "MARCOS ANTÔNIO GONÇALVES"};
    const char* cpfs[] = {"52998224725", "11144477735", "39053344705"};
    for (int i = 0; i < 3; ++i)
        ordenadores.append({{"CPF", txt(cpfs[i])},
                            {"DATA_INICIO", Value::date(QDate(2013, 1, 1))},
                            {"DATA_FINAL", Value::date(QDate(2016, 12, 31))},
                            {"MATRICULA", Value::text(QString::number(1000 + i))},
                            {"CODIGO_CARGO", Value::text(QString::number(10 + i))},
                            {"NOME", txt(nomes[i])},
                            {"TIPO_LOGR", txt("RUA")},
                            {"LOGRADOURO", txt("RUA DAS PALMEIRAS")},
                            {"COMPLEMENTO", txt("CASA")},
                            {"BAIRRO", txt("CENTRO")},
                            {"NUMERO", Value::text(QString::number(100 + i))},
                            {"CEP", Value::integer(85000010 + i)},
                            {"TIPO_CARGO", Value::integer(1 + i % 2)}});
    gravaRegistro(ArquivoOrdenador, ordenadores);
    QVector<QVector<std::pair<const char*, Value>>> leis;
    for (int i = 0; i < 20; ++i)
        leis.append({{"ARQUIVO", Value::text(i % 2 ? QStringLiteral("MOVDOT") : QStringLiteral("ORCAMTO"))},
                     {"TIPO", Value::integer(1 + i % 5)},
                     {"LEI", Value::text(QStringLiteral("%1/2013").arg(3870 + i))}});
    gravaRegistro(ArquivoLegislacao, leis);
    QVector<QVector<std::pair<const char*, Value>>> dividas;
    for (int i = 0; i < 6; ++i)
        dividas.append({{"EMPRESA", Value::integer(1 + i % 3)},
                        {"LEI_AUT_DIVIDA", Value::text(QStringLiteral("%1/2011").arg(3400 + i))},
                        {"DTLEI", Value::date(QDate(2011, 3 + i, 10))},
                        {"VALOR_AUT_LEI", Value::real(1500000.0 + i * 250000)},
                        {"NUM_CONTRATO", Value::text(QStringLiteral("CT-%1/2011").arg(10 + i))},
                        {"VALOR_CONTRATO", Value::real(1200000.0 + i * 200000)},
                        {"ESPECIE_DIVIDA", Value::integer(1 + i % 3)},
                        {"CPF_CNPJ", txt("00360305000104")}});
    gravaRegistro(ArquivoFundada, dividas);
}

const QStringList kMeses = {"01 - JANEIRO",  "02 - FEVEREIRO", "03 - MARÇO",    "04 - ABRIL",
                            "05 - MAIO",     "06 - JUNHO",     "07 - JULHO",    "08 - AGOSTO",
                            "09 - SETEMBRO", "10 - OUTUBRO",   "11 - NOVEMBRO", "12 - DEZEMBRO"};

int uso(const QString& erro) {
    if (!erro.isEmpty()) escreve(QStringLiteral("vedir_bench: ") + erro);
    escreve(QStringLiteral(
        "uso: vedir_bench <pasta dos dados> [--mes MM] [--entidade NN] [--sql ARQUIVO] [--runs N]"));
    return 2;
}

int executa(const QStringList& args) {
    QString pasta;
    int mes = 6;
    QString entidade = QStringLiteral("00 - CONSOLIDADO");
    QString arquivoSql;
    int execucoes = 1;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--sql" && i + 1 < args.size()) {
            arquivoSql = args[++i];
        } else if (a == u"--runs" && i + 1 < args.size()) {
            const QString v = args[++i];
            bool ok = false;
            execucoes = v.toInt(&ok);
            if (!ok || v.size() > 3 || execucoes < 1 || execucoes > 100)
                return uso(QStringLiteral("número de execuções inválido: \"%1\" (de 1 a 100)").arg(v));
        } else if ((a == u"--mes" || a == u"--entidade") && i + 1 < args.size()) {
            const QString v = args[++i];
            bool ok = false;
            const int n = v.toInt(&ok);
            if (a == u"--mes") {
                if (!ok || v.size() > 2 || n < 1 || n > 12)
                    return uso(QStringLiteral("mês inválido: \"%1\" (de 1 a 12)").arg(v));
                mes = n;
            } else {
                if (!ok || v.size() > 2 || n < 0 || n > 99)
                    return uso(QStringLiteral("entidade inválida: \"%1\" (dois dígitos)").arg(v));
                entidade = n == 0 ? QStringLiteral("00 - CONSOLIDADO")
                                  : QStringLiteral("%1 - ENTIDADE").arg(n, 2, 10, QLatin1Char('0'));
            }
        } else if (pasta.isEmpty() && !a.startsWith(u'-')) {
            pasta = a;
        } else {
            return uso(QStringLiteral("argumento inesperado: \"%1\"").arg(a));
        }
    }
    if (pasta.isEmpty()) return uso({});
    pasta = QFileInfo(pasta).absoluteFilePath() + u'/';
    if (!QFileInfo::exists(pasta + QStringLiteral("vexa.ini")))
        return uso(
            QStringLiteral("a pasta não tem vexa.ini (crie-a com bench/make-synthetic): %1").arg(pasta));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        QDir().mkpath(pasta + QStringLiteral("fblock"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta + QStringLiteral("fblock")));
    }

    SetExecutableFolder(pasta);
    DialogosBench dialogos;
    gravaRegistros();
    const QString saida = pasta + QStringLiteral("saida/");
    QDir(saida + QStringLiteral("VEDIR")).removeRecursively();
    QDir().mkpath(saida);

    const qint64 rssInicial = statusKb("VmRSS");
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    struct SoltaDM {
        ~SoltaDM() { DM = nullptr; }
    } soltaDM;

    const QVector<Gerador>& ordem = Geracao::OrdemExecucao();
    VistaBench vista(saida + QStringLiteral("VEDIR/"), ordem);
    Geracao geracao(vista);
    OpcoesGeracao op;
    op.entidade = entidade;
    op.mes = mes - 1;
    op.local = ProgramFolder(saida);
    op.anual = true;
    op.mensal = true;

    escreve(QStringLiteral("vedir_bench: %1, mês %2, entidade \"%3\", %4 núcleos (nproc)")
                .arg(DM->NomeBanco, kMeses[mes - 1], entidade)
                .arg(nucleos()));

    // The full runs, one after the other on the same window state and data module, and the bare
    // fetches of the first run's queries. The first run makes the process's first reads of the
    // database; the runs after it and every bare fetch find its pages read. So the fetch is compared
    // only with runs in its own state: it is taken after the first run and again after the last,
    // and the runs from the second on are set against it.
    const bool picoProprio = reiniciaPico();
    QElapsedTimer relogio;
    Medidas primeira;  // its queries are the ones fetched bare
    Medidas detalhada; // the last run: the figures per file
    QVector<qint64> tempos;
    QVector<double> cpus;
    qint64 picoExecucao = 0;
    qint64 maiorIntervaloNs = -1;
    int execucaoDoMaiorIntervalo = 0;
    qint64 bombeiosDoMaiorIntervalo = 0;
    QString ondeMaiorIntervalo;
    QVector<Busca> buscas;
    QVector<int> buscaApos; // the run after which each bare fetch was taken
    auto busca = [&](int apos) {
        buscas.append(buscaPura(primeira.consultas));
        buscaApos.append(apos);
        escreve(QStringLiteral("bare fetch after run %1: %2 (CPU %3 s)")
                    .arg(apos)
                    .arg(seg(buscas.last().ns))
                    .arg(buscas.last().cpu, 0, 'f', 2));
    };
    for (int n = 1; n <= execucoes; ++n) {
        const double cpuAntes = cpuSegundos();
        vista.comeca();
        relogio.start();
        geracao.Gera(op);
        const qint64 ns = relogio.nsecsElapsed();
        tempos.append(ns);
        cpus.append(cpuSegundos() - cpuAntes);
        const QString onde = vista.geradorDoMaiorIntervalo < 0
                                 ? QStringLiteral("driver")
                                 : vista.passos.value(vista.geradorDoMaiorIntervalo).metodo;
        QString comparacao;
        if (n > 1)
            comparacao = QStringLiteral(", %1% of the first run")
                             .arg(100.0 * double(ns) / double(tempos[0]), 0, 'f', 1);
        escreve(QStringLiteral("run %1 of %2: %3 (CPU %4 s), longest pump gap %5 (in %6; %7 pumps)%8")
                    .arg(n)
                    .arg(execucoes)
                    .arg(seg(ns))
                    .arg(cpus.last(), 0, 'f', 2)
                    .arg(ms(vista.maiorIntervaloNs), onde)
                    .arg(vista.bombeios)
                    .arg(comparacao));
        if (vista.maiorIntervaloNs > maiorIntervaloNs) {
            maiorIntervaloNs = vista.maiorIntervaloNs;
            execucaoDoMaiorIntervalo = n;
            bombeiosDoMaiorIntervalo = vista.bombeios;
            ondeMaiorIntervalo = onde;
        }
        if (n == 1) {
            primeira = static_cast<const Medidas&>(vista);
            picoExecucao = statusKb("VmHWM");
            if (execucoes > 1) busca(1);
        }
        if (n == execucoes) detalhada = static_cast<const Medidas&>(vista);
    }
    // The last fetch, with the chains' rows let go: its peak is the fetch's own.
    DM->Cds.close();
    DM->CdsConpla_tce.close();
    DM->CdsAux.close();
    reiniciaPico();
    busca(execucoes);
    const qint64 picoBusca = statusKb("VmHWM");

    // Each query's figures: the mean of the fetches.
    for (int i = 0; i < primeira.consultas.size(); ++i) {
        Consulta& c = primeira.consultas[i];
        c.ns = c.primeiraNs = 0;
        for (const Busca& b : buscas) {
            c.ns += b.porConsulta[i];
            c.primeiraNs += b.primeiraLinha[i];
        }
        c.ns /= buscas.size();
        c.primeiraNs /= buscas.size();
        c.linhas = buscas.last().linhasPorConsulta[i];
    }
    qint64 buscaNs = 0;
    double cpuBusca = 0;
    for (const Busca& b : buscas) {
        buscaNs += b.ns;
        cpuBusca += b.cpu;
    }
    buscaNs /= buscas.size();
    cpuBusca /= buscas.size();
    const qint64 linhasLidas = buscas.last().linhas;
    // The runs in the fetch's state: from the second on (the only run when there is one).
    const int primeiraComparada = execucoes > 1 ? 2 : 1;
    const qint64 execucaoNs = mediana(tempos.mid(primeiraComparada - 1));
    const QString comparadas = execucoes == 1   ? QStringLiteral("run 1")
                               : execucoes == 2 ? QStringLiteral("run 2")
                                                : QStringLiteral("runs 2 to %1, median").arg(execucoes);

    if (!arquivoSql.isEmpty()) {
        QFile f(arquivoSql);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw FileError(QStringLiteral("Não é possível gravar o arquivo: ") + arquivoSql);
        for (const Consulta& c : primeira.consultas) {
            QStringList parametros;
            for (const Value& v : c.parametros)
                parametros << QStringLiteral("'%1'").arg(v.asString());
            f.write(
                QStringLiteral("-- %1, %2 rows, %3; parameters: %4\n%5;\n\n")
                    .arg(c.gerador < 0 ? QStringLiteral("driver") : primeira.passos.value(c.gerador).metodo)
                    .arg(c.linhas)
                    .arg(ms(c.ns), parametros.join(QStringLiteral(", ")), c.sql)
                    .toUtf8());
        }
    }

    // Report
    qint64 linhasEscritas = 0, bytesEscritos = 0;
    QStringList presentes, ausentes;
    for (const Passo& p : detalhada.passos) {
        linhasEscritas += p.linhas;
        bytesEscritos += p.bytes;
        const QString f = familia(p.metodo);
        if (!p.arquivo.isEmpty()) {
            if (!presentes.contains(f)) presentes << f;
        }
    }
    for (const Passo& p : detalhada.passos) {
        const QString f = familia(p.metodo);
        if (!presentes.contains(f) && !ausentes.contains(f)) ausentes << f;
    }
    const QString buscasTexto =
        buscas.size() == 1 ? QStringLiteral("after run 1")
                           : QStringLiteral("the mean of the fetches after runs 1 and %1").arg(execucoes);

    escreve({});
    escreve(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                .arg(QStringLiteral("generator"), -16)
                .arg(QStringLiteral("file"), -13)
                .arg(QStringLiteral("records"), 8)
                .arg(QStringLiteral("lines"), 8)
                .arg(QStringLiteral("MB"), 7)
                .arg(QStringLiteral("run"), 10)
                .arg(QStringLiteral("fetch"), 10)
                .arg(QStringLiteral("max gap"), 10)
                .arg(QStringLiteral("VmHWM"), 10));
    for (int g = 0; g < detalhada.passos.size(); ++g) {
        const Passo& p = detalhada.passos[g];
        qint64 buscaGerador = 0;
        for (const Consulta& c : primeira.consultas)
            if (c.gerador == g) buscaGerador += c.ns;
        escreve(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(p.metodo, -16)
                    .arg(p.arquivo.isEmpty() ? QStringLiteral("(not written)") : p.arquivo, -13)
                    .arg(p.registros, 8)
                    .arg(p.linhas, 8)
                    .arg(QString::number(p.bytes / 1048576.0, 'f', 2), 7)
                    .arg(ms(p.ns), 10)
                    .arg(buscaGerador ? ms(buscaGerador) : QString(), 10)
                    .arg(ms(p.maiorIntervaloNs), 10)
                    .arg(mb(p.picoKb), 10));
    }
    escreve(
        QStringLiteral("(run: run %1%2, from the end of the previous generator, the first one with the "
                       "driver's start; fetch: its queries fetched bare, %3; max gap: the longest "
                       "stretch without a pump; VmHWM: the peak so far)")
            .arg(execucoes)
            .arg(execucoes == 1 ? QStringLiteral(" (the process's first reads of the database)") : QString(),
                 buscasTexto));
    escreve({});
    escreve(QStringLiteral("queries (%1), in the order the run opened them (rows; bare fetch and time to the "
                           "first row, %2):")
                .arg(primeira.consultas.size())
                .arg(buscasTexto));
    for (const Consulta& c : primeira.consultas) {
        const QString onde =
            c.gerador < 0 ? QStringLiteral("driver") : primeira.passos.value(c.gerador).metodo;
        QString texto = c.sql.simplified();
        if (texto.size() > 70) texto = texto.left(67) + QStringLiteral("...");
        escreve(QStringLiteral("  %1 %2 %3 %4 %5  %6")
                    .arg(onde, -16)
                    .arg(c.conjunto, -13)
                    .arg(c.linhas, 8)
                    .arg(ms(c.ns), 9)
                    .arg(ms(c.primeiraNs), 9)
                    .arg(texto));
    }
    escreve({});
    escreve(QStringLiteral("generator families present: %1").arg(presentes.join(QStringLiteral(", "))));
    if (!ausentes.isEmpty())
        escreve(QStringLiteral("generator families not written yet: %1")
                    .arg(ausentes.join(QStringLiteral(", "))));
    escreve(QStringLiteral("messages: %1").arg(dialogos.mensagens.join(QStringLiteral(" | "))));
    escreve({});
    escreve(QStringLiteral("first run:           %1 (CPU %2 s), the process's first reads of the database")
                .arg(seg(tempos[0]))
                .arg(cpus[0], 0, 'f', 2));
    if (execucoes > 1) {
        QStringList cada;
        for (int n = primeiraComparada; n <= execucoes; ++n)
            cada << seg(tempos[n - 1]);
        escreve(QStringLiteral("%1 %2 (%3; CPU %4 s)")
                    .arg(comparadas + u':', -20)
                    .arg(seg(execucaoNs), cada.join(QStringLiteral(", ")))
                    .arg(mediana(cpus.mid(primeiraComparada - 1)), 0, 'f', 2));
    }
    QStringList cadaBusca;
    for (int i = 0; i < buscas.size(); ++i)
        cadaBusca << QStringLiteral("after run %1: %2").arg(buscaApos[i]).arg(seg(buscas[i].ns));
    escreve(QStringLiteral("bare fetch:          %1 (%2; CPU %3 s), %4 queries, %5 rows")
                .arg(seg(buscaNs), buscas.size() == 1
                                       ? buscasTexto
                                       : QStringLiteral("mean; ") + cadaBusca.join(QStringLiteral(", ")))
                .arg(cpuBusca, 0, 'f', 2)
                .arg(primeira.consultas.size())
                .arg(linhasLidas));
    if (execucoes > 1)
        escreve(
            QStringLiteral("run / fetch:         %1: %2 (%3) against the bare fetch, the mean of those after "
                           "runs 1 and %4 (%5); all of them after run 1 had made the process's first "
                           "reads of the database")
                .arg(buscaNs > 0 ? QString::number(double(execucaoNs) / buscaNs, 'f', 2)
                                 : QStringLiteral("-"),
                     comparadas, seg(execucaoNs))
                .arg(execucoes)
                .arg(seg(buscaNs)));
    else
        escreve(
            QStringLiteral("run / fetch:         not compared: run 1 made the process's first reads of the "
                           "database, the bare fetch after it found them made (--runs 2 or more sets the "
                           "later runs against the fetch)"));
    escreve(QStringLiteral("rows per second:     %1 (%2), %3 (bare fetch)")
                .arg(porSegundo(linhasLidas, execucaoNs), comparadas, porSegundo(linhasLidas, buscaNs)));
    escreve(QStringLiteral("lines per second:    %1 (%2; %3 lines, %4 MB written per run)")
                .arg(porSegundo(linhasEscritas, execucaoNs), comparadas)
                .arg(linhasEscritas)
                .arg(bytesEscritos / 1048576.0, 0, 'f', 1));
    escreve(QStringLiteral("longest pump gap:    %1 (run %2, in %3; %4 pumps in that run)")
                .arg(ms(maiorIntervaloNs))
                .arg(execucaoDoMaiorIntervalo)
                .arg(ondeMaiorIntervalo)
                .arg(bombeiosDoMaiorIntervalo));
    escreve(
        QStringLiteral("peak memory (VmHWM): %1 during run 1, %2 during the bare fetch after run %3%4; %5 "
                       "before the runs")
            .arg(mb(picoExecucao), mb(picoBusca))
            .arg(execucoes)
            .arg(picoProprio ? QString() : QStringLiteral(" (peak not reset: whole process)"),
                 mb(rssInicial)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return executa(app.arguments());
    } catch (const AppError& e) {
        escreve(QStringLiteral("vedir_bench: erro: ") + e.message());
    } catch (const std::exception& e) {
        escreve(QStringLiteral("vedir_bench: erro: ") + QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
