// The payment files of the month: the payments per commitment and day with the bank accounts they
// were paid from, the payroll commitments paid, and the amounts withheld per revenue account.
#include "Geracao.h"

#include "Funcoes.h"
#include "LinhaDespesa.h"
#include "data/DataModule.h"

#include <QHash>

#include <algorithm>
#include <vector>

using namespace linha;
using namespace despesa;

namespace {
// The fields of CDSPAG, in this order.
enum CampoPagamento {
    // Column positions in each Row appended to CDSPAG; they must follow the order in which
    // camposPagamento builds the fields, since rows are filled by index.
    cEmpresa,
    cAnoEmp,
    cCodLo,
    cNempg,
    cVaPag,
    cDtPag,
    cBanco1,
    // cDtEx skips the twelve columns of the four bank slots, three each, so slot n's bank sits at
    // cBanco1 + 3 * (n - 1): slot 4's bank is cBanco1 + 9 and its account cBanco1 + 11, just
    // before cDtEx.
    cDtEx = cBanco1 + 12,
    cDtJustif,
    // The column count, 6 + 12 + 2 = 20, is the size given to each Row.
    cTotalCampos
};
// Bank slots per payment; the offset of 12 given to cDtEx is 3 * kVagas and must change with it.
constexpr int kVagas = 4;

QVector<FieldDef> camposPagamento() {
    QVector<FieldDef> f = {
        {QStringLiteral("EMPRESA"), FieldType::Integer, 0}, {QStringLiteral("ANOEMP"), FieldType::String, 4},
        {QStringLiteral("CODLO"), FieldType::String, 6},    {QStringLiteral("NEMPG"), FieldType::String, 10},
        {QStringLiteral("VAPAG"), FieldType::Float, 0},     {QStringLiteral("DTPAG"), FieldType::String, 10}};
    // Each pass adds one slot's BANCO, AGENCIA and CONTA together, which gives the stride of 3
    // used by the merge and by vaga().
    for (int n = 1; n <= kVagas; ++n) {
        f.append({QStringLiteral("BANCO%1").arg(n), FieldType::String, 4});
        f.append({QStringLiteral("AGENCIA%1").arg(n), FieldType::String, 6});
        f.append({QStringLiteral("CONTA%1").arg(n), FieldType::String, 10});
    }
    // Lower-case names, as PAGAMENTO's campo(D, "dtex") and campo(D, "dtjustif") read them.
    f.append({QStringLiteral("dtex"), FieldType::String, 10});
    f.append({QStringLiteral("dtjustif"), FieldType::String, 10});
    return f;
}

// One payment of the merge: entity, unit, commitment number, commitment year and date.
struct Pagamento {
    // Null when the row's EMPRESA text is blank; otherwise its integer.
    Value empresa;
    QString anoEmp, codLo, nempg, dtPag;
    // The sum of VAPAG over every query row merged into this payment.
    double vaPag = 0;
    // Slots filled so far, 0 to kVagas; only indexes below vagas hold bank data.
    int vagas = 0;
    QString banco[kVagas], agencia[kVagas], conta[kVagas];
    bool semAgencia = false; // a bank account in its slots has no agency
};

// Orders payments by entity (null first, then as integers), then by unit, commitment, year and
// date compared as texts, so a commitment "10" sorts before "9".
bool chaveMenor(const Pagamento& a, const Pagamento& b) {
    if (a.empresa.isNull() != b.empresa.isNull()) return a.empresa.isNull();
    if (a.empresa.asInteger() != b.empresa.asInteger()) return a.empresa.asInteger() < b.empresa.asInteger();
    if (const int c = a.codLo.compare(b.codLo)) return c < 0;
    if (const int c = a.nempg.compare(b.nempg)) return c < 0;
    if (const int c = a.anoEmp.compare(b.anoEmp)) return c < 0;
    return a.dtPag.compare(b.dtPag) < 0;
}

// Sums the month's payment allocations per entity, commitment year, unit (power, organ and unit
// codes joined), commitment, date and bank account, for non-extra budget rows only. A payment paid
// from two accounts gives two rows, which the merge folds into one record. The placeholders take
// the month, then the year.
const QString kSql = QStringLiteral(
    "SELECT R.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,  B.PODER||B.ORGAO||B.UNIDADE AS "
    "UNIDADE,  A.NEMPG,R.DTLAN,C.BANCO,C.AGENCIA,  C.CONTA, SUM(R.VALOR) AS VAPAG FROM "
    "RATEIO_PAGAMENTO R  INNER JOIN DESPES A ON A.PKEMP = R.PKEMP  INNER JOIN DESDIS B ON B.FICHA = "
    "A.FICHA  INNER JOIN DESCON C ON C.CONTA = R.CONTA  WHERE B.EXTRA = 'N' AND EXTRACT(MONTH FROM "
    "R.DTLAN) = ? AND EXTRACT(YEAR FROM R.DTLAN) = ? GROUP BY R.EMPRESA, EXTRACT(YEAR FROM A.DATAE), "
    " B.PODER, B.ORGAO, B.UNIDADE, A.NEMPG, R.DTLAN,  C.BANCO, C.AGENCIA, C.CONTA  ORDER BY A.NEMPG, "
    "R.DTLAN, EXTRACT(YEAR FROM A.DATAE)");

// Merges the month's payment rows into one record per payment, fills `tabela` (CDSPAG) with them in
// key order and answers, per record, whether one of its bank accounts has no agency.
QVector<bool> mesclaPagamentos(Geracao& geracao, DataTable& tabela) {
    // The table is rebuilt with this layout on every run, and rows left by an earlier run are
    // emptied before any are loaded.
    tabela.close();
    tabela.setFields(camposPagamento());
    tabela.open();
    tabela.emptyTable();

    ClientDataSet& cds =
        DM->Consulta(DM->Cds, kSql, mesEAno(), [&geracao](ClientDataSet& c) { geracao.AbreConsulta(c); });
    // A cancel during the query returns no flags; agenciaVazia then finds no index in range and
    // adds no message.
    if (Cancelado == 1) return {};
    // An entity of "00" takes every entity; otherwise only rows with that EMPRESA are merged,
    // which is why PAGAMENTO asks for no further filter.
    if (Entidade != QStringLiteral("00"))
        cds.setFilterEquals(QStringLiteral("EMPRESA"), Entidade);
    else
        cds.clearFilter();

    const int qEmpresa = cds.requireField(QStringLiteral("EMPRESA"));
    const int qUnidade = cds.requireField(QStringLiteral("UNIDADE"));
    const int qNempg = cds.requireField(QStringLiteral("NEMPG"));
    const int qAno = cds.requireField(QStringLiteral("ANO_EMPENHO"));
    const int qDtlan = cds.requireField(QStringLiteral("DTLAN"));
    const int qBanco = cds.requireField(QStringLiteral("BANCO"));
    const int qAgencia = cds.requireField(QStringLiteral("AGENCIA"));
    const int qConta = cds.requireField(QStringLiteral("CONTA"));
    const int qVapag = cds.requireField(QStringLiteral("VAPAG"));

    // The cash bank, "000", is written as bank 9999 with agency 999999 instead of its own codes.
    const QString nove = QStringLiteral("9999");
    const QString noveAgencia = Formata(N, QStringLiteral("999999"), 6);
    std::vector<Pagamento> pagamentos;
    // Maps each key to an index into pagamentos rather than a pointer, since emplace_back may move
    // the vector's elements.
    QHash<QString, int> porChave;
    QString chave;
    for (cds.first(); !cds.eof(); cds.next()) {
        // A long month keeps the window answering; a cancel ends the merge.
        geracao.Bombeia();
        if (Cancelado == 1) return {};
        // The key as the table holds it: each text cut to its field's size.
        const QString empresa = cds.value(qEmpresa).asString();
        const QString codLo = cds.value(qUnidade).asString().left(6);
        const QString nempg = cds.value(qNempg).asString().left(10);
        const QString anoEmp = cds.value(qAno).asString().left(4);
        const QString dtPag = cds.value(qDtlan).asString().left(10);
        chave.clear();
        // The 0x1f separator keeps the parts from running together: without it, unit "1" with
        // commitment "23" and unit "12" with commitment "3" would give the same key.
        chave.append(empresa).append(u'\x1f').append(codLo).append(u'\x1f').append(nempg).append(u'\x1f');
        chave.append(anoEmp).append(u'\x1f').append(dtPag);

        const auto achado = porChave.constFind(chave);
        Pagamento* p;
        if (achado != porChave.constEnd()) {
            // A repeated key only adds its amount here and, below, its bank account to the next
            // free slot.
            p = &pagamentos[static_cast<size_t>(achado.value())];
            p->vaPag += cds.value(qVapag).asFloat();
        } else {
            porChave.insert(chave, static_cast<int>(pagamentos.size()));
            pagamentos.emplace_back();
            p = &pagamentos.back();
            // A blank entity becomes a null Value, which chaveMenor sorts before every numbered
            // entity.
            p->empresa = empresa.trimmed().isEmpty() ? Value() : Value::integer(LeInteiro(empresa));
            p->anoEmp = anoEmp;
            p->codLo = codLo;
            p->nempg = nempg;
            p->dtPag = dtPag;
            p->vaPag = cds.value(qVapag).asFloat();
        }
        // The first empty slot takes the row's bank account; with four slots filled, only the amount counts.
        if (p->vagas == kVagas) continue;
        const int n = p->vagas++;
        const QString banco = cds.value(qBanco).asString();
        const QString agencia = cds.value(qAgencia).asString();
        const bool caixa = banco == QStringLiteral("000");
        p->banco[n] = caixa ? nove : Formata(N, banco, 4);
        p->agencia[n] = caixa ? noveAgencia : Formata(N, agencia, 6);
        p->conta[n] = Formata(C, cds.value(qConta).asString(), 10);
        // Only a non-cash account with a blank agency is flagged; cash rows take the 999999 agency
        // and never are.
        if (!caixa && Branco(agencia)) p->semAgencia = true;
    }

    // The records are sorted through a vector of their indexes, so pagamentos itself is never
    // reordered.
    std::vector<int> ordem(pagamentos.size());
    for (size_t i = 0; i < ordem.size(); ++i)
        ordem[i] = static_cast<int>(i);
    std::sort(ordem.begin(), ordem.end(),
              [&](int a, int b) { return chaveMenor(pagamentos[a], pagamentos[b]); });

    // Flags are appended in the same order as the rows, so flag i belongs to the table's record i
    // + 1; agenciaVazia relies on this.
    QVector<bool> semAgencia;
    semAgencia.reserve(static_cast<qsizetype>(ordem.size()));
    tabela.reserve(static_cast<qsizetype>(ordem.size()));
    // The table may keep a filter from the previous run: the rows are filtered once, at the end.
    DataTable::BulkLoad carga(tabela);
    for (int i : ordem) {
        geracao.Bombeia();
        if (Cancelado == 1) return {};
        const Pagamento& p = pagamentos[static_cast<size_t>(i)];
        // Columns of unused slots keep the Row's default values; vaga() treats an empty bank text
        // as an empty slot.
        Row r(cTotalCampos);
        r[cEmpresa] = p.empresa;
        r[cAnoEmp] = Value::text(p.anoEmp);
        r[cCodLo] = Value::text(p.codLo);
        r[cNempg] = Value::text(p.nempg);
        r[cVaPag] = Value::real(p.vaPag);
        r[cDtPag] = Value::text(p.dtPag);
        for (int n = 0; n < p.vagas; ++n) {
            r[cBanco1 + 3 * n] = Value::text(p.banco[n]);
            r[cBanco1 + 3 * n + 1] = Value::text(p.agencia[n]);
            r[cBanco1 + 3 * n + 2] = Value::text(p.conta[n]);
        }
        // Both dtex and dtjustif repeat the payment date.
        r[cDtEx] = Value::text(p.dtPag);
        r[cDtJustif] = Value::text(p.dtPag);
        tabela.appendLoaded(std::move(r));
        semAgencia.append(p.semAgencia);
    }
    return semAgencia;
}

// Bank slot n (2 to 4) of a payment: blanks when it is empty.
ItemLinha vaga(int n) {
    // Column of slot n's bank: for n = 2 it is cBanco1 + 3, with the agency and account at + 1 and
    // + 2.
    const int banco = cBanco1 + 3 * (n - 1);
    const QString vazia = Formata(C, QString(), 4) + Formata(C, QString(), 6) + Formata(C, QString(), 10);
    // The width is the three fields of one slot, 4 + 6 + 10 = 20.
    return bruto(4 + 6 + 10, [banco, vazia](const DataTable& t) {
        const QString b = t.value(banco).asString();
        // An empty bank marks an unused slot, written as text blanks in all three fields instead
        // of being formatted as numbers.
        if (b.isEmpty()) return vazia;
        return Formata(N, b, 4) + Formata(N, t.value(banco + 1).asString(), 6) +
               Formata(C, t.value(banco + 2).asString(), 10);
    });
}
} // namespace

void Geracao::PAGAMENTO() {
    QVector<bool> semAgencia;
    ArquivoExportacao a;
    a.nome = QStringLiteral("Pagamto.txt");
    a.fonte = ArquivoExportacao::Fonte::Tabela;
    a.tabela = &CDSPAG;
    a.filtro = ArquivoExportacao::Filtro::Nenhum; // the merge has taken only the entity's rows
    // prepara runs the merge and keeps its flags in semAgencia, a local that agenciaVazia also
    // reads by reference, so both lambdas are only usable while PAGAMENTO is inside Escreve.
    a.prepara = [this, &semAgencia] { semAgencia = mesclaPagamentos(*this, CDSPAG); };
    // The file names no agency for an account without one ("000000"): the court refuses such a
    // payment, so the accountant is told.
    auto agenciaVazia = [&semAgencia](const DataTable& t) {
        // recNo() counts from 1, so record 1 reads flag 0; an index outside the vector, as after a
        // cancelled merge, gives no message.
        const int i = t.recNo() - 1;
        return i >= 0 && i < semAgencia.size() && semAgencia[i]
                   ? QStringLiteral("NUMERO DA AGÊNCIA NÃO PODE SER VAZIO")
                   : QString();
    };
    a.linha = cabecaDespesa("NEMPG", "ANOEMP", "CODLO");
    a.linha += {
        campo(V, "VAPAG", 16),
        campo(D, "DTPAG", 8),
        verificaLinha(agenciaVazia, resolverEmpenho(kResolverContas, QStringLiteral("NEMPG"))),
        campo(N, "BANCO1", 4),
        campo(N, "AGENCIA1", 6),
        campo(C, "CONTA1", 10),
        vaga(2),
        vaga(3),
        vaga(4),
        campo(D, "dtex", 8),
        campo(D, "dtjustif", 8),
    };
    Escreve(a);
    // The table is closed only when the run was not cancelled.
    if (Cancelado == 0) CDSPAG.close();
}

void Geracao::FOLHA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Folha.txt");
    // Lists, once each, the payroll liquidations (category starting "3.1", positive VADEM) whose
    // payment allocation falls in the month, month then year as placeholders. The CASE turns the
    // reference month into two digits, e.g. 3 into "03", and the description is the commitment's
    // first 120 characters.
    a.sql = QStringLiteral(
        "SELECT DISTINCT B.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, "
        "B.PODER||B.ORGAO||B.UNIDADE AS UNIDADE, A.NEMPG AS EMPENHO, V.VADEM AS VLR_FOLHA, EXTRACT(YEAR "
        "FROM V.DATAE) AS ANO_REF, CASE EXTRACT(MONTH FROM V.DATAE) WHEN 1 THEN '01' WHEN 2 THEN '02' "
        "WHEN 3 THEN '03' WHEN 4 THEN '04' WHEN 5 THEN '05' WHEN 6 THEN '06' WHEN 7 THEN '07' WHEN 8 "
        "THEN '08' WHEN 9 THEN '09' WHEN 10 THEN '10' WHEN 11 THEN '11' WHEN 12 THEN '12' END AS "
        "MES_REF, CAST(SUBSTRING(A.PRODU FROM 1 FOR 120) AS VARCHAR(120)) AS DESC_FOLHA, R.DTLAN AS "
        "PAG_EMPENHO FROM VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = V.PKEMP INNER JOIN DESDIS B ON "
        "B.FICHA = A.FICHA INNER JOIN DESSUB D ON D.PKEMP = V.PKEMP AND D.NUMLIQ = V.NUMSUB INNER JOIN "
        "RATEIO_PAGAMENTO R ON R.PKEMP = V.PKEMP AND R.NUMSUB = D.NUMSUB WHERE V.VADEM > 0 AND "
        "SUBSTRING(B.CATEC FROM 1 FOR 3) = '3.1' AND EXTRACT(MONTH FROM r.dtlan) = ? AND EXTRACT(YEAR "
        "FROM r.dtlan) = ?");
    a.parametros = mesEAno();
    a.linha = cabecaDespesa("EMPENHO");
    a.linha += {
        campo(N, "ANO_REF", 4),
        campo(N, "MES_REF", 2),
        campo(V, "VLR_FOLHA", 16),
        campo(C, "DESC_FOLHA", 120),
        vazio(N, 16),
        campo(D, "PAG_EMPENHO", 8),
    };
    Escreve(a);
}

void Geracao::RETEMP() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Retemp.txt");
    // Sums the amounts withheld per entity, commitment year, unit, commitment, payment date and
    // revenue account (BALCO), for non-extra budget rows paid in the month, leaving out
    // allocations whose cheqn contains DESCON.
    a.sql = QStringLiteral(
        "SELECT R.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,  B.PODER||B.ORGAO||B.UNIDADE AS "
        "UNIDADE, R.NEMPG AS EMPENHO, C.BALCO AS conta,  SUM(DES.VALOR) AS VLR_RET, R.DTLAN AS DT_PAG "
        "FROM DESCSUB DES INNER JOIN RATEIO_PAGAMENTO R ON R.PKEMP = DES.PKEMP AND R.numsub = DES.NUMSUB "
        "INNER JOIN DESPES A ON A.PKEMP = R.PKEMP INNER JOIN DESDIS B ON B.FICHA = A.FICHA INNER JOIN "
        "RECDIS C ON C.FICHA = DES.FICHA WHERE B.EXTRA = 'N' AND EXTRACT(MONTH FROM R.DTLAN) = ? AND "
        "EXTRACT(YEAR FROM R.DTLAN) =  ? AND R.cheqn NOT LIKE '%DESCON%' GROUP BY R.EMPRESA, "
        "EXTRACT(YEAR FROM A.DATAE), B.PODER, B.ORGAO, B.UNIDADE, R.NEMPG, R.DTLAN, C.BALCO");
    a.parametros = mesEAno();
    a.linha = cabecaDespesa("EMPENHO");
    a.linha += {
        campo(N, "ANO_EMPENHO", 4),
        campo(C, "CONTA", 34),
        campo(V, "VLR_RET", 16),
        campo(N, "DT_PAG", 8),
    };
    Escreve(a);
}
