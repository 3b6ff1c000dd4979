#pragma once
// Pieces of the expense files' lines that the common builders leave out: checks whose texts name
// the row being written (its commitment number, its supplier's document).
#include "Geracao.h"

#include <functional>

namespace despesa {

using linha::Branco;
using linha::Coluna;

using TextoDaLinha = std::function<QString(const DataTable&)>;

// A check placed among the fields: when `descricao` gives a text for the current row, one validation
// entry with that DESCRICAO, the RESOLVER that `resolver` gives and the row's record number. Adds
// nothing to the line.
inline ItemLinha verificaLinha(Geracao& g, const QString& arquivoLog, TextoDaLinha descricao,
                               TextoDaLinha resolver) {
    return linha::bruto([&g, arquivoLog, descricao = std::move(descricao),
                         resolver = std::move(resolver)](const DataTable& t) {
        const QString d = descricao(t);
        if (!d.isEmpty()) g.Log(arquivoLog, d, resolver(t), t.recNo());
        return QString();
    });
}

// The check of a required value: DESCRICAO when the column's text is blank.
inline ItemLinha verificaVazio(Geracao& g, const QString& arquivoLog, const QString& coluna,
                               const QString& descricao, TextoDaLinha resolver) {
    return verificaLinha(
        g, arquivoLog,
        [c = Coluna(coluna), descricao](const DataTable& t) mutable {
            return Branco(c.texto(t)) ? descricao : QString();
        },
        std::move(resolver));
}

// RESOLVER of the expense files: the fixed text, the row's commitment number and ")".
inline TextoDaLinha resolverEmpenho(const QString& prefixo, const QString& colunaEmpenho) {
    return [prefixo, c = Coluna(colunaEmpenho)](const DataTable& t) mutable {
        return prefixo + c.texto(t) + QStringLiteral(")");
    };
}

const QString kResolverContas = QStringLiteral("MÓDULO CONTAS - EMPENHO - (EMPENHO N° ");

} // namespace despesa
