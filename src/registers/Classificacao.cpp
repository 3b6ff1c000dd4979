#include "Classificacao.h"

#include "data/DataModule.h"
#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/value.h"

#include <QHash>

#include <memory>

const QString SqlContasTipoA = QStringLiteral(
    "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE B "
    "ON B.BALCO = A.BALCO WHERE A.TIPO = 'A' ORDER BY 1 ");
const QString SqlContasTodas = QStringLiteral(
    "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE B "
    "ON B.BALCO = A.BALCO ORDER BY 1 ");

namespace {
// The court number as the database stores it.
const QString kAtualiza = QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = ? WHERE BALCO = ?");
// The widest key that BALCO holds; a longer code can be no account's.
constexpr int kLarguraBalco = 21;
// The width of SEQ_TCE in CONPLA_TCE.
constexpr int kLarguraNumero = 10;

QString semBrancosFinais(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

bool ordenadaPorCodigo(const DataTable& tabela) {
    return tabela.indexFieldName().compare(QStringLiteral("BALCO"), Qt::CaseInsensitive) == 0;
}

// Reloads a table of the data module and orders it by code, so that a code is found by key. The load
// orders the rows once by the index the table keeps; the first load is ordered after it.
void reabrePorCodigo(ClientDataSet& tabela) {
    tabela.close();
    tabela.openAside();
    if (!ordenadaPorCodigo(tabela)) tabela.setIndexFieldName(QStringLiteral("BALCO"));
}
} // namespace

bool CabeEmCp1252(const QString& texto) {
    return cp1252::decode(cp1252::encode(texto)) == texto;
}

ClassificacaoContas::ClassificacaoContas() : Lista(CamposLista()) {
    Lista.setIndexFieldName(QStringLiteral("BALCO"));
}

QVector<FieldDef> ClassificacaoContas::CamposLista() {
    return {{QStringLiteral("BALCO"), FieldType::String, 21},
            {QStringLiteral("D_C"), FieldType::String, 1},
            {QStringLiteral("TITCO"), FieldType::String, 255},
            {QStringLiteral("SEQ_TCE"), FieldType::Integer, 0}};
}

Value ClassificacaoContas::NumeroTribunal(const QString& texto) {
    if (texto.trimmed().isEmpty()) return Value();
    const int n = StrToInt(texto);
    // The database keeps the number as a text of 10 characters: a longer one could never be written.
    if (QString::number(n).size() > kLarguraNumero)
        throw AppError(QStringLiteral("'%1' é longo demais para o número da conta do tribunal (até %2 "
                                      "caracteres).")
                           .arg(texto)
                           .arg(kLarguraNumero));
    return Value::integer(n);
}

// ---- The list ----

std::shared_ptr<DataTable> ClassificacaoContas::consultaLista(const QString& sql) {
    // The query joins the chart with every movement of the year: on a large database, or one that has
    // stopped answering, it takes long. It runs beside the window, which stays drawn and answers the
    // program's end meanwhile; its rows are its own, so that an end that does not wait for it leaves
    // it nothing of the window's to touch.
    return LoadTableAside(DM->Conexao, [conexao = &DM->Conexao, sql] { return conexao->openQuery(sql, {}); });
}

void ClassificacaoContas::carregaLista(const QString& sql) {
    preencheLista(*consultaLista(sql));
}

void ClassificacaoContas::preencheLista(const DataTable& aux) {
    Lista.close();
    Lista.setFields(CamposLista());
    Lista.open();
    Lista.emptyTable();
    if (!ordenadaPorCodigo(Lista)) Lista.setIndexFieldName(QStringLiteral("BALCO"));
    const int balco = aux.requireField(QStringLiteral("balco"));
    const int dc = aux.requireField(QStringLiteral("d_c"));
    const int titco = aux.requireField(QStringLiteral("titco"));
    const int seq = aux.requireField(QStringLiteral("seq_tce"));
    Lista.reserve(aux.recordCount());
    {
        // One load: the list is ordered by code once, when every row is in.
        DataTable::BulkLoad carga(Lista);
        for (int i = 0; i < aux.recordCount(); ++i) {
            const Row& r = aux.visibleRow(i);
            // The rows come in code order already; the index keeps the list in that order.
            Row linha(4);
            const QString b = r[balco].asString();
            if (!b.isEmpty()) linha[0] = Value::text(b);
            const QString d = r[dc].asString();
            if (!d.isEmpty()) linha[1] = Value::text(d);
            const QString t = r[titco].asString();
            if (!t.isEmpty()) linha[2] = Value::text(t);
            linha[3] = NumeroTribunal(r[seq].asString());
            Lista.appendLoaded(std::move(linha));
        }
    }
    Lista.first();
    reabreTabelasModulo(true);
}

void ClassificacaoContas::reabreTabelasModulo(bool vexaTambem) {
    reabrePorCodigo(DM->CdsConta);
    if (vexaTambem) reabrePorCodigo(DM->CdsContaVEXA);
}

bool ClassificacaoContas::temContasSinteticas() {
    return !DM->CdsConta.isEmpty();
}

// ---- The search ----

QString ClassificacaoContas::pesquisa(const QString& texto, bool porCodigo) {
    // The chart's columns hold Windows-1252 texts: a character outside that code page would reach them
    // as "?" and find something else (on a WIN1252 connection), or fail to convert (on UTF8).
    if (!CabeEmCp1252(texto))
        throw AppError(QStringLiteral("A pesquisa \"%1\" contém caracteres que o banco de dados não "
                                      "aceita (como letras de outros alfabetos ou símbolos gráficos). "
                                      "Digite o texto somente com letras, números e sinais comuns.")
                           .arg(texto));
    QString balco;
    // A code longer than BALCO is no account's: nothing to look for.
    if (porCodigo && texto.size() > kLarguraBalco) return balco;
    // The text typed is bound as a parameter: nothing in it can change the statement. It does not
    // stay behind in the data module's query once the search is over.
    struct LimpaParametros {
        ~LimpaParametros() { DM->QrAux.Params.clear(); }
    } limpa;
    ClientDataSet& achadas =
        porCodigo
            ? DM->Consulta(QStringLiteral("SELECT * FROM CONPLA_TCE WHERE BALCO = ?"), {Value::text(texto)})
            // The pattern ("%" + text + "%") may be wider than the column: a bound value must fit
            // the type the database gives the mark, hence the cast.
            : DM->Consulta(QStringLiteral("SELECT * FROM CONPLA_TCE WHERE TITCO LIKE CAST(? AS VARCHAR(%1))")
                               .arg(ClassificacaoContas::LarguraPesquisa + 2),
                           {Value::text(QStringLiteral("%") + texto + QStringLiteral("%"))});
    if (!achadas.isEmpty()) {
        achadas.first();
        balco = achadas.asString(QStringLiteral("balco"));
    }
    return balco;
}

int ClassificacaoContas::linhaDoCodigo(const QString& balco) const {
    for (int i = 0; i < Lista.recordCount(); ++i)
        if (Lista.visibleRow(i)[0].asString().startsWith(balco, Qt::CaseInsensitive)) return i;
    return -1;
}

// ---- Writing the court numbers ----

int ClassificacaoContas::aplicaAlteracoes(ClientDataSet& tabela, QVector<QVector<Value>>& atualizacoes) {
    int falhas = 0;
    const int seq = tabela.requireField(QStringLiteral("SEQ_TCE"));
    const int balco = tabela.requireField(QStringLiteral("BALCO"));
    for (const DataTable::Change& c : tabela.changes()) {
        // Only court numbers change in these tables; each change becomes one update keyed by the code.
        if (c.kind != DataTable::Change::Kind::Modified) {
            ++falhas;
            continue;
        }
        atualizacoes.append({c.current[seq], c.original[balco]});
    }
    return falhas;
}

int ClassificacaoContas::gravaNumeros() {
    try {
        // Each row's court number into the data module's tables, found by code.
        ClientDataSet* tabelas[] = {&DM->CdsConta, &DM->CdsContaVEXA};
        QHash<QString, int> posicoes[2];
        for (int t = 0; t < 2; ++t) {
            ClientDataSet& tab = *tabelas[t];
            // Storage order while the numbers go in, so that a post does not reorder the table.
            tab.setIndexFieldName(QString());
            const int b = tab.requireField(QStringLiteral("BALCO"));
            for (int i = tab.recordCount() - 1; i >= 0; --i)
                posicoes[t].insert(semBrancosFinais(tab.visibleRow(i)[b].asString()), i + 1);
        }
        const int campoSeq = Lista.requireField(QStringLiteral("SEQ_TCE"));
        for (int i = 0; i < Lista.recordCount(); ++i) {
            const Row& linha = Lista.visibleRow(i);
            const QString codigo = semBrancosFinais(linha[0].asString());
            const QString numero = linha[campoSeq].asString();
            for (int t = 0; t < 2; ++t) {
                auto it = posicoes[t].constFind(codigo);
                if (it == posicoes[t].constEnd()) continue;
                ClientDataSet& tab = *tabelas[t];
                tab.setRecNo(it.value());
                tab.edit();
                tab.setValue(QStringLiteral("SEQ_TCE"), numero.isEmpty() ? Value() : Value::text(numero));
                tab.post();
            }
        }
        // Both change logs in one transaction; every change is tried.
        QVector<QVector<Value>> atualizacoes;
        int falhas = aplicaAlteracoes(DM->CdsConta, atualizacoes);
        falhas += aplicaAlteracoes(DM->CdsContaVEXA, atualizacoes);
        // An update may wait for a row that another transaction has changed and not yet ended (another
        // workstation, the accounting system): the statements run beside the window, which stays drawn
        // and answers the program's end, and the lock timeout bounds the wait, past which that update
        // fails. What they use is theirs: the program's end does not wait for them.
        auto resultado = std::make_shared<int>(falhas);
        DM->Conexao.runAside([conexao = &DM->Conexao, transacao = Transacao,
                              atualizacoes = std::move(atualizacoes), resultado] {
            int& falhas = *resultado;
            if (!conexao->inTransaction()) conexao->startTransaction(transacao);
            for (const QVector<Value>& parametros : atualizacoes) {
                try {
                    // The account is gone, or the code is no longer a key, when no row changes.
                    if (conexao->execute(kAtualiza, parametros) != 1) ++falhas;
                } catch (const AppError&) {
                    ++falhas;
                }
            }
            if (falhas == 0) {
                try {
                    conexao->commit(transacao);
                } catch (const AppError&) {
                    falhas = 1;
                }
            }
            if (falhas > 0) conexao->rollback(transacao);
        });
        return *resultado;
    } catch (const AppError&) {
        // Nothing is left half-written.
        try {
            DM->Conexao.rollback(Transacao);
        } catch (const AppError&) {
        }
        throw;
    }
}

void ClassificacaoContas::desfaz() {
    DM->Conexao.rollback(Transacao); // does nothing when no transaction is open
}
