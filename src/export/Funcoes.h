#pragma once
// Utility functions of the export files: the field formatter Formata and its helpers (filling to a
// width, month ends, parent accounts, decimal rounding), and the readers of number texts.
//
// Numbers are read in the fixed Brazilian form whatever the machine's locale: decimal ",", no
// thousands separator, optional sign and exponent ("E"), blanks allowed around the number. Every
// rounding works on the decimal digits of the text, never through binary floating point.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// A number read from its text: sign, decimal digits and a power of ten, exact.
// Its value is (negativo ? -1 : 1) * digitos * 10^expoente; digitos has no leading zeros and is
// empty for zero.
struct NumeroBR {
    bool negativo = false;
    QVarLengthArray<char, 40> digitos;
    int expoente = 0;

    bool zero() const { return digitos.isEmpty(); }
    // The number in general form: no trailing zeros, "," before the decimals, "-" when negative
    // and not zero ("12,5", "-3", "0").
    QString texto() const;
};

// Reads a number in Brazilian form; raises AppError with the platform's conversion error
// (NumberConversionError) when the text is not such a number (letters, only blanks, "." as decimal separator,
// a thousands separator, or a magnitude beyond 1E+4932).
NumeroBR LeNumeroBR(QStringView texto);
// Reads a whole number (blanks around it allowed); raises AppError with the platform's conversion
// error (IntegerConversionError) when the text is not one.
int LeInteiro(QStringView texto);

// The type of a field of an export line, named by its letter: I, D, N (digits, codes, dates:
// separators removed, cut on the right, zeros on the left), C (text with accents folded, blanks on
// the right, cut), S (text as it is, blanks on the right, cut), V (amount with two decimals and "."
// before them, zeros on the left, a negative amount's "-" in place of the first zero, never cut).
enum class TipoCampo : char16_t { I = u'I', D = u'D', N = u'N', C = u'C', S = u'S', V = u'V' };

// One field of an export line, of the given type and width.
// V raises AppError when the value is not a number (see LeNumeroBR).
QString Formata(TipoCampo tipo, const QString& valor, int tamanho);
// The same with the type given as its letter; any other text gives the value unchanged.
QString Formata(const QString& tipo, const QString& valor, int tamanho);

// The text with blanks appended until it is tamanho long; never cut.
QString Completa_brancos(const QString& texto, int tamanho);
// The text with "0" prepended until it is tamanho long; never cut.
QString Completa_zeros(const QString& texto, int tamanho);

// The last day ("28" to "31") of the month given as two digits; empty for any other month text.
// For "02" the year is read as an integer (AppError when it is not one).
QString Ultimo_dia(const QString& mes, const QString& ano);
bool Ano_bissexto(int ano);

// The parent account of an account: NIVEL_SUPERIOR of the account's row in the data module's
// parent-account table CdsConpla_tce (indexed on BALCO), or empty when the account is not there.
// Moves the table's current row.
QString Busca_nivel_superior(const QString& conta);

// The value rounded to casas decimals (0 to 255), halves away from zero, after first keeping its
// 18 most significant digits (halves to even).
// Exact form: the number text in Brazilian form in, the rounded number in general form out
// ("0,13", "-3", "0"); raises AppError as LeNumeroBR.
QString Arredonda(QStringView valor, int casas);
// The same rounding for an extended-precision value; the decimal digits of the value decide.
long double Arredonda(long double valor, int casas);

// A file size for the list of files written: bytes / 1024 with 3 decimals, halves away from zero,
// "," before the decimals, then " Kb" ("1,500 Kb").
QString FormataTamanhoKb(qint64 bytes);
