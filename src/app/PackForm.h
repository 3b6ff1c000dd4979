#pragma once
// The package information window: the modules loaded into the running program (the executable and
// its shared libraries) as a tree, each with the units it contains and the libraries it requires.
#include <QDialog>
#include <QStringList>
#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

// What the running program can tell of one loaded module.
struct ModuloCarregado {
    QString arquivo; // full file name
    bool executavel = false;
    QStringList requer; // the libraries named in its dynamic section (DT_NEEDED), in their order
};

// The loaded modules in the loader's order; the executable comes first.
QVector<ModuloCarregado> ModulosCarregados();

// The units of the executable (its source modules) and their flags: 1 main unit, 2 package unit, 4 weak unit.
struct UnidadePrograma {
    const char* nome;
    int flags;
};
QVector<UnidadePrograma> UnidadesPrograma();

class TFPackage : public QDialog {
    Q_OBJECT
  public:
    explicit TFPackage(QWidget* parent = nullptr);
    ~TFPackage() override;

    QTreeWidget* TreeView1 = nullptr;

    enum class TipoEntrada { Unidade, Requerido, ArquivoSimbolos };
    // The text of a unit's flags as it follows the unit's name (" ( Main Unit )", or " " without flags).
    static QString TextoFlags(int flags);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormCreate();
    bool EnumModuleCallback(const ModuloCarregado& modulo);
    void PackageInfoCallback(const QString& nome, TipoEntrada tipo, int flags);

    QTreeWidgetItem* m_contains = nullptr;
    QTreeWidgetItem* m_requires = nullptr;
};

extern TFPackage* FPackage;
