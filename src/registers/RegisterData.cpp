/*
 * Converts register values between table and text. FormataNumero renders a number through a
 * "positive;negative" format with Brazilian separators. TextoExibicao and TextoEdicao give a
 * value's text for the grid and the editor, and ValorDoTexto reads typed text back by field type.
 * CopiaParaMemoria rebuilds a scratch table from the working table through that text round trip.
 * SalvaRegistro chains it with RegravaRegistro.
 */
#include "RegisterData.h"

#include "RegisterFiles.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/value.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Only these two types take a display format; other values show by their plain text.
bool ehReal(FieldType t) {
    return t == FieldType::Float || t == FieldType::Decimal;
}

// "1234567.89" -> "1.234.567,89"
QString separadoresBrasileiros(const QString& numero, bool agrupa) {
    const qsizetype ponto = numero.indexOf(u'.');
    QString inteiro = ponto < 0 ? numero : numero.left(ponto);
    const QString fracao = ponto < 0 ? QString() : numero.mid(ponto + 1);
    // Dots go in from the right every third digit: "1234567" gets one at 4, then at 1, giving
    // "1.234.567". The loop stops before a leading dot.
    if (agrupa)
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
            inteiro.insert(i, u'.');
    return fracao.isEmpty() ? inteiro : inteiro + u',' + fracao;
}
} // namespace

QString FormataNumero(const QString& formato, double valor) {
    const QStringList secoes = formato.split(u';');
    QString secao = secoes.value(0);
    bool sinalNaSecao = false;
    // The negative section is used only when present and non-empty, and it then carries its own
    // sign. With "#,0.00" alone, -3 becomes "-3,00" by the prepend below.
    if (valor < 0 && secoes.size() > 1 && !secoes[1].isEmpty()) {
        secao = secoes[1];
        sinalNaSecao = true;
    }
    static const QRegularExpression corpoRe(QStringLiteral("[#0.,]+"));
    const QRegularExpressionMatch m = corpoRe.match(secao);
    // A section without placeholders is returned as literal text, whatever the value.
    if (!m.hasMatch()) return secao;
    const QString corpo = m.captured();
    const qsizetype ponto = corpo.indexOf(u'.');
    // The decimal places are the zeros after the point: "0.00" gives 2 and "0.0#" gives 1.
    const int decimais = ponto < 0 ? 0 : static_cast<int>(corpo.mid(ponto + 1).count(u'0'));
    const bool negativo = valor < 0;
    // Grouping happens only when a comma stands before the point.
    QString numero = separadoresBrasileiros(QString::number(std::fabs(valor), 'f', decimais),
                                            corpo.left(ponto < 0 ? corpo.size() : ponto).contains(u','));
    if (negativo && !sinalNaSecao) numero.prepend(u'-');
    // Text around the placeholders is kept: "R$ #,0.00" with 1500.5 gives "R$ 1.500,50".
    return secao.left(m.capturedStart()) + numero + secao.mid(m.capturedEnd());
}

QString TextoExibicao(const FieldDef& campo, const Value& valor, const QString& formato) {
    if (valor.isNull()) return {};
    if (ehReal(campo.type) && !formato.isEmpty()) return FormataNumero(formato, valor.asFloat());
    return valor.asString();
}

QString TextoEdicao(const FieldDef&, const Value& valor) {
    return valor.asString();
}

Value ValorDoTexto(const FieldDef& campo, const QString& texto) {
    const QString t = texto.trimmed();
    switch (campo.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        // Text fields test the untrimmed text, so spaces alone are stored as text, cut to the
        // width when the field has one.
        if (texto.isEmpty()) return {};
        return Value::text(campo.width > 0 ? texto.left(campo.width) : texto);
    case FieldType::Integer: {
        if (t.isEmpty()) return {};
        return Value::integer(StrToInt(texto));
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        if (t.isEmpty()) return {};
        // Decimal comma, no thousands separators: "1.500" is refused rather than read as 1,5.
        return Value::real(StrToFloat(texto));
    }
    case FieldType::Date: {
        // A mask with nothing typed leaves only its slashes and blanks.
        if (QString(t).remove(u'/').remove(u'_').trimmed().isEmpty()) return {};
        const QDate d = StrToDate(t);
        // The message quotes the text as typed, not the trimmed one.
        if (!d.isValid()) throw AppError(QStringLiteral("'%1' não é uma data válida").arg(texto));
        return Value::date(d);
    }
    default:
        return texto.isEmpty() ? Value() : Value::text(texto);
    }
}

void CopiaParaMemoria(const DataTable& origem, DataTable& memoria, const QStringList& copiaTipada) {
    // Close, open and emptyTable leave the scratch table without records, whatever an earlier save
    // left in it.
    memoria.close();
    memoria.open();
    memoria.emptyTable();
    const QVector<FieldDef>& campos = memoria.fields();
    QVector<int> deOrigem(campos.size());
    QVector<bool> tipado(campos.size());
    for (int f = 0; f < campos.size(); ++f) {
        // Each scratch field is matched by name to a source column once, before any row is copied.
        // The copiaTipada test ignores case.
        deOrigem[f] = origem.requireField(campos[f].name);
        tipado[f] = copiaTipada.contains(campos[f].name, Qt::CaseInsensitive);
    }
    for (int i = 0; i < origem.recordCount(); ++i) {
        const Row& linha = origem.visibleRow(i);
        memoria.append();
        for (int f = 0; f < campos.size(); ++f) {
            const Value& v = linha[deOrigem[f]];
            // A null source value is skipped, leaving that field of the appended record empty.
            if (v.isNull()) continue;
            // Other fields pass through their text and ValorDoTexto, so the scratch field's type
            // decides the stored value and its width cuts long text.
            memoria.setValue(f, tipado[f] ? v : ValorDoTexto(campos[f], v.asString()));
        }
        memoria.post();
    }
}

void SalvaRegistro(const DataTable& origem, DataTable& memoria, const QString& arquivo,
                   const QStringList& copiaTipada, const TravaRegistro* trava) {
    CopiaParaMemoria(origem, memoria, copiaTipada);
    RegravaRegistro(memoria, arquivo, trava);
    // Reached only when the rewrite returns; an exception from RegravaRegistro leaves the scratch
    // table open.
    memoria.close();
}
