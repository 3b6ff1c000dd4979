#pragma once
// What the expense files' lines share: the head that names the commitment, and the RESOLVER that
// sends the accountant to it.
#include "Geracao.h"

namespace despesa {

// RESOLVER of the expense files: the fixed text, the row's commitment number and ")".
inline Resolver resolverEmpenho(const QString& prefixo, const QString& colunaEmpenho) {
    return Resolver(prefixo, colunaEmpenho);
}

const QString kResolverContas = QStringLiteral("MÓDULO CONTAS - EMPENHO - (EMPENHO N° ");

// The head of an expense line: "00000", the commitment's year, its unit and its number.
inline LayoutLinha cabecaDespesa(const char* empenho, const char* ano = "ANO_EMPENHO",
                                 const char* unidade = "UNIDADE") {
    using namespace linha;
    return {literal(QStringLiteral("00000")), campo(N, ano, 4), campo(N, unidade, 6), campo(C, empenho, 10)};
}

} // namespace despesa
