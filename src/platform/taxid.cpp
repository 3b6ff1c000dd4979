#include "taxid.h"

namespace {

// The check digit of d[0..n) with weights counting down from `peso` and wrapping from 2 back to 9
// (CNPJ) or without wrapping (CPF, whose weights never reach 2 before the end).
int digitoVerificador(const int* d, int n, int peso) {
    int soma = 0;
    for (int i = 0; i < n; ++i) {
        soma += d[i] * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Collects the digits of a text of allowed characters into d (at most `maximo`, counting beyond).
// Returns -1 when a character is not allowed, else the number of digits.
int digitos(QStringView texto, int* d, int maximo) {
    int n = 0;
    for (const QChar ch : texto) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9') {
            if (n < maximo) d[n] = c - u'0';
            ++n;
        } else if (c != u' ' && c != u'.' && c != u'-' && c != u'/' && c != u'_') {
            return -1;
        }
    }
    return n;
}

bool valido(QStringView texto, int tamanho, int peso1, int peso2) {
    int d[14];
    const int n = digitos(texto, d, tamanho);
    if (n < 0) return false;
    if (n == 0) return true;
    if (n != tamanho) return false;
    bool repetido = true;
    for (int i = 1; i < n && repetido; ++i)
        repetido = d[i] == d[0];
    if (repetido) return false;
    return digitoVerificador(d, n - 2, peso1) == d[n - 2] && digitoVerificador(d, n - 1, peso2) == d[n - 1];
}

} // namespace

bool CpfValido(QStringView texto) {
    return valido(texto, 11, 10, 11);
}

bool CnpjValido(QStringView texto) {
    return valido(texto, 14, 5, 6);
}
