#include "icons.h"

#include <QFileInfo>
#include <QImageReader>

// Outside any namespace: the resource's registration function is a global one.
static void registraIcones() {
    static const bool feito = [] {
        Q_INIT_RESOURCE(icones); // a static library keeps its resources only when asked for them
        return true;
    }();
    Q_UNUSED(feito);
}

namespace {
QString arquivo(const QString& nome) {
    return QStringLiteral(":/icones/") + nome + QStringLiteral(".svg");
}
} // namespace

QIcon Icone(const QString& nome) {
    registraIcones();
    const QString caminho = arquivo(nome);
    return QFileInfo::exists(caminho) ? QIcon(caminho) : QIcon();
}

QImage ImagemIcone(const QString& nome, const QSize& tamanho) {
    registraIcones();
    QImageReader leitor(arquivo(nome), "svg");
    if (tamanho.isValid()) leitor.setScaledSize(tamanho);
    return leitor.read();
}
