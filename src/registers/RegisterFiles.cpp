#include "RegisterFiles.h"

#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/paths.h"
#include "platform/systemerrors.h"
#include "platform/wholefile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FieldDef texto(const char* name, int width) {
    return {QString::fromLatin1(name), FieldType::String, width};
}
FieldDef inteiro(const char* name) {
    return {QString::fromLatin1(name), FieldType::Integer, 0};
}
FieldDef real(const char* name) {
    return {QString::fromLatin1(name), FieldType::Float, 0};
}
FieldDef data(const char* name) {
    return {QString::fromLatin1(name), FieldType::Date, 0};
}
} // namespace

QVector<FieldDef> CamposUnidade() {
    return {texto("CNPJ", 18),       texto("NOME", 100),       inteiro("DDD"),
            inteiro("TELEFONE"),     inteiro("FAX"),           texto("TIPO_LOGRADOURO", 3),
            texto("LOGRADOURO", 40), texto("COMPLEMENTO", 20), texto("BAIRRO", 30),
            texto("NUMERO", 6),      inteiro("CEP"),           real("PERC_PESSOAL"),
            real("PERC_EDUCACAO"),   texto("EMAIL", 60),       texto("SITE", 60)};
}

QVector<FieldDef> CamposOrdenador() {
    return {texto("CPF", 11),          data("DATA_INICIO"), data("DATA_FINAL"),    texto("MATRICULA", 10),
            texto("CODIGO_CARGO", 10), texto("NOME", 50),   texto("TIPO_LOGR", 3), texto("LOGRADOURO", 40),
            texto("COMPLEMENTO", 20),  texto("BAIRRO", 30), texto("NUMERO", 6),    inteiro("CEP"),
            inteiro("TIPO_CARGO")};
}

QVector<FieldDef> CamposLegislacao() {
    return {texto("ARQUIVO", 30), inteiro("TIPO"), texto("LEI", 16)};
}

QVector<FieldDef> CamposFundada() {
    return {inteiro("EMPRESA"),        texto("LEI_AUT_DIVIDA", 10), data("DTLEI"),
            real("VALOR_AUT_LEI"),     texto("NUM_CONTRATO", 16),   real("VALOR_CONTRATO"),
            inteiro("ESPECIE_DIVIDA"), texto("CPF_CNPJ", 14)};
}

QVector<FieldDef> CamposElenco() {
    return {inteiro("SEQ"), texto("CONTA", 34), texto("DESCRICAO", 150), texto("ULT_NIVEL", 5)};
}

QVector<FieldDef> CamposRegistro(const QString& arquivo) {
    const QString nome = arquivo.toUpper();
    if (nome == ArquivoUnidade) return CamposUnidade();
    if (nome == ArquivoOrdenador) return CamposOrdenador();
    if (nome == ArquivoLegislacao) return CamposLegislacao();
    if (nome == ArquivoFundada) return CamposFundada();
    return {};
}

QString CaminhoRegistro(const QString& arquivo) {
    return Busca_caminho(QStringLiteral("D")) + arquivo;
}

QString CaminhoElenco() {
    return Busca_caminho(QStringLiteral("TD")) + ArquivoElenco;
}

bool ExisteRegistro(const QString& arquivo) {
    return QFileInfo(NativePath(CaminhoRegistro(arquivo))).isFile();
}

namespace {
QByteArray assinaturaDe(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString entreAspas(const QString& texto) {
    return u'"' + texto + u'"';
}

QString mensagemAlterado(const QString& arquivo) {
    return QStringLiteral("O arquivo %1 foi alterado por outro usuário desde que esta janela o abriu. "
                          "Nada foi gravado: feche a janela, abra-a de novo e refaça a alteração.")
        .arg(arquivo);
}

// The whole content of an open file, from its start; false when it cannot be read.
bool leTudo(int fd, QByteArray& bytes) {
    bytes.clear();
    char bloco[65536];
    for (off_t pos = 0;;) {
        const ssize_t n = ::pread(fd, bloco, sizeof bloco, pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(bloco, n);
        pos += n;
    }
}

void sincronizaPasta(const QString& pasta) {
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
} // namespace

bool CriaRegistroVazio(const QString& arquivo) {
    return CriaRegistroVazio(arquivo, CamposRegistro(arquivo));
}

namespace {
// Writes the file whole under a temporary name and gives it the register's name only where no file
// has it yet (a hard link, which never replaces): false, leaving it, when a file has the name. Where
// the name is a link to a file not made yet, the file is made where the link leads and the link stays.
bool criaSeAusente(const QString& nomeRegistro, const QByteArray& bytes) {
    WholeFile novo(nomeRegistro);
    const QString caminho = novo.path();
    {
        QFile temporario(novo.temporaryPath());
        if (!temporario.open(QIODevice::WriteOnly) || temporario.write(bytes) != bytes.size() ||
            !temporario.flush())
            novo.fail(FileErrorText(temporario));
        if (::fsync(temporario.handle()) != 0 && errno != EINVAL) novo.fail(SystemErrorText(errno));
    }
    const QByteArray nome = QFile::encodeName(caminho);
    if (::link(QFile::encodeName(novo.temporaryPath()).constData(), nome.constData()) == 0) {
        sincronizaPasta(QFileInfo(caminho).absolutePath());
        return true; // the temporary's name goes with `novo`
    }
    const int erro = errno;
    if (erro == EEXIST) return false;
    // A folder without hard links (some network shares): the file is put in place as every save is,
    // still only while it is missing.
    if (erro == EPERM || erro == EOPNOTSUPP || erro == ENOSYS || erro == EMLINK) {
        struct stat st;
        if (::lstat(nome.constData(), &st) == 0) return false;
        novo.commit();
        return true;
    }
    novo.fail(SystemErrorText(erro));
}
} // namespace

bool CriaRegistroVazio(const QString& arquivo, const QVector<FieldDef>& campos) {
    DataTable vazia(campos);
    vazia.open();
    const QString caminho = NativePath(CaminhoRegistro(arquivo));
    // Two windows that both found the file missing never write over what the first one saved meanwhile.
    return criaSeAusente(caminho, DataPacketBytes(vazia, true, caminho));
}

void RegravaRegistro(const DataTable& tabela, const QString& arquivo, const TravaRegistro* trava) {
    const QString caminho = NativePath(CaminhoRegistro(arquivo));
    if (!trava || !trava->ausente()) {
        SaveDataPacket(tabela, caminho, true);
        return;
    }
    if (!criaSeAusente(caminho, DataPacketBytes(tabela, true, caminho)))
        throw RegistroAlterado(mensagemAlterado(arquivo));
}

QByteArray CarregaRegistro(DataTable& tabela, const QString& arquivo, bool camposFixos) {
    const QString caminho = NativePath(CaminhoRegistro(arquivo));
    // The file is read once: the signature is that of the very bytes loaded.
    const QByteArray bytes = ReadDataPacketFile(caminho);
    LoadDataPacketBytes(tabela, bytes, caminho, camposFixos ? PacketFields::Fixed : PacketFields::FromFile);
    return assinaturaDe(bytes);
}

TravaRegistro::TravaRegistro(const QString& arquivo, const QByteArray& assinatura) {
    const QByteArray nome = QFile::encodeName(NativePath(CaminhoRegistro(arquivo)));
    // Another save holds its lock only while it writes the file.
    QDeadlineTimer prazo(3000);
    for (;;) {
        short tipo = F_WRLCK;
        int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // A file this process may not write: the save refuses it with its own reason.
            tipo = F_RDLCK;
            fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        }
        if (fd < 0) {
            // Removed since the window loaded it: written again only while it is still missing.
            m_ausente = errno == ENOENT;
            return;
        }
        struct flock faixa {};
        faixa.l_type = tipo;
        faixa.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &faixa) != 0 && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            if (prazo.hasExpired())
                throw RegistroAlterado(
                    QStringLiteral("O arquivo %1 está sendo gravado por outro usuário. Nada foi gravado: "
                                   "tente de novo em instantes.")
                        .arg(arquivo));
            QThread::msleep(20);
            continue;
        }
        // The save that held the lock may have put a new file in place: the lock is then on the old one.
        struct stat aberto, nomeado;
        if (::fstat(fd, &aberto) != 0 || ::stat(nome.constData(), &nomeado) != 0 ||
            aberto.st_dev != nomeado.st_dev || aberto.st_ino != nomeado.st_ino) {
            ::close(fd);
            if (prazo.hasExpired()) throw RegistroAlterado(mensagemAlterado(arquivo));
            continue;
        }
        m_fd = fd;
        break;
    }
    QByteArray bytes;
    if (!leTudo(m_fd, bytes)) {
        const int erro = errno;
        ::close(m_fd);
        m_fd = -1;
        throw FileError(QStringLiteral("Erro ao ler o arquivo %1: falha na leitura (%2).")
                            .arg(entreAspas(QFile::decodeName(nome)), SystemErrorText(erro)));
    }
    if (assinaturaDe(bytes) != assinatura) {
        ::close(m_fd);
        m_fd = -1;
        throw RegistroAlterado(mensagemAlterado(arquivo));
    }
}

TravaRegistro::~TravaRegistro() {
    if (m_fd >= 0) ::close(m_fd); // lets the lock go
}
