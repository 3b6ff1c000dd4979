#include "textfile.h"

#include "cp1252.h"
#include "errors.h"
#include "systemerrors.h"

namespace {
constexpr qsizetype kBufferSize = 1 << 16;

[[noreturn]] void fail(const QFile& file, const QString& what) {
    throw FileError(QStringLiteral("Erro de entrada/saída ao %1 o arquivo \"%2\": %3")
                        .arg(what, file.fileName(), FileErrorText(file)));
}
} // namespace

TextFileChannel::~TextFileChannel() {
    if (m_file.isOpen()) {
        m_file.write(m_buffer);
        m_file.close();
    }
}

void TextFileChannel::rewrite(const QString& nativePath) {
    if (m_file.isOpen()) close();
    m_file.setFileName(nativePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(m_file, QStringLiteral("criar"));
    m_buffer.clear();
    m_buffer.reserve(kBufferSize + 4096);
}

void TextFileChannel::writeLine(const QString& line) {
    if (!m_file.isOpen()) throw FileError(QStringLiteral("Erro de entrada/saída: nenhum arquivo aberto para escrita."));
    cp1252::encodeAppend(line, m_buffer);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= kBufferSize) flush();
}

void TextFileChannel::flush() {
    if (m_buffer.isEmpty()) return;
    if (m_file.write(m_buffer) != m_buffer.size()) {
        m_buffer.clear();
        fail(m_file, QStringLiteral("gravar"));
    }
    m_buffer.clear();
}

void TextFileChannel::close() {
    if (!m_file.isOpen()) return;
    try {
        flush();
    } catch (...) {
        m_file.close();
        throw;
    }
    if (!m_file.flush()) {
        m_file.close();
        fail(m_file, QStringLiteral("fechar"));
    }
    m_file.close();
}
