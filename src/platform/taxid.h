#pragma once
// Validity tests of Brazilian taxpayer numbers: CPF (persons, 11 digits) and CNPJ (companies,
// 14 digits), by the published modulus-11 check-digit rule.
//
// Both tests read the text as typed: digits, blanks and the mask characters ".", "-", "/", "_" are
// allowed; any other character makes it invalid. A text of allowed characters without a digit is
// accepted (nothing was typed). Otherwise its digits, in order, must be exactly 11 (CPF) or 14 (CNPJ),
// not all the same digit, and end in the two check digits of the others.
#include <QStringView>

bool CpfValido(QStringView texto);
bool CnpjValido(QStringView texto);

// The check components of the generator window.
class TEvCheckCPF {
  public:
    bool Valida(QStringView texto) const { return CpfValido(texto); }
};

class TEvCheckCNPJ {
  public:
    bool Valida(QStringView texto) const { return CnpjValido(texto); }
};
