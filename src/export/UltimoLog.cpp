/*
 * Remembers the last failed save of a validation log, per normalised path, in two places: a
 * process-wide table and a JSON mark file in the user's local data folder. Each record is tied to
 * the stat identity (device, inode, size, modification time) the file had right after the failure.
 * NaoGravado copies the log's visible rows, takes that identity and writes the mark; Gravado drops
 * both the memory entry and the mark. Vigente looks in memory first, then in the marks, and
 * answers the failure only while the file's present identity equals the stored one, so any later
 * save under that name ends it.
 */
#include "UltimoLog.h"

#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <sys/stat.h>

namespace UltimoLog {
namespace {

// The file under the log's name as the system sees it: a later save (a new file renamed over it, or the
// same file written again) changes one of these.
struct Identidade {
    // existe is false, and every number 0, when stat fails, so two absent files compare equal: a
    // failure saved while no file existed stands until one appears.
    bool existe = false;
    qint64 dispositivo = 0, inode = 0, tamanho = 0, segundos = 0, nanos = 0;
    bool operator==(const Identidade&) const = default;

    static Identidade de(const QString& arquivo) {
        Identidade i;
        struct stat st;
        if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0) return i;
        i.existe = true;
        i.dispositivo = static_cast<qint64>(st.st_dev);
        i.inode = static_cast<qint64>(st.st_ino);
        i.tamanho = static_cast<qint64>(st.st_size);
        // The modification time keeps its nanoseconds, so two saves within one second still differ
        // where the file system records them.
        i.segundos = static_cast<qint64>(st.st_mtim.tv_sec);
        i.nanos = static_cast<qint64>(st.st_mtim.tv_nsec);
        return i;
    }
    QJsonObject json() const {
        // Numbers as texts: a JSON number is a double, which does not hold every 64-bit value.
        return {{QStringLiteral("existe"), existe},
                {QStringLiteral("dispositivo"), QString::number(dispositivo)},
                {QStringLiteral("inode"), QString::number(inode)},
                {QStringLiteral("tamanho"), QString::number(tamanho)},
                {QStringLiteral("segundos"), QString::number(segundos)},
                {QStringLiteral("nanos"), QString::number(nanos)}};
    }
    // A missing or non-text key reads as 0 and a missing existe as false, since an empty text
    // converts to 0.
    static Identidade de(const QJsonObject& o) {
        Identidade i;
        i.existe = o.value(QStringLiteral("existe")).toBool();
        auto numero = [&o](const char* nome) { return o.value(QLatin1String(nome)).toString().toLongLong(); };
        i.dispositivo = numero("dispositivo");
        i.inode = numero("inode");
        i.tamanho = numero("tamanho");
        i.segundos = numero("segundos");
        i.nanos = numero("nanos");
        return i;
    }
};

struct Guardada {
    Falha falha;
    Identidade identidade;
};

// One table per process, keyed by chave(), built on first use.
QHash<QString, Guardada>& memoria() {
    static QHash<QString, Guardada> m;
    return m;
}

// Absolute, cleaned path as the key, e.g. "/d/x/../ERROLOG.XML" becomes "/d/ERROLOG.XML"; links
// are not resolved.
QString chave(const QString& arquivo) {
    return QDir::cleanPath(QFileInfo(arquivo).absoluteFilePath());
}

// The marks: one object per log path whose last save failed.
QJsonArray leMarcas() {
    QFile f(ArquivoDaMarca());
    // An absent or unreadable file gives no marks, and so does text that is not a JSON object.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("logs")).toArray();
}

// Rewrites the marks without the one of arquivo, plus nova when given; the marks of logs whose folder
// is gone go too. A mark that cannot be written is let go: it only helps a later start.
void gravaMarcas(const QString& arquivo, const QJsonObject& nova = {}) {
    const QJsonArray antigas = leMarcas();
    QJsonArray marcas;
    bool mudou = !nova.isEmpty();
    for (const QJsonValue& v : antigas) {
        const QString deQuem = v.toObject().value(QStringLiteral("arquivo")).toString();
        // Drops the old mark of this path, so at most one stays per path, and any mark whose
        // folder is no longer a directory.
        if (deQuem == arquivo || !QFileInfo(QFileInfo(deQuem).path()).isDir()) {
            mudou = true;
            continue;
        }
        marcas.append(v);
    }
    if (!nova.isEmpty()) marcas.append(nova);
    // When nothing was dropped and nothing is new, the file is left untouched.
    if (!mudou) return;
    try {
        const QString marca = ArquivoDaMarca();
        // With no marks left, the file is removed rather than written with an empty list.
        if (marcas.isEmpty()) {
            QFile::remove(marca);
            return;
        }
        QDir().mkpath(QFileInfo(marca).path());
        WholeFile::replace(marca, QJsonDocument(QJsonObject{{QStringLiteral("logs"), marcas}}).toJson());
    } catch (const std::exception&) {
    }
}

} // namespace

QString ArquivoDaMarca() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/logs-nao-gravados.json");
}

void Gravado(const QString& arquivo) {
    const QString k = chave(arquivo);
    memoria().remove(k);
    gravaMarcas(k);
}

void NaoGravado(const QString& arquivo, const DataTable& log, const QString& motivo) {
    const QString k = chave(arquivo);
    Guardada g;
    g.falha.arquivo = arquivo;
    g.falha.motivo = motivo;
    g.falha.quando = QDateTime::currentDateTime();
    g.falha.emMemoria = true;
    // An inactive log keeps no entries, but the failure is still recorded.
    if (log.active()) {
        g.falha.entradas.reserve(log.recordCount());
        for (int i = 0; i < log.recordCount(); ++i)
            g.falha.entradas.append(log.visibleRow(i));
    }
    // The identity is taken after the failed save, of whatever file, or none, now stands under the
    // name.
    g.identidade = Identidade::de(arquivo);
    gravaMarcas(k, QJsonObject{{QStringLiteral("arquivo"), k},
                               {QStringLiteral("motivo"), motivo},
                               {QStringLiteral("quando"), g.falha.quando.toString(Qt::ISODateWithMs)},
                               {QStringLiteral("identidade"), g.identidade.json()}});
    memoria().insert(k, std::move(g));
}

std::optional<Falha> Vigente(const QString& arquivo) {
    const QString k = chave(arquivo);
    const Identidade agora = Identidade::de(arquivo);
    // Memory wins: when it holds the path, the mark is not read, and a changed file gives none.
    if (auto it = memoria().constFind(k); it != memoria().constEnd())
        return it->identidade == agora ? std::optional<Falha>(it->falha) : std::nullopt;
    for (const QJsonValue& v : leMarcas()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("arquivo")).toString() != k) continue;
        if (Identidade::de(o.value(QStringLiteral("identidade")).toObject()) != agora) return std::nullopt;
        // A failure read from the mark has no entries and emMemoria false.
        Falha f;
        f.arquivo = arquivo;
        f.motivo = o.value(QStringLiteral("motivo")).toString();
        f.quando = QDateTime::fromString(o.value(QStringLiteral("quando")).toString(), Qt::ISODateWithMs);
        return f;
    }
    return std::nullopt;
}

void EsqueceMemoria() {
    memoria().clear();
}

} // namespace UltimoLog
