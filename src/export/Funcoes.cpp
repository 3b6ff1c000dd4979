#include "Funcoes.h"

#include "data/DataModule.h"
#include "platform/errors.h"
#include "platform/value.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Digitos = QVarLengthArray<char, 40>;

// Largest decimal exponent an extended-precision number reaches; a text beyond it is no number.
constexpr int MaiorExpoente = 4932;

enum class Metade { Par, LongeDoZero };

[[noreturn]] void erroNumero(QStringView texto) {
    throw AppError(NumberConversionError(texto));
}

// Rounds d[0..n) * 10^e to a whole multiple of 10^p and puts the quotient's digits (without leading
// zeros, empty for zero) into out. Ties go to the even quotient or away from zero as asked.
void arredondaEm(const char* d, qsizetype n, int e, int p, Metade modo, Digitos& out) {
    out.clear();
    if (n == 0) return;
    if (e >= p) {
        out.reserve(n + (e - p));
        out.append(d, n);
        for (int i = 0; i < e - p; ++i)
            out.append('0');
        return;
    }
    const qint64 corte = qint64(p) - e; // digits to drop from the right
    if (corte > n) return;              // what is dropped is below a tenth of the unit: rounds to zero
    const qsizetype mantidos = n - corte;
    const char primeiro = d[mantidos];
    bool sobe;
    if (modo == Metade::LongeDoZero) {
        sobe = primeiro >= '5';
    } else if (primeiro != '5') {
        sobe = primeiro > '5';
    } else {
        sobe = false;
        for (qsizetype i = mantidos + 1; i < n; ++i) {
            if (d[i] != '0') {
                sobe = true;
                break;
            }
        }
        if (!sobe) sobe = mantidos > 0 && ((d[mantidos - 1] - '0') & 1); // a tie: to the even quotient
    }
    out.append(d, mantidos);
    if (!sobe) return;
    qsizetype i = out.size() - 1;
    for (; i >= 0 && out[i] == '9'; --i)
        out[i] = '0';
    if (i >= 0)
        ++out[i];
    else
        out.insert(out.cbegin(), '1');
}

void arredondaEm(const Digitos& d, int e, int p, Metade modo, Digitos& out) {
    arredondaEm(d.constData(), d.size(), e, p, modo, out);
}

// Folding of rule "C" for the characters up to U+00FF; the others stay as they are.
constexpr std::array<char16_t, 256> tabelaTexto() {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = char16_t(i);
    t[0x0A] = t[0x0D] = t[u'&'] = u' ';
    t[u'\\'] = u'/';
    auto faixa = [&t](int de, int ate, char16_t vira) {
        for (int i = de; i <= ate; ++i)
            t[i] = vira;
    };
    faixa(0xC0, 0xC4, u'A');
    faixa(0xC7, 0xC7, u'C');
    faixa(0xC8, 0xCB, u'E');
    faixa(0xCC, 0xCF, u'I');
    faixa(0xD1, 0xD1, u'N');
    faixa(0xD2, 0xD6, u'O');
    faixa(0xD9, 0xDC, u'U');
    faixa(0xE0, 0xE4, u'a');
    faixa(0xE7, 0xE7, u'c');
    faixa(0xE8, 0xEB, u'e');
    faixa(0xEC, 0xEF, u'i');
    faixa(0xF1, 0xF1, u'n');
    faixa(0xF2, 0xF6, u'o');
    faixa(0xF9, 0xFC, u'u');
    return t;
}
constexpr std::array<char16_t, 256> TabelaTexto = tabelaTexto();

// Characters that rule "N" removes; a line break goes with the blanks, so that it never splits a line.
inline bool separador(char16_t c) {
    return c == u' ' || c == u'.' || c == u'/' || c == u'x' || c == u'X' || c == u'-' || c == u'\r' ||
           c == u'\n';
}

// A line break inside a text becomes a blank, so that it never splits a line.
inline char16_t semQuebra(char16_t c) { return c == u'\r' || c == u'\n' ? u' ' : c; }

QString formataDigitos(const QString& valor, int tamanho) {
    const char16_t* s = reinterpret_cast<const char16_t*>(valor.constData());
    const qsizetype n = valor.size();
    qsizetype mantidos = 0;
    for (qsizetype i = 0; i < n && mantidos < tamanho; ++i)
        if (!separador(s[i])) ++mantidos;
    QString out(tamanho, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    char16_t* p = o;
    for (qsizetype i = mantidos; i < tamanho; ++i)
        *p++ = u'0';
    for (qsizetype i = 0; i < n && p < o + tamanho; ++i)
        if (!separador(s[i])) *p++ = s[i];
    return out;
}

QString formataTexto(const QString& valor, int tamanho, bool dobra) {
    if (!dobra && valor.size() == tamanho && !valor.contains(u'\r') && !valor.contains(u'\n')) return valor;
    QString out(tamanho, Qt::Uninitialized);
    const char16_t* s = reinterpret_cast<const char16_t*>(valor.constData());
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = std::min<qsizetype>(valor.size(), tamanho);
    if (dobra) {
        for (qsizetype i = 0; i < n; ++i)
            o[i] = s[i] < 256 ? TabelaTexto[s[i]] : s[i];
    } else {
        std::transform(s, s + n, o, semQuebra);
    }
    std::fill(o + n, o + tamanho, u' ');
    return out;
}

QString formataValor(const QString& valor, int tamanho) {
    const NumeroBR numero = LeNumeroBR(valor.isEmpty() ? QStringView(u"0") : QStringView(valor));
    // A negative amount is written as its magnitude with the sign in front; the sign stays when the
    // magnitude rounds to zero.
    const bool sinal = numero.negativo && !numero.zero();

    Digitos dezMilesimos, centavos;
    arredondaEm(numero.digitos, numero.expoente, -4, Metade::Par, dezMilesimos);
    arredondaEm(dezMilesimos, 0, 2, Metade::Par, centavos);

    // "inteiros.cc" with at least one integer digit, "0" in front up to the width; the sign takes
    // the place of the first filling zero, or goes in front when there is none (the field grows,
    // as it does for a positive amount wider than the field).
    const qsizetype nd = centavos.size();
    const qsizetype inteiros = nd > 2 ? nd - 2 : 1;
    const qsizetype corpo = inteiros + 3;
    const qsizetype enchimento = std::max<qsizetype>(tamanho - corpo, 0);
    const bool sinalNaFrente = sinal && enchimento == 0;
    QString out(corpo + enchimento + (sinalNaFrente ? 1 : 0), Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    if (sinal) *p++ = u'-';
    for (qsizetype i = sinalNaFrente ? 0 : (sinal ? 1 : 0); i < enchimento; ++i)
        *p++ = u'0';
    const qsizetype faltam = nd < 3 ? 3 - nd : 0; // zeros before fewer than three digits
    qsizetype escritos = 0;
    auto poe = [&](char16_t c) {
        if (escritos == inteiros) *p++ = u'.';
        *p++ = c;
        ++escritos;
    };
    for (qsizetype i = 0; i < faltam; ++i)
        poe(u'0');
    for (qsizetype i = 0; i < nd; ++i)
        poe(char16_t(centavos[i]));
    return out;
}

} // namespace

QString NumeroBR::texto() const {
    if (zero()) return QStringLiteral("0");
    const qsizetype n = digitos.size();
    QString out;
    if (expoente >= 0) {
        out.reserve(1 + n + expoente);
        if (negativo) out.append(u'-');
        for (qsizetype i = 0; i < n; ++i)
            out.append(QChar(digitos[i]));
        out.append(QString(expoente, u'0'));
        return out;
    }
    // trailing zeros of the decimals are not written
    qsizetype ultimo = n;
    qint64 decimais = -qint64(expoente);
    while (decimais > 0 && digitos[ultimo - 1] == '0') {
        --ultimo;
        --decimais;
    }
    const qint64 inteiros = ultimo - decimais; // may be zero or negative
    out.reserve(3 + std::max<qint64>(ultimo, decimais + 1));
    if (negativo) out.append(u'-');
    if (inteiros <= 0) {
        out.append(u'0');
    } else {
        for (qsizetype i = 0; i < inteiros; ++i)
            out.append(QChar(digitos[i]));
    }
    if (decimais > 0) {
        out.append(u',');
        for (qint64 i = inteiros; i < 0; ++i)
            out.append(u'0');
        for (qsizetype i = std::max<qint64>(inteiros, 0); i < ultimo; ++i)
            out.append(QChar(digitos[i]));
    }
    return out;
}

NumeroBR LeNumeroBR(QStringView texto) {
    NumeroBR r;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n && texto[i] == u' ')
        ++i;
    if (i < n && (texto[i] == u'-' || texto[i] == u'+')) {
        r.negativo = texto[i] == u'-';
        ++i;
    }
    bool algumDigito = false;
    qint64 decimais = 0;
    auto digito = [&](char16_t c) {
        algumDigito = true;
        if (c != u'0' || !r.digitos.isEmpty()) r.digitos.append(char(c));
    };
    while (i < n && texto[i] >= u'0' && texto[i] <= u'9')
        digito(texto[i++].unicode());
    if (i < n && texto[i] == u',') {
        ++i;
        while (i < n && texto[i] >= u'0' && texto[i] <= u'9') {
            digito(texto[i++].unicode());
            ++decimais;
        }
    }
    if (!algumDigito) erroNumero(texto);
    qint64 expoente = 0;
    if (i < n && (texto[i] == u'E' || texto[i] == u'e')) {
        ++i;
        bool menos = false;
        if (i < n && (texto[i] == u'-' || texto[i] == u'+')) menos = texto[i++] == u'-';
        const qsizetype inicio = i;
        while (i < n && texto[i] >= u'0' && texto[i] <= u'9') {
            if (expoente < 1000000) expoente = expoente * 10 + (texto[i].unicode() - u'0');
            ++i;
        }
        if (i == inicio) erroNumero(texto);
        if (menos) expoente = -expoente;
    }
    while (i < n && texto[i] == u' ')
        ++i;
    if (i != n) erroNumero(texto);
    if (r.digitos.isEmpty()) return r; // zero ("-0" included: zero is not below zero)
    const qint64 e = expoente - decimais;
    if (r.digitos.size() + e - 1 > MaiorExpoente) erroNumero(texto);
    if (r.digitos.size() + e < -2 * MaiorExpoente) { // far below anything a rounding keeps
        r.digitos.clear();
        return r;
    }
    r.expoente = int(e);
    return r;
}

int LeInteiro(QStringView texto) {
    return StrToInt(texto);
}

QString Formata(const QString& tipo, const QString& valor, int tamanho) {
    if (tipo.size() != 1) return valor;
    return Formata(TipoCampo(tipo.front().unicode()), valor, tamanho);
}

QString Formata(TipoCampo tipo, const QString& valor, int tamanho) {
    const int largura = std::max(tamanho, 0);
    switch (char16_t(tipo)) { // a letter outside the type's list comes only from the text form
    case u'I':
    case u'D':
    case u'N':
        return formataDigitos(valor, largura);
    case u'C':
        return formataTexto(valor, largura, true);
    case u'S':
        return formataTexto(valor, largura, false);
    case u'V':
        return formataValor(valor, largura);
    default:
        return valor;
    }
}

QString Completa_brancos(const QString& texto, int tamanho) {
    if (texto.size() >= tamanho) return texto;
    QString out(tamanho, u' ');
    std::copy(texto.constData(), texto.constData() + texto.size(), out.data());
    return out;
}

QString Completa_zeros(const QString& texto, int tamanho) {
    if (texto.size() >= tamanho) return texto;
    QString out(tamanho, u'0');
    std::copy(texto.constData(), texto.constData() + texto.size(), out.data() + (tamanho - texto.size()));
    return out;
}

bool Ano_bissexto(int ano) {
    return ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0);
}

QString Ultimo_dia(const QString& mes, const QString& ano) {
    if (mes.size() != 2 || mes[0] < u'0' || mes[0] > u'1' || mes[1] < u'0' || mes[1] > u'9') return {};
    const int m = (mes[0].unicode() - u'0') * 10 + (mes[1].unicode() - u'0');
    switch (m) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return QStringLiteral("31");
    case 4:
    case 6:
    case 9:
    case 11:
        return QStringLiteral("30");
    case 2:
        return Ano_bissexto(LeInteiro(ano)) ? QStringLiteral("29") : QStringLiteral("28");
    default:
        return {};
    }
}

QString Busca_nivel_superior(const QString& conta) {
    ClientDataSet& tabela = DM->CdsConpla_tce;
    if (!tabela.findKey(conta)) return {};
    return tabela.value(QStringLiteral("NIVEL_SUPERIOR")).asString();
}

QString Arredonda(QStringView valor, int casas) {
    casas = std::clamp(casas, 0, 255);
    const NumeroBR numero = LeNumeroBR(valor);
    NumeroBR r;
    r.negativo = numero.negativo;
    if (numero.digitos.size() > 18) {
        Digitos dezoito;
        const int corte = int(numero.digitos.size() - 18);
        arredondaEm(numero.digitos, numero.expoente, numero.expoente + corte, Metade::Par, dezoito);
        arredondaEm(dezoito, numero.expoente + corte, -casas, Metade::LongeDoZero, r.digitos);
    } else {
        arredondaEm(numero.digitos, numero.expoente, -casas, Metade::LongeDoZero, r.digitos);
    }
    r.expoente = -casas;
    return r.texto();
}

long double Arredonda(long double valor, int casas) {
    if (!std::isfinite(valor) || valor == 0) return valor;
    casas = std::clamp(casas, 0, 255);
    // The 18 most significant digits, rounded by the C library (exactly, ties to even):
    // "[-]d.ddddddddddddddddde[+-]x"; the decimal point is whatever the locale writes.
    char escrito[64];
    std::snprintf(escrito, sizeof escrito, "%.17Le", valor);
    Digitos d;
    const char* p = escrito;
    const bool negativo = *p == '-';
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.append(*p);
    const int expoente = *p == 'e' ? std::atoi(p + 1) : 0;
    Digitos q;
    arredondaEm(d, expoente - (int(d.size()) - 1), -casas, Metade::LongeDoZero, q);
    if (q.isEmpty()) return 0.0L;
    // read back without a decimal point, so that no locale is involved
    std::string lido;
    lido.reserve(q.size() + 8);
    if (negativo) lido += '-';
    lido.append(q.constData(), q.size());
    lido += "e-" + std::to_string(casas);
    return std::strtold(lido.c_str(), nullptr);
}

QString FormataTamanhoKb(qint64 bytes) {
    const bool negativo = bytes < 0;
    const quint64 b = negativo ? 0 - quint64(bytes) : quint64(bytes);
    // thousandths of a kilobyte, halves away from zero
    const quint64 milesimos = (b / 1024) * 1000 + ((b % 1024) * 1000 + 512) / 1024;
    QString out;
    out.reserve(28);
    if (negativo && milesimos != 0) out.append(u'-');
    out.append(QString::number(milesimos / 1000));
    out.append(u',');
    const int frac = int(milesimos % 1000);
    out.append(QChar(u'0' + frac / 100));
    out.append(QChar(u'0' + frac / 10 % 10));
    out.append(QChar(u'0' + frac % 10));
    out.append(QLatin1String(" Kb"));
    return out;
}
