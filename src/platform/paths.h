#pragma once
// The program builds its paths the Windows way ("C:\VEXA_8\Cliente\ARQ2013\"). Just before this
// machine opens a file, NativePath turns such a text into a path of this machine: "\" becomes "/",
// and a drive letter "X:" at the start is dropped ("C:\Dados\" -> "/Dados/"). Paths that only the
// database server reads never pass through here.
#include <QString>

QString NativePath(const QString& windowsPath);
// A path as this machine writes it, for the user to read (a message, a field of a window): the native
// path, with a run of separators (a folder written "/" in the configuration and joined with "\")
// written once. "C:\Envio\" -> "/Envio/"; "/home/usuario/vexa/\TABDEF\X.XML" -> "/home/usuario/vexa/TABDEF/X.XML".
QString DisplayPath(const QString& programPath);
// The other way round: a folder of this machine as the program writes it, ending with "\".
QString ProgramFolder(const QString& nativeFolder);
