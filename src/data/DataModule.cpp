#include "DataModule.h"

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/textfile.h"
#include "platform/value.h"

#include <QDir>
#include <QFileInfo>

TDM* DM = nullptr;

QString PastaDestino;
QString Mes;
QString AnoExercicio;
QString UltimoDia;
QString Entidade;
int Cancelado = 0;
int ErroArquivo = 0;
TextFileChannel ArqTexto;
TransactionDesc Transacao;

// ---- ClientDataSet ----

void ClientDataSet::open() {
    if (!m_provider) {
        DataTable::open();
        return;
    }
    auto cursor = openCursor();
    LoadTable(*cursor, *this);
}

void ClientDataSet::openAside() {
    if (!m_provider || !m_connection) return open();
    const std::shared_ptr<DataTable> linhas = LoadTableAside(*m_connection, deferredCursor());
    DataTable::close();
    setFields(linhas->fields());
    DataTable::open();
    reserve(linhas->recordCount());
    // The rows are ordered and filtered once, by the index and the filter this table keeps.
    BulkLoad carga(*this);
    for (int i = 0; i < linhas->recordCount(); ++i)
        appendLoaded(linhas->visibleRow(i));
}

std::unique_ptr<FbCursor> ClientDataSet::openCursor() {
    return deferredCursor()();
}

std::function<std::unique_ptr<FbCursor>()> ClientDataSet::deferredCursor() const {
    if (!m_provider || !m_connection) throw AppError(QStringLiteral("Missing data provider or data packet"));
    FbConnection* connection = m_connection;
    QString sql = CommandText.isEmpty() ? m_provider->CommandText : CommandText;
    return [connection, sql = std::move(sql), params = m_provider->Params] {
        return connection->openQuery(sql, params);
    };
}

// ---- TDM ----

QVector<FieldDef> RegistroLogFields() {
    return {{QStringLiteral("ARQUIVO"), FieldType::String, 50},
            {QStringLiteral("LINHA"), FieldType::Integer, 0},
            {QStringLiteral("DESCRICAO"), FieldType::String, 5000},
            {QStringLiteral("RESOLVER"), FieldType::String, 5000},
            {QStringLiteral("DATA"), FieldType::Date, 0},
            {QStringLiteral("HORA"), FieldType::Time, 0}};
}

TDM::TDM() {
    QrConta.CommandText = QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE  where TIPO = 'S'");
    QrContaVEXA.CommandText = QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE where TIPO = 'A'");
    QRCliente.CommandText = QStringLiteral("select * from cadcli");
    QrLogo.CommandText = QStringLiteral("select * from logo");
    CdsLog.setFields(RegistroLogFields());
    CdsXML.setAfterClose([this](DataTable& ds) { CdsXMLAfterClose(ds); });
    // The connection is stored as connected: it opens while the module loads.
    Connect();
    DataModuleCreate();
}

TDM::~TDM() {
    try {
        Conexao.detach();
    } catch (...) {
    }
}

void TDM::Connect() {
    if (Conexao.connected()) return;
    CRTemp_ConexaoBeforeConnect();
    // A database of this machine shows as this machine writes paths; a server's as the server reads it.
    auto falha = [this](const QString& motivo) {
        const QString nome =
            LeConfiguracao(QStringLiteral("Servidor")).isEmpty() ? DisplayPath(NomeBanco) : NomeBanco;
        return DatabaseError(QStringLiteral("Banco de dados: %1\n%2").arg(QuoteForMessage(nome), motivo));
    };
    // The database client takes the name up to its first NUL and refuses a long one in words of its own.
    if (ConexaoParams.database.contains(QChar(u'\0')))
        throw falha(
            QStringLiteral("O nome do banco de dados tem um caractere nulo (\u2400), que nenhum nome de "
                           "arquivo pode ter."));
    constexpr qsizetype kMaiorNome = 4095;
    if (ConexaoParams.database.size() > kMaiorNome)
        throw falha(
            QStringLiteral("O nome do banco de dados tem %1 caracteres, mais do que um nome de arquivo "
                           "pode ter (%2).")
                .arg(ConexaoParams.database.size())
                .arg(kMaiorNome));
    try {
        Conexao.attach(ConexaoParams);
    } catch (const DatabaseError& e) {
        throw falha(e.message());
    }
}

void TDM::DataModuleCreate() {
    Transacao.transactionId = 1;
    Transacao.isolationLevel = TransactionDesc::Isolation::ReadCommitted;
}

namespace {
// The connection's character set from Charset_Banco: one of the connection's sets, written in any case;
// WIN1252 when the key is absent or empty. Any other value is refused before the connection is tried.
QString conjuntoDeCaracteres() {
    const QString valor = LeConfiguracao(QStringLiteral("Charset_Banco"));
    if (valor.isEmpty()) return QStringLiteral("WIN1252");
    for (const QString& aceito : ConnectionCharsets())
        if (valor.compare(aceito, Qt::CaseInsensitive) == 0) return aceito;
    constexpr qsizetype kMostrado = 40; // a longer value is cut in the message
    const QString mostrado = valor.size() > kMostrado ? valor.left(kMostrado) + QStringLiteral("…") : valor;
    throw AppError(QStringLiteral("O valor \"%1\" de Charset_Banco no vexa.ini não é aceito: use %2.")
                       .arg(mostrado, ConnectionCharsets().join(QStringLiteral(" ou "))));
}
} // namespace

void TDM::CRTemp_ConexaoBeforeConnect() {
    const QString ano = LeConfiguracao(QStringLiteral("Ano"));
    NomeBanco = Busca_caminho(QStringLiteral("B")) + QStringLiteral("VEXA") + ano + QStringLiteral(".FDB");
    // In local mode the database file lies on this machine; a server path goes to the server as it is.
    ConexaoParams.database = LeConfiguracao(QStringLiteral("Servidor")).isEmpty() ? NativePath(NomeBanco) : NomeBanco;
    ConexaoParams.user = LeConfiguracao(QStringLiteral("Usuario_Banco"), QStringLiteral("MOBRANTE"));
    ConexaoParams.password = LeConfiguracao(QStringLiteral("Senha_Banco"), QStringLiteral("mubz"));
    ConexaoParams.charset = conjuntoDeCaracteres();
    ConexaoParams.role = QStringLiteral("RoleName");
    ConexaoParams.dialect = 3;
}

void TDM::CdsXMLAfterClose(DataTable& dataSet) { dataSet.clearFilter(); }

ClientDataSet& TDM::Consulta(const QString& sql, const QVector<Value>& params) {
    return Consulta(CdsAux, sql, params);
}

ClientDataSet& TDM::Consulta(ClientDataSet& cadeia, const QString& sql, const QVector<Value>& params,
                             const std::function<void(ClientDataSet&)>& abre) {
    SqlDataset* consulta = cadeia.provider();
    if (!consulta) throw AppError(QStringLiteral("Missing data provider or data packet"));
    cadeia.close();
    // The text given here is the one that runs, also on the chain whose client dataset takes its own.
    cadeia.CommandText.clear();
    consulta->CommandText = sql;
    consulta->Params = params;
    if (abre)
        abre(cadeia);
    else
        cadeia.open();
    return cadeia;
}

// ---- Configuration and path reader ----

QString VexaIniPath() { return ExecutableFolder() + QStringLiteral("vexa.ini"); }

QString LeConfiguracao(const QString& key, const QString& defaultValue) {
    return IniFile(VexaIniPath()).readString(QStringLiteral("VEXA"), key, defaultValue);
}

QString ProblemaVexaIni() {
    const QString path = VexaIniPath();
    const IniFile ini(path);
    if (!ini.exists() && !QFileInfo(path).exists())
        return QStringLiteral(
                   "O arquivo de configuração vexa.ini não foi encontrado. Ele deve estar ao lado do "
                   "programa, em:\n%1\nSem ele, o caminho do banco de dados não é conhecido")
            .arg(path);
    const QString arquivo = QStringLiteral("O arquivo de configuração vexa.ini, em:\n%1\n").arg(path);
    const QString semCaminho = QStringLiteral("o caminho do banco de dados não é conhecido");
    if (!ini.exists()) return arquivo + QStringLiteral("não pode ser lido. Sem ele, ") + semCaminho;
    if (!ini.hasSection(QStringLiteral("VEXA"))) {
        QString motivo;
        switch (ini.content()) {
        case IniFile::Content::Empty:
            motivo = QStringLiteral("o arquivo está vazio");
            break;
        case IniFile::Content::NotText:
            motivo = QStringLiteral("o arquivo não é um texto (grave-o como texto ANSI ou UTF-8)");
            break;
        default:
            motivo = QStringLiteral("nenhuma linha do arquivo é [VEXA]");
            break;
        }
        return arquivo + QStringLiteral("não tem uma seção [VEXA] legível: %1. Sem ela, ").arg(motivo) +
               semCaminho;
    }
    QStringList faltam;
    for (const QString& chave : {QStringLiteral("Ano"), QStringLiteral("Caminho_Base_Dados")})
        if (ini.readString(QStringLiteral("VEXA"), chave).isEmpty()) faltam << chave;
    if (faltam.isEmpty()) return {};
    if (faltam.size() == 1)
        return arquivo +
               QStringLiteral("não tem um valor para %1 na seção [VEXA]. Sem ele, ").arg(faltam[0]) +
               semCaminho;
    return arquivo +
           QStringLiteral("não tem valores para %1 na seção [VEXA]. Sem eles, ").arg(faltam.join(" e ")) +
           semCaminho;
}

void Garante_pasta(const QString& folder) {
    // A folder that is a symbolic link is made where the link leads; the link stays.
    if (FolderLock::make(NativePath(folder)).isEmpty()) return;
    throw AppError(QStringLiteral("Não é possível criar o diretório: ") +
                   QuoteForMessage(DisplayPath(folder)));
}

namespace {
// The text up to "VEXA_8" (found without regard to case) followed by "VEXA_8"; the whole text without it.
QString raiz(const QString& folder) {
    // Compared letter by letter: a capital form may be longer than its letter ("ß" -> "SS").
    const qsizetype at = folder.indexOf(QStringLiteral("VEXA_8"), 0, Qt::CaseInsensitive);
    return at < 0 ? folder : folder.left(at) + QStringLiteral("VEXA_8");
}

int toInteger(const QString& text) {
    return StrToInt(text);
}

// A folder of this machine written relative to no place ("dados\", "..\Dados\"): relative to the
// program's folder, where vexa.ini lies, whatever folder the program was started from. A folder from
// a drive or the root ("C:\VEXA_8\", "\\srv\VEXA_8\", "/dados/") and an empty one stay as written.
QString daPastaDoPrograma(const QString& folder) {
    const QString native = NativePath(folder);
    if (folder.isEmpty() || native.startsWith(u'/')) return folder;
    QString path = QDir::cleanPath(ExecutableFolder() + native).replace(u'/', u'\\');
    if ((folder.endsWith(u'\\') || folder.endsWith(u'/')) && !path.endsWith(u'\\')) path += u'\\';
    return path;
}

QString withBackslash(const QString& text) { return text.endsWith(u'\\') ? text : text + u'\\'; }

// ExtractFileExt: from the last "." after the last "\" or ":".
QString fileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    return (dot >= 0 && dot > sep) ? path.mid(dot) : QString();
}
} // namespace

QString Busca_caminho(const QString& keyArg) {
    const IniFile ini(VexaIniPath());
    auto read = [&](const char* k, const QString& def = {}) {
        return ini.readString(QStringLiteral("VEXA"), QString::fromLatin1(k), def);
    };
    const QString ano = read("Ano");
    const QString servidor = read("Servidor");
    const QString servidorFotos = read("ServidorFOTOS");
    QString servidorTabdef = read("ServidorTABDEF");
    const QString soServidor = read("SO_Servidor", QStringLiteral("WINDOWS"));
    const bool server = !servidor.isEmpty();
    // The folders as this machine sees them are taken from the program's folder when they are
    // relative; the ones the database server reads go to it as written.
    const QString caminhoBaseDados =
        server ? read("Caminho_Base_Dados") : daPastaDoPrograma(read("Caminho_Base_Dados"));
    const QString caminhoBaseFotos = read("Caminho_Base_Fotos");
    const QString diretorioServidor = daPastaDoPrograma(read("Diretorio_Servidor"));
    QString caminhoBaseDadosTabdef = read("Caminho_Base_Dados_TABDEF");
    QString diretorioServidorTabdef = read("Diretorio_Servidor_TABDEF");
    QString diretorioServidorFotos = read("Diretorio_Servidor_FOTOS");

    if (diretorioServidorTabdef.trimmed().isEmpty())
        diretorioServidorTabdef = diretorioServidor;
    else
        diretorioServidorTabdef = daPastaDoPrograma(diretorioServidorTabdef);
    if (diretorioServidorFotos.trimmed().isEmpty())
        diretorioServidorFotos = diretorioServidor;
    else
        diretorioServidorFotos = daPastaDoPrograma(diretorioServidorFotos);
    const QString raizBaseDados = raiz(caminhoBaseDados);
    if (caminhoBaseDadosTabdef.isEmpty()) caminhoBaseDadosTabdef = raizBaseDados;
    if (servidorTabdef.isEmpty()) servidorTabdef = servidor;
    const QString raizServidor = raiz(diretorioServidor);
    const QString raizServidorTabdef = raiz(diretorioServidorTabdef);

    const QString sep = (server && soServidor == QStringLiteral("LINUX")) ? QStringLiteral("/") : QStringLiteral("\\");
    const QString key = keyArg.toUpper();

    // The folder of this machine (server mode) or of the database (local mode) that holds the yearly folders.
    const QString base = server ? diretorioServidor : caminhoBaseDados;
    const QString tabdefLocal =
        raizBaseDados.endsWith(u'\\') ? raizBaseDados + QStringLiteral("TABDEF\\") : raizBaseDados + QStringLiteral("\\TABDEF\\");
    auto offsetYear = [&](int n) { return QString::number(static_cast<qint64>(toInteger(ano)) - n); }; // no overflow
    auto ensured = [&](const QString& folder) {
        Garante_pasta(folder);
        return folder;
    };

    if (key == u"D") return base + QStringLiteral("ARQ") + ano + u'\\';
    if (key == u"B")
        return server ? servidor + u':' + caminhoBaseDados + QStringLiteral("ARQ") + ano + sep
                      : caminhoBaseDados + QStringLiteral("ARQ") + ano + u'\\';
    if (key == u"BK")
        return server ? caminhoBaseDados + QStringLiteral("ARQ") + ano + sep
                      : caminhoBaseDados + QStringLiteral("ARQ") + ano + u'\\';
    if (key.startsWith(QStringLiteral("DA")) || key.startsWith(QStringLiteral("BA"))) {
        const QString rest = key.mid(2);
        const QString year = offsetYear(rest.isEmpty() ? 1 : toInteger(rest));
        if (key.startsWith(u'D') || !server) return base + QStringLiteral("ARQ") + year + u'\\';
        return servidor + u':' + caminhoBaseDados + QStringLiteral("ARQ") + year + sep;
    }
    if (key.startsWith(QStringLiteral("B2A")) || key.startsWith(QStringLiteral("B3A")) ||
        key.startsWith(QStringLiteral("B4A"))) {
        const QString year = offsetYear(key[1].digitValue());
        return server ? servidor + u':' + caminhoBaseDados + QStringLiteral("ARQ") + year + sep
                      : caminhoBaseDados + QStringLiteral("ARQ") + year + u'\\';
    }
    if (key == u"AP") return base;
    if (key == u"BKAD") return ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\BCK\\"));
    if (key == u"BKAB") {
        const QString folder = ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\BCK\\"));
        return server ? caminhoBaseDados + QStringLiteral("ARQ") + ano + sep + QStringLiteral("BCK") + sep : folder;
    }
    if (key == u"TPD") return ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\TEMP\\"));
    if (key == u"TPB") {
        const QString folder = ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\TEMP\\"));
        return server ? caminhoBaseDados + QStringLiteral("ARQ") + ano + sep + QStringLiteral("TEMP") + sep : folder;
    }
    if (key == u"DE") return ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\EXPORTA\\"));
    if (key == u"DI") return ensured(base + QStringLiteral("ARQ") + ano + QStringLiteral("\\IMPORTA\\"));
    if (key == u"RTM") return ensured(base + QStringLiteral("RTM\\"));
    if (key == u"EXE") return withBackslash(server ? raizServidor : raizBaseDados);

    if (!server) return tabdefLocal; // every other key in local mode: the shared tables folder

    if (key == u"BKA") return caminhoBaseDados + QStringLiteral("ARQ") + offsetYear(1) + sep;
    if (key == u"BKT")
        return caminhoBaseDados + QStringLiteral("ARQ") + ano + sep + QStringLiteral("TEMP") + sep;
    if (key == u"DF") return diretorioServidorFotos + QStringLiteral("FOTOS\\");
    if (key == u"BF" || key == u"BKF") {
        const QString prefix = key == u"BF" ? servidorFotos + u':' : QString();
        if (fileExtension(caminhoBaseFotos).trimmed().toUpper() == QStringLiteral(".FDB"))
            return prefix + caminhoBaseFotos;
        return prefix + caminhoBaseFotos + QStringLiteral("FOTOS") + sep + QStringLiteral("VEXAFOTOS.FDB");
    }
    if (key == u"TD") return withBackslash(raizServidorTabdef) + QStringLiteral("TABDEF\\");
    if (key == u"TB") {
        QString path = servidorTabdef + u':' + caminhoBaseDadosTabdef;
        if (!path.endsWith(sep)) path += sep;
        return path + QStringLiteral("TABDEF") + sep;
    }
    return {};
}
