#pragma once
// Start-up of the program: the data module and its connection first, the package information
// window when asked for on the command line, then the main window and the message loop.
#include <QApplication>
#include <QStringList>

// The application object. An error that leaves an event handler is shown in a message box of the
// application and abandons only the action that raised it; the message loop goes on.
class Aplicacao : public QApplication {
  public:
    Aplicacao(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Loads Qt's own texts in Brazilian Portuguese (qtbase_pt_BR from Qt's translations folder), whatever
// the machine's language: the file and folder dialogs, the print dialog, the standard buttons and the
// text boxes' context menus. Once per process; false when the translation file is not installed.
bool CarregaTraducoesQt();

// The message of a start whose database connection failed. With vexa.ini missing beside the
// executable, unreadable, or without Ano or Caminho_Base_Dados, the database name is a guess, so the
// message says that first, with the file's place.
QString MensagemFalhaConexao(const QString& erroConexao);

// True only when the second argument (after the program's name) is exactly "design".
bool PedePacote(const QStringList& arguments);

// Runs the program inside an existing application object; returns the exit code.
// A data module that cannot connect ends it with a message and the code 1, before any window.
int ExecutaPrograma(const QStringList& arguments);
