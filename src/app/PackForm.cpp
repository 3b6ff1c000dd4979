/*
 * Shows the modules loaded into the process as a tree in the "Package Information" dialog.
 * ModulosCarregados walks the loaded ELF objects with dl_iterate_phdr and records, for each one,
 * its file and the library names listed in its dynamic section. FormCreate adds a node per module,
 * with "Contains" and "Requires" children, which PackageInfoCallback then fills. Only the
 * executable's "Contains" node gets entries, taken from the fixed list in UnidadesPrograma.
 * FPackage points at the live dialog, and Esc closes it whether the focus is in the tree or on the
 * dialog.
 */
#include "PackForm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <elf.h>
#include <link.h>

// Set by the constructor. The destructor clears it only if it still points to that dialog.
TFPackage* FPackage = nullptr;

QVector<UnidadePrograma> UnidadesPrograma() {
    // The program's source modules; a new source module joins this list.
    return {
        {"Orvantex", 1},      {"DataModule", 0},     {"Inicio", 0},         {"PackForm", 0},
        {"Principal", 0},     {"RelLog", 0},         {"Versao", 0},         {"Contas", 0},
        {"Empenhos", 0},      {"Funcoes", 0},        {"Gera", 0},           {"Geracao", 0},
        {"Orcamento", 0},     {"Pagamentos", 0},     {"Registros", 0},      {"Viagens", 0},
        {"Conta", 0},         {"Fundada", 0},        {"Legisla", 0},        {"Ordenador", 0},
        {"RegisterData", 0},  {"RegisterFiles", 0},  {"RegisterGrid", 0},   {"RegisterWindow", 0},
        {"Unidade", 0},       {"pesConta", 0},       {"cp1252", 0},         {"datapacket", 0},
        {"datatable", 0},     {"dates", 0},          {"firebird", 0},       {"messagebox", 0},
        {"messages", 0},      {"paths", 0},          {"profile", 0},        {"report", 0},
        {"report_output", 0}, {"report_preview", 0}, {"taxid", 0},          {"termination", 0},
        {"textfile", 0},      {"value", 0},          {"Classificacao", 0},  {"icons", 0},
        {"systemerrors", 0},  {"wholefile", 0},      {"report_archive", 0}, {"report_html", 0},
        {"report_pdf", 0},    {"report_png", 0},     {"report_rtf", 0},     {"report_xlsx", 0},
        {"wholefileset", 0},  {"UltimoLog", 0},      {"fbtext", 0},         {"fbparams", 0},
    };
}

// ---- Loaded modules ----

namespace {

QString caminhoExecutavel() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Without an application object, the executable's path is read from /proc/self/exe.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// An address of the dynamic section: the loader may already have relocated it, or it may still be
// relative to the module's base. Whichever lies inside one of the module's loaded segments is taken.
const char* enderecoCarregado(const dl_phdr_info* info, ElfW(Addr) valor) {
    auto dentro = [info](ElfW(Addr) a) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD) continue;
            // A loaded segment covers p_memsz bytes from the module's base plus p_vaddr.
            const ElfW(Addr) inicio = info->dlpi_addr + ph.p_vaddr;
            if (a >= inicio && a < inicio + ph.p_memsz) return true;
        }
        return false;
    };
    // The value is tried first as an already relocated address, then as an offset from the
    // module's base.
    if (dentro(valor)) return reinterpret_cast<const char*>(valor);
    if (dentro(info->dlpi_addr + valor)) return reinterpret_cast<const char*>(info->dlpi_addr + valor);
    return nullptr;
}

QStringList bibliotecasRequeridas(const dl_phdr_info* info) {
    QStringList nomes;
    const ElfW(Dyn)* dyn = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    // A module without a PT_DYNAMIC segment lists no required libraries.
    if (!dyn) return nomes;

    ElfW(Addr) strtab = 0;
    ElfW(Xword) strsz = 0;
    QVector<ElfW(Xword)> needed;
    // The scan ends at DT_NULL. The DT_NEEDED offsets are kept in their order in the section.
    for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB)
            strtab = d->d_un.d_ptr;
        else if (d->d_tag == DT_STRSZ)
            strsz = d->d_un.d_val;
        else if (d->d_tag == DT_NEEDED)
            needed.append(d->d_un.d_val);
    }
    const char* tabela = strtab ? enderecoCarregado(info, strtab) : nullptr;
    // A missing string table, or one outside every loaded segment, yields no names.
    if (!tabela) return nomes;
    for (ElfW(Xword) deslocamento : needed) {
        // An offset past the table's size is skipped. qstrnlen keeps a name without a terminator
        // from reading past the table's end.
        if (deslocamento >= strsz) continue;
        nomes.append(QString::fromLocal8Bit(tabela + deslocamento,
                                            qstrnlen(tabela + deslocamento, strsz - deslocamento)));
    }
    return nomes;
}

int coletaModulo(dl_phdr_info* info, size_t, void* dados) {
    auto* modulos = static_cast<QVector<ModuloCarregado>*>(dados);
    ModuloCarregado m;
    // glibc reports the main program first, with an empty name; only that first nameless entry is
    // taken as the executable.
    m.executavel = modulos->isEmpty() && (!info->dlpi_name || !*info->dlpi_name);
    m.arquivo = m.executavel ? caminhoExecutavel() : QString::fromLocal8Bit(info->dlpi_name);
    if (m.arquivo.isEmpty()) return 0; // a module without a file of its own
    m.requer = bibliotecasRequeridas(info);
    modulos->append(std::move(m));
    // Returning 0 keeps dl_iterate_phdr going through every module.
    return 0;
}

} // namespace

QVector<ModuloCarregado> ModulosCarregados() {
    QVector<ModuloCarregado> modulos;
    dl_iterate_phdr(coletaModulo, &modulos);
    return modulos;
}

// ---- TFPackage ----

TFPackage::TFPackage(QWidget* parent) : QDialog(parent) {
    FPackage = this;
    setObjectName(QStringLiteral("FPackage"));
    setWindowTitle(QStringLiteral("Package Information"));
    // The list gives a fallback family when the first font is not installed; the size is 8 points.
    setFont(QFont(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, 8));
    resize(379, 413);
    // The dialog is centred on the available area of its screen, and keeps its position when there
    // is no screen.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setAccessibleName(QStringLiteral("Módulos do programa"));
    layout->addWidget(TreeView1);
    // The filter lets the dialog see Esc before the tree consumes it.
    TreeView1->installEventFilter(this);

    // The tree is filled during construction, so it is complete before exec shows it.
    FormCreate();
}

TFPackage::~TFPackage() {
    if (FPackage == this) FPackage = nullptr;
}

void TFPackage::FormCreate() {
    // The loop would stop at a false return, which EnumModuleCallback never gives.
    for (const ModuloCarregado& modulo : ModulosCarregados())
        if (!EnumModuleCallback(modulo)) break;
}

bool TFPackage::EnumModuleCallback(const ModuloCarregado& modulo) {
    auto* raiz = new QTreeWidgetItem(TreeView1, {modulo.arquivo});
    // These members are replaced for each module, and PackageInfoCallback adds under them, so they
    // must be set before the calls that follow.
    m_contains = new QTreeWidgetItem(raiz, {QStringLiteral("Contains")});
    m_requires = new QTreeWidgetItem(raiz, {QStringLiteral("Requires")});
    for (const QString& biblioteca : modulo.requer)
        PackageInfoCallback(biblioteca, TipoEntrada::Requerido, 0);
    if (modulo.executavel)
        for (const UnidadePrograma& u : UnidadesPrograma())
            PackageInfoCallback(QString::fromLatin1(u.nome), TipoEntrada::Unidade, u.flags);
    // A shared library carries no description of its own, so no "Description: " node follows.
    return true;
}

QString TFPackage::TextoFlags(int flags) {
    // Trace for flags 1: " " becomes " Main Unit " and then " ( Main Unit )". For flags 0 the text
    // stays " ", because the length test fails.
    QString texto = QStringLiteral(" ");
    if (flags & 1) texto += QStringLiteral("Main Unit ");
    if (flags & 2) texto += QStringLiteral("Package Unit ");
    if (flags & 4) texto += QStringLiteral("Weak Unit ");
    if (texto.size() > 1) texto = QStringLiteral(" (") + texto + u')';
    return texto;
}

void TFPackage::PackageInfoCallback(const QString& nome, TipoEntrada tipo, int flags) {
    switch (tipo) {
    case TipoEntrada::Unidade:
        new QTreeWidgetItem(m_contains, {nome + TextoFlags(flags)});
        break;
    case TipoEntrada::Requerido:
        new QTreeWidgetItem(m_requires, {nome});
        break;
    // Symbol-file entries add nothing to the tree.
    case TipoEntrada::ArquivoSimbolos:
        break;
    }
}

// The window sees the keys before the tree does: Esc closes it wherever the focus is.
bool TFPackage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Returning true consumes the key, so the tree never handles Esc.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFPackage::keyPressEvent(QKeyEvent* event) {
    // Handles Esc when the dialog itself, rather than the tree, has the focus.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
