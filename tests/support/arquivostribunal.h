#pragma once
// The 32 export files in the order a run writes them, as the court's record layouts list them: the
// 6 annual generators, then the 26 monthly ones. For each: the generator, its file, whether it
// belongs to the annual group, the length of its lines without CR LF (0 for a file that is always
// written without lines; an amount wider than its field makes a line longer) and its method.
// Written out here, not taken from the program, so that the tests hold the program to it.
#include "export/Geracao.h"

struct ArquivoTribunal {
    const char* metodo;
    const char* arquivo;
    bool anual;
    int comprimento;
    void (Geracao::*executa)();
};

inline const ArquivoTribunal kArquivosTribunal[] = {
    {"ORCAMTO", "Orcamto.txt", true, 64, &Geracao::ORCAMTO},
    {"UNIORC", "Uniorc.txt", true, 111, &Geracao::UNIORC},
    {"PROJAT", "Projat.txt", true, 353, &Geracao::PROJAT},
    {"ITEMREC", "Itemrec.txt", true, 30, &Geracao::ITEMREC},
    {"DOTACAO", "Dotacao.txt", true, 58, &Geracao::DOTACAO},
    {"PROGRAMA", "Programa.txt", true, 369, &Geracao::PROGRAMA},
    {"UNIDADE", "Unidade.txt", false, 373, &Geracao::UNIDADE},
    {"ORDENADO", "Ordenado.txt", false, 211, &Geracao::ORDENADO},
    {"CONTA", "Contas.txt", false, 175, &Geracao::CONTA},
    {"MOVFUN", "MovFun.txt", false, 94, &Geracao::MOVFUN},
    {"UNIORC_MES", "Uniorc.txt", false, 111, &Geracao::UNIORC_MES},
    {"PROJAT_MES", "Projat.txt", false, 354, &Geracao::PROJAT_MES},
    {"MOVDOT", "MovDot.txt", false, 95, &Geracao::MOVDOT},
    {"EMENTA", "Ementa.txt", false, 0, &Geracao::EMENTA},
    {"PROGRAMA_MENSAL", "Programa.txt", false, 369, &Geracao::PROGRAMA_MENSAL},
    {"MOVCON", "MovCon.txt", false, 77, &Geracao::MOVCON},
    {"CONCILIA", "Concilia.txt", false, 103, &Geracao::CONCILIA},
    {"EMPENHO", "Empenho.txt", false, 935, &Geracao::EMPENHO},
    {"LIQUIDA", "Liquida.txt", false, 58, &Geracao::LIQUIDA},
    {"PAGAMENTO", "Pagamto.txt", false, 145, &Geracao::PAGAMENTO},
    {"NOTA", "Nota.txt", false, 274, &Geracao::NOTA},
    {"RECIBOS", "Recibos.txt", false, 0, &Geracao::RECIBOS},
    {"BILHETES", "Bilhete.txt", false, 361, &Geracao::BILHETES},
    {"FOLHA", "Folha.txt", false, 191, &Geracao::FOLHA},
    {"DIARIAS", "Diarias.txt", false, 263, &Geracao::DIARIAS},
    {"DIVERSO", "Diverso.txt", false, 0, &Geracao::DIVERSO},
    {"ESTORNO", "Estorno.txt", false, 176, &Geracao::ESTORNO},
    {"RETEMP", "Retemp.txt", false, 87, &Geracao::RETEMP},
    {"FUNDADA", "Fundada.txt", false, 90, &Geracao::FUNDADA},
    {"MOVDIV", "Movdiv.txt", false, 0, &Geracao::MOVDIV},
    {"LANCADA", "Lancada.txt", false, 31, &Geracao::LANCADA},
    {"LEGISLACAO", "Legisla.txt", false, 54, &Geracao::LEGISLACAO},
};
