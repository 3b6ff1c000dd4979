#pragma once
// The program's pictures: SVG files in the resource ":/icones/" (src/platform/icons/), drawn at any size
// by Qt's SVG plugins (package libqt6svg6).
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

// The picture "nome" (the file name without ".svg") as an icon: "gerar", "log", "sair", "incluir",
// "estado-ok", "pasta", ... A name without a file gives a null icon.
QIcon Icone(const QString& nome);
// The same picture drawn into an image of the given size (the size of the drawing when empty).
QImage ImagemIcone(const QString& nome, const QSize& tamanho = {});
