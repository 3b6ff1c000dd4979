#include "RelLog.h"

#include "data/DataModule.h"
#include "export/UltimoLog.h"
#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/report_preview.h"
#include "platform/systemerrors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

using namespace Report;

namespace {

RelLogPreviewRunner g_runner;

FontSpec arial(double size, bool bold = false) {
    FontSpec f;
    f.family = QStringLiteral("Arial");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

Element colored(Element e, const QColor& color) {
    e.color = color;
    return e;
}

// The small picture of the page footer: the maker's mark.
QImage makerMark() {
    return ImagemIcone(QStringLiteral("marca-fabricante"), QSize(119, 106));
}

// The message of a log file that is there but cannot be read, with the reason.
QString naoLido(const QString& motivo) {
    return QStringLiteral("Não foi possível ler o Arquivo de Log!\n") + motivo;
}

// The last run's log could not be saved, and a later start of the program has not its entries: the
// file under that name, if any, is an earlier run's.
QString logNaoGravado(const UltimoLog::Falha& falha) {
    const QString formato = QStringLiteral("dd/MM/yyyy 'às' HH:mm");
    QString texto = QStringLiteral("O log da última geração, de %1, não pôde ser gravado:\n%2")
                        .arg(falha.quando.toString(formato), falha.motivo);
    const QFileInfo arquivo(falha.arquivo);
    if (arquivo.isFile())
        texto += QStringLiteral("\nO arquivo \"%1\", de %2, é o log de uma geração anterior.")
                     .arg(falha.arquivo, arquivo.lastModified().toString(formato));
    return texto;
}

} // namespace

Layout RelLogLayout(const QString& nota) {
    const QColor red(255, 0, 0);
    const QColor inactiveBorder(212, 208, 200); // the system's inactive-border colour
    const QColor windowText(0, 0, 0);
    const QString cliente = QStringLiteral("Cliente");
    const QString logotipo = QStringLiteral("Logotipo");

    Layout L;
    L.documentName = QStringLiteral("Report");
    L.pageSize = QSizeF(210, 297);
    L.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    L.noData = NoDataBehaviour::BlankPage;

    // Page header
    L.pageHeader.height = 37.3;
    auto& h = L.pageHeader.elements;
    h.append(Element::dbImage(14.6, 3.2, 14.3, 18.0, QStringLiteral("LOGO"), logotipo));
    h.append(Element::dbText(30.7, 4.8, 121.7, QStringLiteral("CLNT1"), arial(14, true), cliente));
    h.append(Element::dbText(30.4, 11.4, 122.2, QStringLiteral("ENDERE"), arial(8), cliente));
    h.append(Element::label(30.2, 15.6, QStringLiteral("CNPJ:"), arial(8)));
    h.append(Element::dbText(39.4, 15.6, 59.8, QStringLiteral("CGC"), arial(8), cliente));
    h.append(Element::label(170.4, 2.9, QStringLiteral("Página:"), arial(8)));
    h.append(Element::system(ElementKind::PageNumber, 180.4, 2.9, arial(8)));
    h.append(Element::label(30.4, 21.7, QStringLiteral("ARQUIVO DE LOG DA GERAÇÃO DOS ARQUIVOS"),
                            arial(12, true)));
    h.append(Element::label(30.4, 27.3, QStringLiteral("DATA/HORA DA GERAÇÃO:"), arial(12, true)));
    h.append(Element::dbText(87.3, 27.3, 23.0, QStringLiteral("DATA"), arial(12, true)));
    h.append(Element::dbText(111.1, 27.3, 18.3, QStringLiteral("HORA"), arial(12, true)));
    h.append(Element::line(0, 33.3, 196.3));
    if (!nota.isEmpty()) {
        // Under the line, across the page, in as many lines as it takes; the header grows by as much.
        Element aviso = colored(Element::label(0, 34.3, nota, arial(9, true), 196.3), red);
        aviso.wordWrap = true;
        const double altura =
            BreakLines(nota, aviso.font, aviso.rect.width(), false).size() * LineHeight(aviso.font);
        aviso.rect.setHeight(altura);
        h.append(aviso);
        L.pageHeader.height = 34.3 + altura + 1.5;
    }

    // Group on ARQUIVO
    Group arquivo;
    arquivo.field = QStringLiteral("ARQUIVO");
    arquivo.header.height = 5.8;
    arquivo.header.elements.append(Element::label(2.1, 1.1, QStringLiteral("Arquivo: "), arial(10, true)));
    arquivo.header.elements.append(
        Element::dbText(18.0, 1.1, 167.5, QStringLiteral("ARQUIVO"), arial(10, true)));
    arquivo.footer.height = 2.6;

    // Group on LINHA
    Group linha;
    linha.field = QStringLiteral("LINHA");
    linha.header.height = 16.9;
    auto& lh = linha.header.elements;
    lh.append(Element::box(0, 0.3, 197.4, 15.6, inactiveBorder));
    lh.append(Element::label(1.9, 0.3, QStringLiteral("Linha:"), arial(10, true)));
    lh.append(Element::dbText(13.2, 0.3, 171.5, QStringLiteral("LINHA"), arial(10, true)));
    lh.append(colored(Element::label(5.8, 5.6, QStringLiteral("Problema"), arial(10, true)), red));
    lh.append(colored(Element::label(5.8, 10.8, QStringLiteral("Solução"), arial(10, true)), windowText));
    lh.append(Element::line(0, 15.6, 196.9));
    linha.footer.height = 0;

    // Group on DESCRICAO: the problem and its correction, both growing to fit their text
    Group descricao;
    descricao.field = QStringLiteral("DESCRICAO");
    descricao.header.height = 13.0;
    Element problema =
        colored(Element::memo(5.0, 0.5, 164.8, 4.5, QStringLiteral("DESCRICAO"), arial(10)), red);
    problema.stretch = true;
    problema.align = HAlign::Justify;
    Element solucao = Element::memo(4.8, 6.6, 164.0, 4.2, QStringLiteral("RESOLVER"), arial(10));
    solucao.stretch = true;
    solucao.align = HAlign::Justify;
    solucao.shiftWith = problema.name;
    Element pontilhada = Element::line(0, 12.9, 197.4, Qt::DotLine);
    pontilhada.anchorBottom = true;
    descricao.header.elements = {problema, solucao, pontilhada};
    descricao.footer.height = 1.9;
    descricao.footer.elements.append(Element::line(0, 0.5, 197.4));

    L.groups = {arquivo, linha, descricao};
    L.detail.height = 0;

    // Page footer
    L.pageFooter.height = 10.6;
    auto& f = L.pageFooter.elements;
    f.append(Element::label(3.7, 5.3, QStringLiteral("Data:"), arial(8)));
    f.append(Element::system(ElementKind::PrintDate, 12.7, 5.3, arial(8), 13.4));
    f.append(Element::label(33.3, 5.3, QStringLiteral("Hora:"), arial(8)));
    f.append(Element::system(ElementKind::PrintTime, 42.3, 5.3, arial(8), 10.5));
    Element marca = Element::image(159.3, 0, 11.9, 10.6, makerMark());
    marca.stretchPicture = true;
    f.append(marca);
    Element brennic =
        Element::label(169.3, 4.0, QStringLiteral("Brennic SC Ltda - Software "), arial(6), 25.1);
    brennic.align = HAlign::Center;
    brennic.wordWrap = true;
    f.append(brennic);
    return L;
}

Document RelLogDocument(const DataTable& log, const DataTable& cliente, const DataTable& logo,
                        const QString& nota) {
    DataSources sources;
    sources.rows = &log;
    sources.lookups.insert(QStringLiteral("Cliente"), &cliente);
    sources.lookups.insert(QStringLiteral("Logotipo"), &logo);
    return LayOutReport(RelLogLayout(nota), sources);
}

Document RelLogDocument(const QString& nota) {
    if (!DM) throw AppError(QStringLiteral("O módulo de dados não foi criado."));
    struct CloseCliente {
        ~CloseCliente() { DM->CdsCliente.close(); }
    } closeCliente;
    if (!DM->CdsCliente.active()) DM->CdsCliente.openAside();
    if (!DM->CdsLogo.active()) DM->CdsLogo.openAside();
    return RelLogDocument(DM->CdsLog, DM->CdsCliente, DM->CdsLogo, nota);
}

void MostraUltimoLog(QWidget* owner) {
    auto atencao = [owner](const QString& texto) {
        ShowMessage(QStringLiteral("Atenção"), texto, MsgIcon::Error, owner);
    };
    try {
        if (!DM) throw AppError(QStringLiteral("O módulo de dados não foi criado."));
        DM->CdsLog.close();
        const QString arquivo =
            NativePath(Busca_caminho(QStringLiteral("D")) + QStringLiteral("ERROLOG.XML"));
        QString nota;
        if (const auto falha = UltimoLog::Vigente(arquivo)) {
            // The file under the log's name is not the last run's log.
            if (!falha->emMemoria) return atencao(logNaoGravado(*falha));
            if (falha->entradas.isEmpty())
                return atencao(QStringLiteral("A última geração não registrou erros, mas o seu log não foi "
                                              "gravado.\n") +
                               falha->motivo);
            DM->CdsLog.setFields(RegistroLogFields());
            DM->CdsLog.open();
            {
                DataTable::BulkLoad carga(DM->CdsLog);
                for (const Row& r : falha->entradas)
                    DM->CdsLog.appendLoaded(r);
            }
            DM->CdsLog.first();
            nota = QStringLiteral("ESTE LOG NÃO FOI GRAVADO. ") + falha->motivo;
        } else {
            // Only a file that is not there is "not found"; one that is there, or that the system
            // cannot tell (a folder on the way that may not be searched), says why it cannot be read.
            struct stat st;
            if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0 &&
                (errno == ENOENT || errno == ENOTDIR))
                return atencao(QStringLiteral("Arquivo de Log não Econtrado!"));
            try {
                // The log keeps the six columns of RegistroLog; a packet without them is not a log.
                LoadDataPacketFixed(DM->CdsLog, arquivo);
                DM->CdsLog.open();
            } catch (const AppError& e) {
                return atencao(naoLido(e.message()));
            }
        }
        std::optional<Document> documento;
        try {
            documento = RelLogDocument(nota);
        } catch (const DatabaseError& e) {
            // The page header's entity and logo: the database's own message, with its reason.
            return atencao(QStringLiteral("Não foi possível ler os dados da entidade no banco de dados!\n") +
                           e.message());
        }
        ReportPreview preview(std::move(*documento), owner);
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        if (g_runner)
            g_runner(preview);
        else
            preview.exec();
    } catch (const AppError& e) {
        atencao(e.message());
    } catch (const std::exception& e) {
        // Another error's text holds at most the system's reason.
        atencao(SystemErrorText(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        atencao(QStringLiteral("Não foi possível mostrar o Arquivo de Log!"));
    }
}

void SetRelLogPreviewRunner(RelLogPreviewRunner runner) {
    g_runner = std::move(runner);
}
