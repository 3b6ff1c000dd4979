// libFuzzer target: any bytes as the court's chart of accounts "ELENCO_VEDIR.XML" in the shared tables
// folder, opened by the search window of the account classification as the user opens it, give the
// chart's last-level accounts or a message, never a crash; the grid shows every cell and the three
// searches (number, chart code, title) run over what was read.
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "registers/RegisterFiles.h"
#include "registers/pesConta.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
// A file is written for every input: in memory where the machine offers it, not on a disk that would
// flush each rewrite.
QString scratchFolder() {
    return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// Messages go nowhere: the fuzzer has no one to press OK.
class Silent : public Dialogs {
  public:
    bool message(const MessageRequest&, QWidget*) override { return true; }
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
};

QString g_folder;
QString g_chart;
TFrmPesConta* g_window = nullptr;

// The folder goes with the process: libFuzzer ends through exit(), which runs this.
void removeFolder() {
    QDir(g_folder).removeRecursively();
}

// The window's controls by their names, as the user meets them.
template <typename T> T* control(const char* name) {
    T* c = g_window->findChild<T*>(QLatin1String(name));
    if (!c) std::abort();
    return c;
}

void search(const char* column, const QString& text) {
    control<QRadioButton>(column)->setChecked(true);
    control<QLineEdit>("edtpes")->setText(text);
    g_window->pesClick();
    (void)g_window->SeqAtual();
}
} // namespace

// Fontconfig keeps a cache for the life of the process, which the leak check at the end would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_elenco";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    static Silent silent;
    Dialogs::install(&silent);

    g_folder = scratchFolder() + QStringLiteral("/vedir-fuzz-elenco-%1/").arg(getpid());
    QDir().mkpath(g_folder + QStringLiteral("TABDEF"));
    std::atexit(removeFolder);
    SetExecutableFolder(g_folder);
    QFile ini(g_folder + QStringLiteral("vexa.ini"));
    if (!ini.open(QIODevice::WriteOnly)) std::abort();
    ini.write(("[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=" + ProgramFolder(g_folder) + "\r\n").toLatin1());
    ini.close();
    g_chart = NativePath(CaminhoElenco());
    g_window = new TFrmPesConta;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile f(g_chart);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    g_window->FormShow();
    QCoreApplication::sendPostedEvents(); // a chart that cannot be read closes the window
    const DataTable& chart = g_window->cdsxml;
    if (!chart.active()) return 0;

    const QAbstractItemModel* grid = control<QAbstractItemView>("DBGrid1")->model();
    for (int r = 0; r < grid->rowCount(); ++r) {
        (void)grid->headerData(r, Qt::Vertical, Qt::DisplayRole);
        for (int c = 0; c < grid->columnCount(); ++c)
            (void)grid->data(grid->index(r, c), Qt::DisplayRole);
    }
    QStringList texts = {QStringLiteral("1"), QStringLiteral(" ")};
    for (int r = 0; r < chart.recordCount() && r < 3; ++r) {
        const Row& row = chart.visibleRow(r);
        for (const Value& v : row)
            texts << v.asString().left(3);
    }
    for (const QString& text : texts) {
        search("RadioButton1", text);
        search("RadioButton2", text);
        search("RadioButton3", text);
    }
    return 0;
}
